// The open connections of a server, and the body bytes they hold together.
#pragma once

#include "network/buffer_pool.h"
#include "network/server_limits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace http::server {

class connection;
using connection_ptr = std::shared_ptr<connection>;

class connection_manager {
public:
    connection_manager(boost::asio::io_context& io_context, const server_limits& limits);
    connection_manager(const connection_manager&) = delete;
    connection_manager& operator=(const connection_manager&) = delete;

    // Starts a connection just accepted from the peer address when the
    // server and the peer have a place for it; otherwise holds it until
    // they have, or refuses it when the waiting places are full too.
    void admit(const connection_ptr& c, const std::string& peer);
    // Removes the connection, wherever it stands, and stops it; a place it
    // gives up goes to the first connection that waits for one, soon after.
    void stop(const connection_ptr& c);
    // Refuses a connection that waited until its deadline.
    void waited_too_long(const connection_ptr& c);
    // A waiting connection answered without a place (a malformed request)
    // waits no longer.
    void leave_waiting(const connection_ptr& c);
    // A waiting connection's headers are in: it may take the place of a
    // body that has fallen behind.
    void headers_in(const connection_ptr& c);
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

    // Takes bytes for the connection's body from the shared budget, cutting
    // off bodies behind the least rate when that makes room; false, cutting
    // none, when it cannot (the connection then waits for bytes).
    bool reserve_body(std::size_t bytes, const connection_ptr& c);
    void release_body(std::size_t bytes);
    // A served connection whose body found no room gives up its place and
    // waits, first in line, until its bytes and a place can be had; it is
    // refused when there is no room to wait in.
    void wait_for_bytes(const connection_ptr& c);

    // The bodies' storage the connections pass on to one another.
    buffer_pool& buffers() { return mBuffers; }

private:
    bool has_place(const std::string& peer) const;
    void start(const connection_ptr& c, const std::string& peer);
    void refuse(const connection_ptr& c);
    // Gives free places to waiting connections, those whose headers are in
    // first, and the places of bodies behind the least rate to those whose
    // headers are in. Called again while it runs (a connection it cuts
    // off), it runs once more when done.
    void start_waiting();
    void start_waiting_once(std::chrono::steady_clock::time_point now);
    // Cuts off the body furthest behind whose place a waiting request from
    // the peer could take; false when there is none.
    bool make_place(const std::string& peer, std::chrono::steady_clock::time_point now);
    // The body bytes free, and those that the bodies behind the least rate
    // (other than c's) would give up; those bodies, furthest behind first,
    // into behind when given.
    std::size_t room_for_bodies(
        const connection_ptr& c, std::chrono::steady_clock::time_point now,
        std::vector<std::pair<std::chrono::steady_clock::time_point, connection_ptr>>* behind =
            nullptr) const;
    // Whether the served connection's place could go to a waiting request
    // from the peer.
    bool could_give_place_to(const std::string& from, const std::string& peer) const;
    // Looks again when the next body a waiting request could take the place
    // of falls behind.
    void watch_for_bodies_behind(std::chrono::steady_clock::time_point now);
    // Closes a connection whose body fell behind, for another's sake.
    void cut_off(const connection_ptr& c, const char* outcome);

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
    // start_waiting runs, or is held back while bytes are made room for.
    bool mStarting = false;
    bool mStartAgain = false;
    boost::asio::steady_timer mBehindWatch;
};

} // namespace http::server
