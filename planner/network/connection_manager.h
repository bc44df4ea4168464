// The open connections of a server, and the body bytes they hold together.
#pragma once

#include "network/buffer_pool.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace http::server {

class connection;
using connection_ptr = std::shared_ptr<connection>;

struct server_limits;

class connection_manager {
public:
    explicit connection_manager(const server_limits& limits);
    connection_manager(const connection_manager&) = delete;
    connection_manager& operator=(const connection_manager&) = delete;

    // Adds the connection from the peer address and starts it.
    void start(const connection_ptr& c, const std::string& peer);
    // Removes the connection and stops it.
    void stop(const connection_ptr& c);
    void stop_all();
    std::size_t size() const { return mConnections.size(); }
    // The open connections from the peer address.
    std::size_t count_from(const std::string& peer) const;

    // Takes bytes from the shared body budget; false when they would exceed
    // it.
    bool reserve_body(std::size_t bytes);
    void release_body(std::size_t bytes);

    // The bodies' storage the connections pass on to one another.
    buffer_pool& buffers() { return mBuffers; }

private:
    // Each open connection with its peer address.
    std::map<connection_ptr, std::string> mConnections;
    std::map<std::string, std::size_t> mPerPeer;
    std::size_t mMaxHeldBodyBytes;
    std::size_t mHeldBodyBytes = 0;
    buffer_pool mBuffers;
};

} // namespace http::server
