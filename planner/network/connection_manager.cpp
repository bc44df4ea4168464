#include "network/connection_manager.h"

#include "network/connection.h"

namespace http::server {

connection_manager::connection_manager(std::size_t max_held_body_bytes)
    : mMaxHeldBodyBytes(max_held_body_bytes) {}

void connection_manager::start(const connection_ptr& c) {
    mConnections.insert(c);
    c->start();
}

void connection_manager::stop(const connection_ptr& c) {
    mConnections.erase(c);
    c->stop();
}

void connection_manager::stop_all() {
    for (const connection_ptr& c : mConnections) {
        c->stop();
    }
    mConnections.clear();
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
