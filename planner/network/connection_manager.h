// The open connections of a server, the places they are served in and the
// body bytes they hold together, shared fairly among the peer addresses
// that want them.
#pragma once

#include "network/buffer_pool.h"
#include "network/reply.h"
#include "network/server_limits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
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

    // Starts a connection just accepted from the peer address (its key,
    // see address_key) and host (its own address in that network, see
    // host_key) when the server and the peer have a place for it;
    // otherwise holds it until they have, or refuses it when the waiting
    // places are full too.
    void admit(const connection_ptr& c, const std::string& peer, const std::string& host);
    // Removes the connection, wherever it stands, and stops it; a place it
    // gives up goes to the first connection that waits for one, soon after.
    void stop(const connection_ptr& c);
    // The same for a connection the server cuts off for its own pace
    // (headers, a body or a reader too slow): its address comes back, if it
    // does, with no newcomer's right for a while, and a newcomer takes its
    // place first.
    void cut(const connection_ptr& c);
    // Refuses a connection that waited until its deadline, for a place or
    // for room for its body.
    void waited_too_long(const connection_ptr& c);
    // A waiting connection answered without a place (a malformed request)
    // waits no longer.
    void leave_waiting(const connection_ptr& c);
    // A waiting connection's headers are in: it may take the place of a
    // body that has fallen behind, or of a connection of an address that
    // holds more places.
    void headers_in(const connection_ptr& c);
    // Every refusing place is taken by a connection still being answered:
    // the server accepts no more until on_room's callback tells it one
    // ended or was answered.
    bool refusals_full() const;
    // A refused connection's answer is written: it may give way to the
    // next refusal.
    void refusal_answered();
    void on_room(std::function<void()> callback) { mOnRoom = std::move(callback); }
    void stop_all();
    // The connections being served.
    std::size_t size() const { return mConnections.size(); }
    // The connections being served from the peer address.
    std::size_t count_from(const std::string& peer) const;

    // The served connection's body is to hold storage of total bytes, room
    // for its next read. True when it holds them, taken from the bytes free
    // (those bodies that wait for room, in the order they began to wait,
    // are not left to), from storage kept for later bodies, from bodies
    // behind the least rate, or from addresses that hold more than their
    // share (see max_held_body_bytes) when c's holds less. Otherwise it
    // waits, keeping its place, until the manager resumes it with the bytes
    // held, or refuses it at the wait deadline.
    bool hold_body(const connection_ptr& c, std::size_t total);
    // The served connection's body of the length announced is about to be
    // read: true when the bytes all bodies may hold, measured now, could
    // hold it whole (with every other body gone). Else the connection is
    // answered 503 with "Retry-After" and words saying how much room there
    // is, and the log says so.
    bool room_for_body(const connection_ptr& c, std::size_t length);
    // A served connection whose body cannot be taken gives up its place
    // and its bytes, and is answered so (503 with "Retry-After"), reading
    // what the peer still sends for a while so that it sees the answer.
    void refuse_body(const connection_ptr& c, reply answer);
    // The body's storage, now total bytes, counts from now on: storage
    // taken from that kept for later bodies, or what the allocator gave
    // beyond what was asked.
    void body_arrived(const connection_ptr& c, std::size_t total);
    // The request's body is no longer needed: its bytes go to others.
    void body_done(const connection_ptr& c);
    // A served connection has begun to write its reply.
    void reply_begun();

    // Storage that an earlier body left, of at most the bytes asked for, or
    // an empty string; its bytes are the taker's to count (body_arrived).
    std::string take_storage(std::size_t at_most);
    // Keeps a body's storage, emptied, for a later body while the bytes all
    // bodies may hold have room for it beside what they hold and what
    // bodies that wait for room still need; else frees it.
    void keep_storage(std::string storage);
    // The bytes the bodies' storage holds, that kept for later bodies with
    // it.
    std::size_t held_body_bytes() const { return mHeldBodyBytes + mBuffers.held_bytes(); }
    // The most they have held at once; read from any thread.
    std::size_t most_body_bytes() const { return mMostBodyBytes; }

    // The memory a reply being written holds, from when it is built to
    // when its connection ends; read from any thread.
    void hold_reply(std::size_t bytes);
    void release_reply(std::size_t bytes);
    std::size_t reply_bytes() const { return mReplyBytes; }
    // The most replies have held at once.
    std::size_t most_reply_bytes() const { return mMostReplyBytes; }

private:
    struct served {
        std::string peer;
        std::string host;
        // Its host had been cut off for its own pace lately when it came (a
        // body or a reader behind the least rate, headers or reads that
        // stalled): a peer that comes back, whose place a newcomer takes
        // first. Being cut off or turned away for another's sake does not
        // count.
        bool returned = false;
        // When it was given its place.
        std::chrono::steady_clock::time_point placed;
        // How long it has held its place, in comings of its address: each
        // half-life held counts as one more.
        double comings_held(std::chrono::steady_clock::time_point now) const {
            return std::chrono::duration<double>(now - placed) / kRecentHalfLife;
        }
        // The body bytes counted for it, and those it waits for.
        std::size_t held = 0;
        std::size_t wanted = 0;
        // Its body waits for room (in mPaused).
        bool paused = false;
        // It is cut off or refused for another's sake: the time it held its
        // place is forgiven (see arrivals::forgiven).
        bool forAnother = false;
    };
    // A connection that waits for a place, with what it was when it came:
    // whether its network, and its host, had been cut off or turned away
    // lately.
    struct waiter {
        connection_ptr c;
        std::string peer;
        std::string host;
        bool peerReturned = false;
        bool hostReturned = false;
        // Its host had been cut off for its own pace lately.
        bool hostSlow = false;
        // How often its address had come lately, before it came.
        double lately = 0;
        std::chrono::steady_clock::time_point since;
    };
    using victims = std::vector<connection_ptr>;

    bool has_place(const std::string& peer) const;
    void start(const waiter& w);
    // Answers 503 with "Retry-After" (the answer given, else the stock
    // one) and reads what the peer still sends for a while.
    void refuse(const connection_ptr& c, std::optional<reply> answer = std::nullopt);
    // Removes a served connection from its place and its bytes; false when
    // it was not served.
    bool unserve(const connection_ptr& c);
    // Resumes bodies that wait for room, and gives free places to waiting
    // connections. Called again while it runs (a connection it cuts off),
    // it runs once more when done.
    void rebalance();
    // Runs rebalance soon, once the caller's work is done.
    void rebalance_soon();
    // Gives bodies that wait for room the bytes they wait for when they can
    // be had, in the order they began to wait; when every body holding
    // bytes waits, cuts one off so that the others can go on.
    void resume_paused(std::chrono::steady_clock::time_point now);
    // Gives free places to waiting connections, to those whose headers are
    // in first and among them to the address holding the fewest; those
    // whose headers are in may take the place of another (make_place).
    void place_waiting(std::chrono::steady_clock::time_point now);
    // Cuts off the body furthest behind whose place the waiting request
    // could take, else a connection of the address holding the most places
    // when it holds at least two more than the request's, else, when its
    // address holds none and has not come back, the cheapest place to take
    // (newcomer_victim). Else, when other hosts of its network hold its
    // network's places, the same among them: a connection of the host
    // holding the most when it holds two more than the request's host, else
    // when that holds none and has not come back, the cheapest of the
    // network's places. False when there is none.
    bool make_place(const waiter& w, std::chrono::steady_clock::time_point now);
    // The connection whose place the newcomer's request takes (of the
    // network within, when given). None while the request has waited less
    // than twice the crowded grace and a place will be free within the
    // grace: it waits for that place rather than cut a transfer short.
    // Else, of the transfers under way that have had their place for the
    // crowded grace, the cheapest to cut: of a host that came back after
    // being cut off or turned away, then of an address that came at least
    // as often lately as the newcomer's, then the slowest, then the oldest;
    // none when that is not of a host that came back while places taken
    // within the grace, which may prove cheaper, have yet to show their
    // pace, unless it is of an address that was turned away or cut off
    // lately and came at least as often lately as the newcomer's.
    // A newcomer whose address had come before lately takes only the place
    // of a host that came back, or of an address that came at least half as
    // often as its own had, each half-life its place has been held counting
    // as one more coming. When there is none, of those whose requests
    // wait for their answers (within a network, only those of hosts that
    // came back), the one whose address came the most lately, if at least
    // half as often as the newcomer's; none when there is no such
    // connection.
    connection_ptr newcomer_victim(const waiter& newcomer, const std::string* within,
                                   std::chrono::steady_clock::time_point now) const;
    // The connection of the address (of the host, when host_only) to close
    // for another's sake: a body being read, the one furthest behind the
    // least rate for its age first, then the connection that has had its
    // place longest. With bodies_only, only bodies that hold bytes, and
    // none of those in skip.
    connection_ptr slowest_of(const std::string& peer, bool bodies_only, const victims& skip = {},
                              bool host_only = false) const;
    // The connections being served from the host.
    std::size_t count_host(const std::string& host) const;
    // Makes room for need more body bytes for c: the bytes free to it, else
    // storage kept for later bodies, else the bytes of bodies behind the
    // least rate, else, when c's address holds less than its share, those
    // of addresses that hold more (share_victims); cuts nothing and returns
    // false when all of those would not be enough.
    // What bodies that wait before c still need is left to them: the
    // caller may know it (reservedBefore).
    bool make_room(const connection_ptr& c, std::size_t need,
                   std::chrono::steady_clock::time_point now,
                   std::optional<std::size_t> reservedBefore = std::nullopt);
    // Plans the bodies to cut so that c, whose address (or, within its
    // network, whose host) holds less than its share of the bytes with need
    // more, has them: of the addresses (hosts) holding more than their share,
    // the bodies cheapest to cut, each only while its address still holds
    // more, and none with fewer than three quarters of the bytes c has still
    // to come. Adds what they hold to room. bySameNetwork tells which kind
    // was planned.
    void share_victims(const connection_ptr& c, std::size_t need, std::size_t& room,
                       victims& planned, bool& bySameNetwork) const;
    // Whether a's body is cheaper to cut than b's: of a host that came back
    // after being cut off or turned away first, then the one with the more
    // bytes still to come, then the younger.
    bool cheaper_to_cut(const connection_ptr& a, const connection_ptr& b) const;
    // Sizes the bytes all bodies may hold from the room on the body
    // folder's disk as it is now (the folder made again when it is gone),
    // what the bodies' files take there counted as free, within the limit
    // set; a bound far below a disk's when the room cannot be known.
    void measure_room();
    static constexpr std::size_t kUnknownRoom = std::size_t{256} * 1024 * 1024;
    std::size_t free_bytes() const {
        const std::size_t held = held_body_bytes();
        return held >= mMaxHeldBodyBytes ? 0 : mMaxHeldBodyBytes - held;
    }
    // The bytes that bodies waiting for room before c (every one, when c
    // does not wait) still need.
    std::size_t reserved_before(const connection_ptr& c) const;
    // Counts bytes more for the served connection's body, and all of them
    // no more.
    void add_held(served& s, std::size_t bytes);
    void drop_held(served& s);
    // Looks again when the next body a waiting request could take the place
    // or the bytes of falls behind.
    void watch_for_bodies_behind(std::chrono::steady_clock::time_point now);
    // Closes a connection for another's sake, logging why.
    void cut_off(const connection_ptr& c, bool behind, const std::string& outcome);

    // How often the peer address came lately: its connections accepted,
    // each counting half as much every kRecentHalfLife.
    double recently(const std::string& peer, std::chrono::steady_clock::time_point now) const;
    // The part of it forgiven (see arrivals::forgiven).
    double forgiven_lately(const std::string& peer,
                           std::chrono::steady_clock::time_point now) const;
    void note_arrival(const std::string& peer, std::chrono::steady_clock::time_point now);
    static constexpr std::chrono::duration<double> kRecentHalfLife{10.0};
    static constexpr std::size_t kRecentAddresses = 4096;
    // A connection of the address (network and host) was cut off or turned
    // away: for kCutMemory, what comes from it comes back and has no
    // newcomer's right; when it was cut off for its own pace (forPace), a
    // newcomer also takes its place first. At most kRecentAddresses are
    // remembered, the latest.
    void note_cut(const std::string& peer, const std::string& host,
                  std::chrono::steady_clock::time_point now, bool forPace);
    void note_cut_of(const connection_ptr& c, std::chrono::steady_clock::time_point now,
                     bool forPace);
    bool came_back(const std::string& key, std::chrono::steady_clock::time_point now) const;
    bool cut_for_pace(const std::string& key, std::chrono::steady_clock::time_point now) const;
    static constexpr std::chrono::seconds kCutMemory{60};

    // A copy: the caller's may not outlive the manager.
    server_limits mLimits;
    boost::asio::io_context& mIOContext;
    std::map<connection_ptr, served> mConnections;
    std::unordered_map<std::string, std::size_t> mPerPeer;
    std::unordered_map<std::string, std::size_t> mPerHost;
    struct arrivals {
        double weight = 0;
        std::chrono::steady_clock::time_point at;
        // Of the weight, what came of its transfers answered whole or cut
        // off for another's sake, and of its arrivals that tried such a cut
        // transfer again: a newcomer does not take its place first for it.
        double forgiven = 0;
        // Connections of the address cut off for another's sake: as many
        // of its next arrivals are the same comings tried again.
        std::size_t retries = 0;
    };
    std::unordered_map<std::string, arrivals> mRecent;
    // When each network and host was last cut off or turned away, and last
    // cut off for its own pace.
    struct cut_record {
        std::chrono::steady_clock::time_point at;
        std::chrono::steady_clock::time_point paceAt;
        bool forPace = false;
    };
    std::unordered_map<std::string, cut_record> mCut;
    // In the order they came, and how many of them each address has.
    std::list<waiter> mWaiting;
    std::unordered_map<std::string, std::size_t> mWaitingFrom;
    // Removes the connection from those waiting for a place; false when it
    // did not wait.
    bool drop_waiting(const connection_ptr& c);
    std::size_t waiting_from(const std::string& peer) const;
    // Served connections whose bodies wait for room, in the order they
    // began to wait.
    std::list<connection_ptr> mPaused;
    // In the order they were refused.
    std::list<connection_ptr> mRefusing;
    std::size_t mMaxHeldBodyBytes;
    // The room measured last, and where.
    server_limits::disk_room mRoom;
    std::filesystem::path mRoomFolder;
    std::size_t mHeldBodyBytes = 0;
    // The body bytes each address, and each host, holds; those holding
    // none are not listed.
    std::unordered_map<std::string, std::size_t> mHeldByPeer;
    std::unordered_map<std::string, std::size_t> mHeldByHost;
    buffer_pool mBuffers;
    std::atomic<std::size_t> mReplyBytes = 0;
    std::atomic<std::size_t> mMostReplyBytes = 0;
    std::atomic<std::size_t> mMostBodyBytes = 0;
    void note_body_bytes();
    std::function<void()> mOnRoom;
    // rebalance runs, or is held back while bytes are made room for.
    bool mBalancing = false;
    bool mBalanceAgain = false;
    bool mBalancePosted = false;
    boost::asio::steady_timer mBehindWatch;
    // Gives the allocator's free memory back once no connection is left.
    void trim_when_idle();
    static constexpr std::chrono::seconds kTrimDelay{2};
    boost::asio::steady_timer mTrim;
    bool mTrimPending = false;
    // stop_all ran: nothing more is scheduled.
    bool mStopped = false;
};

} // namespace http::server
