#include "network/connection_manager.h"

#include "network/connection.h"

namespace http::server {

connection_manager::connection_manager(std::size_t max_held_body_bytes)
    : max_held_body_bytes_(max_held_body_bytes) {}

void connection_manager::start(const connection_ptr& c) {
    connections_.insert(c);
    c->start();
}

void connection_manager::stop(const connection_ptr& c) {
    connections_.erase(c);
    c->stop();
}

void connection_manager::stop_all() {
    for (const connection_ptr& c : connections_) {
        c->stop();
    }
    connections_.clear();
}

bool connection_manager::reserve_body(std::size_t bytes) {
    if (bytes > max_held_body_bytes_ - held_body_bytes_) {
        return false;
    }
    held_body_bytes_ += bytes;
    return true;
}

void connection_manager::release_body(std::size_t bytes) {
    held_body_bytes_ -= bytes;
}

} // namespace http::server
