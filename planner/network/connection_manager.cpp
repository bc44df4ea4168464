#include "network/connection_manager.h"

#include "network/connection.h"
#include "network/server_limits.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace http::server {

connection_manager::connection_manager(boost::asio::io_context& io_context,
                                       const server_limits& limits)
    : mLimits(limits)
    , mMaxHeldBodyBytes(limits.max_held_body_bytes)
    , mBuffers(limits.max_spare_buffers, limits.max_spare_buffer_bytes)
    , mBehindWatch(io_context) {}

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
    if (mStarting) {
        mStartAgain = true;
        return;
    }
    mStarting = true;
    const auto now = std::chrono::steady_clock::now();
    // Each pass after the first follows a connection that ended or went
    // back to wait; the bound only guards against a pass that never
    // settles.
    const std::size_t passes = mConnections.size() + mWaiting.size() + 2;
    mStartAgain = true;
    for (std::size_t pass = 0; pass < passes && mStartAgain; ++pass) {
        mStartAgain = false;
        start_waiting_once(now);
    }
    mStartAgain = false;
    mStarting = false;
    watch_for_bodies_behind(now);
}

void connection_manager::start_waiting_once(std::chrono::steady_clock::time_point now) {
    // Whether a body behind the least rate was found for any peer, and the
    // peers with every place of their own taken for whom none was.
    bool noneBehind = false;
    std::set<std::string> noneBehindOfTheirOwn;
    // The room for bodies, worked out when first needed and again after a
    // connection starts or is cut off.
    std::size_t room = 0;
    bool roomKnown = false;
    // Those whose headers are in first, so that peers trickling theirs do
    // not hold up complete requests.
    for (const bool headersIn : {true, false}) {
        for (auto it = mWaiting.begin(); it != mWaiting.end();) {
            const auto [c, peer] = *it;
            const bool complete = c->head_complete();
            if (headersIn && !complete) {
                ++it;
                continue;
            }
            // A body waits until its bytes can be had.
            const std::size_t wanted = c->body_bytes_wanted();
            if (wanted != 0 && !roomKnown) {
                room = room_for_bodies(c, now);
                roomKnown = true;
            }
            if (wanted != 0 && wanted > room) {
                ++it;
                continue;
            }
            bool placed = has_place(peer);
            if (!placed && complete) {
                const bool ofTheirOwn = count_from(peer) >= mLimits.max_connections_per_peer;
                const bool hopeless =
                    ofTheirOwn ? noneBehindOfTheirOwn.count(peer) != 0 : noneBehind;
                if (!hopeless) {
                    placed = make_place(peer, now);
                    if (!placed && ofTheirOwn) {
                        noneBehindOfTheirOwn.insert(peer);
                    } else if (!placed) {
                        noneBehind = true;
                    }
                }
            }
            if (!placed) {
                ++it;
                continue;
            }
            it = mWaiting.erase(it);
            start(c, peer);
            roomKnown = false;
        }
    }
}

bool connection_manager::could_give_place_to(const std::string& from,
                                             const std::string& peer) const {
    // A peer with every place it may have taken needs one of its own.
    return from == peer || count_from(peer) < mLimits.max_connections_per_peer;
}

bool connection_manager::make_place(const std::string& peer,
                                    std::chrono::steady_clock::time_point now) {
    connection_ptr furthest;
    auto since = std::chrono::steady_clock::time_point::max();
    for (const auto& [c, from] : mConnections) {
        if (!could_give_place_to(from, peer)) {
            continue;
        }
        const auto behind = c->behind_from(mLimits.crowded_body_grace);
        if (behind && *behind <= now && *behind < since) {
            since = *behind;
            furthest = c;
        }
    }
    if (!furthest) {
        return false;
    }
    cut_off(furthest, "its place went to a request that waited");
    return has_place(peer);
}

void connection_manager::watch_for_bodies_behind(std::chrono::steady_clock::time_point now) {
    // The waiting requests that could take the place of a body behind: any
    // body's, or only those of the peers with every place taken.
    bool anyPeer = false;
    std::set<std::string> ofTheirOwn;
    for (const auto& [c, peer] : mWaiting) {
        if (!c->head_complete()) {
            continue;
        }
        if (c->body_bytes_wanted() != 0) {
            // Any body's bytes would do.
            anyPeer = true;
        } else if (has_place(peer)) {
            continue;
        } else if (count_from(peer) < mLimits.max_connections_per_peer) {
            anyPeer = true;
        } else {
            ofTheirOwn.insert(peer);
        }
    }
    auto next = std::chrono::steady_clock::time_point::max();
    if (anyPeer || !ofTheirOwn.empty()) {
        for (const auto& [c, from] : mConnections) {
            if (!anyPeer && ofTheirOwn.count(from) == 0) {
                continue;
            }
            const auto behind = c->behind_from(mLimits.crowded_body_grace);
            if (behind && *behind > now) {
                next = std::min(next, *behind);
            }
        }
    }
    if (next == std::chrono::steady_clock::time_point::max()) {
        mBehindWatch.cancel();
        return;
    }
    mBehindWatch.expires_at(next);
    mBehindWatch.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            start_waiting();
        }
    });
}

void connection_manager::cut_off(const connection_ptr& c, const char* outcome) {
    c->log_slow_body(outcome);
    stop(c);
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

void connection_manager::headers_in(const connection_ptr&) {
    start_waiting();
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
    mBehindWatch.cancel();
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

std::size_t connection_manager::room_for_bodies(
    const connection_ptr& c, std::chrono::steady_clock::time_point now,
    std::vector<std::pair<std::chrono::steady_clock::time_point, connection_ptr>>* behind) const {
    std::size_t room = mMaxHeldBodyBytes - mHeldBodyBytes;
    for (const auto& [other, from] : mConnections) {
        if (other == c || other->held_body_bytes() == 0) {
            continue;
        }
        const auto since = other->behind_from(mLimits.crowded_body_grace);
        if (since && *since <= now) {
            room += other->held_body_bytes();
            if (behind != nullptr) {
                behind->emplace_back(*since, other);
            }
        }
    }
    if (behind != nullptr) {
        std::sort(behind->begin(), behind->end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return room;
}

bool connection_manager::reserve_body(std::size_t bytes, const connection_ptr& c) {
    if (bytes <= mMaxHeldBodyBytes - mHeldBodyBytes) {
        mHeldBodyBytes += bytes;
        return true;
    }
    // The bodies behind the least rate, furthest behind first, when giving
    // up their bytes makes room enough.
    std::vector<std::pair<std::chrono::steady_clock::time_point, connection_ptr>> behind;
    if (bytes > room_for_bodies(c, std::chrono::steady_clock::now(), &behind)) {
        return false;
    }
    // The places freed go to waiting connections only once the bytes are
    // taken, so that the bytes go where they were freed for.
    const bool starting = std::exchange(mStarting, true);
    for (const auto& [since, other] : behind) {
        if (bytes <= mMaxHeldBodyBytes - mHeldBodyBytes) {
            break;
        }
        cut_off(other, "its bytes went to another request");
    }
    mHeldBodyBytes += bytes;
    mStarting = starting;
    if (!starting && mStartAgain) {
        start_waiting();
    }
    return true;
}

void connection_manager::release_body(std::size_t bytes) {
    mHeldBodyBytes -= bytes;
}

void connection_manager::wait_for_bytes(const connection_ptr& c) {
    const auto found = mConnections.find(c);
    if (found == mConnections.end()) {
        return;
    }
    const std::string peer = found->second;
    const auto count = mPerPeer.find(peer);
    if (--count->second == 0) {
        mPerPeer.erase(count);
    }
    mConnections.erase(found);
    if (mWaiting.size() < mLimits.max_waiting_connections) {
        // It had a place before any that wait now.
        mWaiting.emplace_front(c, peer);
        c->wait(std::chrono::steady_clock::now() + mLimits.wait_deadline);
    } else {
        refuse(c);
    }
    start_waiting();
}

} // namespace http::server
