#include "network/connection_manager.h"

#include "network/connection.h"
#include "network/server_limits.h"

#include <algorithm>
#include <chrono>

namespace http::server {

connection_manager::connection_manager(const server_limits& limits)
    : mLimits(limits)
    , mMaxHeldBodyBytes(limits.max_held_body_bytes)
    , mBuffers(limits.max_spare_buffers, limits.max_spare_buffer_bytes) {}

bool connection_manager::has_place(const std::string& peer) const {
    return mConnections.size() < mLimits.max_connections &&
           count_from(peer) < mLimits.max_connections_per_peer;
}

void connection_manager::admit(const connection_ptr& c, const std::string& peer) {
    if (has_place(peer)) {
        start(c, peer);
    } else if (mWaiting.size() < mLimits.max_waiting_connections) {
        mWaiting.emplace_back(c, peer);
        c->wait(std::chrono::steady_clock::now() + mLimits.wait_deadline);
    } else {
        refuse(c);
    }
}

void connection_manager::start(const connection_ptr& c, const std::string& peer) {
    mConnections.emplace(c, peer);
    ++mPerPeer[peer];
    c->start();
}

void connection_manager::refuse(const connection_ptr& c) {
    // Never closed unanswered, which the peer would see as a reset: the
    // server stops accepting while the refusing places are full.
    mRefusing.insert(c);
    c->refuse();
}

void connection_manager::start_waiting() {
    // Those whose headers are in first, so that peers trickling theirs do
    // not hold up complete requests.
    for (const bool headersIn : {true, false}) {
        for (auto it = mWaiting.begin();
             it != mWaiting.end() && mConnections.size() < mLimits.max_connections;) {
            if ((headersIn && !it->first->head_complete()) ||
                count_from(it->second) >= mLimits.max_connections_per_peer) {
                ++it;
                continue;
            }
            const auto [c, peer] = *it;
            it = mWaiting.erase(it);
            start(c, peer);
        }
    }
}

void connection_manager::stop(const connection_ptr& c) {
    const auto found = mConnections.find(c);
    const bool served = found != mConnections.end();
    if (served) {
        const auto peer = mPerPeer.find(found->second);
        if (--peer->second == 0) {
            mPerPeer.erase(peer);
        }
        mConnections.erase(found);
    }
    mRefusing.erase(c);
    std::erase_if(mWaiting, [&](const auto& waiting) { return waiting.first == c; });
    c->stop();
    if (served) {
        start_waiting();
    }
    if (mOnRoom) {
        mOnRoom();
    }
}

void connection_manager::leave_waiting(const connection_ptr& c) {
    std::erase_if(mWaiting, [&](const auto& waiting) { return waiting.first == c; });
}

void connection_manager::waited_too_long(const connection_ptr& c) {
    const auto found = std::find_if(mWaiting.begin(), mWaiting.end(),
                                    [&](const auto& waiting) { return waiting.first == c; });
    if (found == mWaiting.end()) {
        return;
    }
    mWaiting.erase(found);
    refuse(c);
}

void connection_manager::stop_all() {
    for (const auto& [c, peer] : mConnections) {
        c->stop();
    }
    for (const auto& [c, peer] : mWaiting) {
        c->stop();
    }
    for (const connection_ptr& c : mRefusing) {
        c->stop();
    }
    mConnections.clear();
    mPerPeer.clear();
    mWaiting.clear();
    mRefusing.clear();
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
