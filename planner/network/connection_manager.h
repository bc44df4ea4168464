// The open connections of a server, and the body bytes they hold together.
#pragma once

#include "network/buffer_pool.h"
#include "network/server_limits.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace http::server {

class connection;
using connection_ptr = std::shared_ptr<connection>;

class connection_manager {
public:
    explicit connection_manager(const server_limits& limits);
    connection_manager(const connection_manager&) = delete;
    connection_manager& operator=(const connection_manager&) = delete;

    // Starts a connection just accepted from the peer address when the
    // server and the peer have a place for it; otherwise holds it until
    // they have, or refuses it when the waiting places are full too.
    void admit(const connection_ptr& c, const std::string& peer);
    // Removes the connection, wherever it stands, and stops it; a place it
    // gives up goes to the first connection that waits for one.
    void stop(const connection_ptr& c);
    // Refuses a connection that waited until its deadline.
    void waited_too_long(const connection_ptr& c);
    // A waiting connection answered without a place (a malformed request)
    // waits no longer.
    void leave_waiting(const connection_ptr& c);
    // Every refusing place is taken: the server accepts no more until
    // on_room's callback tells it a connection ended.
    bool refusals_full() const {
        return !mRefusing.empty() && mRefusing.size() >= mLimits.max_refusing_connections;
    }
    void on_room(std::function<void()> callback) { mOnRoom = std::move(callback); }
    void stop_all();
    // The connections being served.
    std::size_t size() const { return mConnections.size(); }
    // The connections being served from the peer address.
    std::size_t count_from(const std::string& peer) const;

    // Takes bytes from the shared body budget; false when they would exceed
    // it.
    bool reserve_body(std::size_t bytes);
    void release_body(std::size_t bytes);

    // The bodies' storage the connections pass on to one another.
    buffer_pool& buffers() { return mBuffers; }

private:
    bool has_place(const std::string& peer) const;
    void start(const connection_ptr& c, const std::string& peer);
    void refuse(const connection_ptr& c);
    void start_waiting();

    // A copy: the caller's may not outlive the manager.
    server_limits mLimits;
    // Each connection being served with its peer address.
    std::map<connection_ptr, std::string> mConnections;
    std::map<std::string, std::size_t> mPerPeer;
    // In the order they came.
    std::list<std::pair<connection_ptr, std::string>> mWaiting;
    std::set<connection_ptr> mRefusing;
    std::size_t mMaxHeldBodyBytes;
    std::size_t mHeldBodyBytes = 0;
    buffer_pool mBuffers;
    std::function<void()> mOnRoom;
};

} // namespace http::server
