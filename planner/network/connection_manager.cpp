#include "network/connection_manager.h"

#include "network/connection.h"
#include "network/server_limits.h"

namespace http::server {

connection_manager::connection_manager(const server_limits& limits)
    : mMaxHeldBodyBytes(limits.max_held_body_bytes)
    , mBuffers(limits.max_spare_buffers, limits.max_spare_buffer_bytes) {}

void connection_manager::start(const connection_ptr& c, const std::string& peer) {
    mConnections.emplace(c, peer);
    ++mPerPeer[peer];
    c->start();
}

void connection_manager::stop(const connection_ptr& c) {
    const auto found = mConnections.find(c);
    if (found != mConnections.end()) {
        const auto peer = mPerPeer.find(found->second);
        if (--peer->second == 0) {
            mPerPeer.erase(peer);
        }
        mConnections.erase(found);
    }
    c->stop();
}

void connection_manager::stop_all() {
    for (const auto& [c, peer] : mConnections) {
        c->stop();
    }
    mConnections.clear();
    mPerPeer.clear();
}

std::size_t connection_manager::count_from(const std::string& peer) const {
    const auto found = mPerPeer.find(peer);
    return found == mPerPeer.end() ? 0 : found->second;
}

bool connection_manager::reserve_body(std::size_t bytes) {
    if (bytes > mMaxHeldBodyBytes - mHeldBodyBytes) {
        return false;
    }
    mHeldBodyBytes += bytes;
    return true;
}

void connection_manager::release_body(std::size_t bytes) {
    mHeldBodyBytes -= bytes;
}

} // namespace http::server
