#include "network/connection_manager.h"

#include "network/connection.h"
#include "network/server_limits.h"

#include <boost/asio/post.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace http::server {

namespace {

bool contains(const std::vector<connection_ptr>& list, const connection_ptr& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

connection_manager::connection_manager(boost::asio::io_context& io_context,
                                       const server_limits& limits)
    : mLimits(limits)
    , mIOContext(io_context)
    , mMaxHeldBodyBytes(0)
    , mBuffers(limits.max_spare_buffers, limits.max_spare_buffer_bytes)
    , mBehindWatch(io_context)
    , mTrim(io_context) {
    measure_room();
}

void connection_manager::measure_room() {
    mRoomFolder = mLimits.body_folder_now();
    // A temporary folder removed while the server runs is made again, as
    // it is when a body's file is made there.
    std::error_code ignored;
    std::filesystem::create_directories(mRoomFolder, ignored);
    // The bytes the bodies' files already take there were free before
    // they came.
    std::size_t own = 0;
    for (const auto& [c, s] : mConnections) {
        own += c->body_on_disk();
    }
    mRoom = mLimits.room_on_disk_of(mRoomFolder, own);
    mMaxHeldBodyBytes =
        std::min(mLimits.max_held_body_bytes, mRoom.known ? mRoom.room : kUnknownRoom);
}

bool connection_manager::room_for_body(const connection_ptr& c, std::size_t length) {
    measure_room();
    if (length <= mMaxHeldBodyBytes || mConnections.count(c) == 0) {
        return true;
    }
    std::string outcome = "it was answered 503: its body of " + std::to_string(length) +
                          " bytes does not fit in the " + std::to_string(mMaxHeldBodyBytes) +
                          " bytes bodies may hold now";
    if (mRoom.known) {
        outcome += " (" + std::to_string(mRoom.free) + " bytes free on the disk of " +
                   mRoomFolder.string() + ", " + std::to_string(mRoom.margin) +
                   " of them left to the rest of the system)";
    }
    c->log_closed(outcome);
    refuse_body(c, reply::no_room(no_room_words("document", length, mRoom, "sync again")));
    return false;
}

void connection_manager::refuse_body(const connection_ptr& c, reply answer) {
    if (!unserve(c)) {
        stop(c);
        return;
    }
    refuse(c, std::move(answer));
    rebalance_soon();
}

bool connection_manager::has_place(const std::string& peer) const {
    return mConnections.size() < mLimits.max_connections &&
           count_from(peer) < mLimits.max_connections_per_peer;
}

void connection_manager::admit(const connection_ptr& c, const std::string& peer,
                               const std::string& host) {
    const auto now = std::chrono::steady_clock::now();
    // How often the peer came lately, before this time.
    const double lately = recently(peer, now);
    note_arrival(peer, now);
    const waiter arrived{
        c,      peer, host, came_back(peer, now), came_back(host, now), cut_for_pace(host, now),
        lately, now};
    if (has_place(peer)) {
        start(arrived);
        return;
    }
    if (mWaiting.size() >= mLimits.max_waiting_connections) {
        // The waiting places are shared as the others are: the address with
        // the most of them gives up the one it took last when it has at
        // least two more than this peer, else this one is refused.
        const auto most =
            std::max_element(mWaitingFrom.begin(), mWaitingFrom.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::size_t ownCount = waiting_from(peer);
        std::string givesWay;
        if (ownCount == 0 && count_from(peer) == 0) {
            // An address that holds nothing takes the waiting place of the
            // address that holds the most, served and waiting together, when
            // that is two or more (of those holding as many, the one that
            // came first); else of the one that has come the most lately,
            // when that is more than twice as often as this one: however
            // many addresses fill the waiting places, or keep coming back to
            // them, a newcomer waits too, and one that waits is not pushed
            // out by the next.
            std::size_t mostHeld = 1;
            for (const waiter& w : mWaiting) {
                const std::size_t held = waiting_from(w.peer) + count_from(w.peer);
                if (held > mostHeld) {
                    mostHeld = held;
                    givesWay = w.peer;
                }
            }
            if (givesWay.empty()) {
                double mostLately = 2 * lately + 1;
                for (const waiter& w : mWaiting) {
                    const double often = recently(w.peer, now);
                    if (often > mostLately) {
                        mostLately = often;
                        givesWay = w.peer;
                    }
                }
            }
        } else if (most != mWaitingFrom.end() && most->first != peer &&
                   most->second >= ownCount + 2) {
            givesWay = most->first;
        }
        if (givesWay.empty()) {
            note_cut(peer, host, now, false);
            c->log_closed("it was answered 503, every waiting place being taken");
            refuse(c);
            return;
        }
        const auto last = std::find_if(mWaiting.rbegin(), mWaiting.rend(),
                                       [&](const waiter& w) { return w.peer == givesWay; });
        const connection_ptr given_up = last->c;
        note_cut(last->peer, last->host, now, false);
        drop_waiting(given_up);
        given_up->log_closed("it was answered 503, its waiting place going to an address that "
                             "held fewer");
        refuse(given_up);
    }
    mWaiting.push_back(arrived);
    ++mWaitingFrom[peer];
    c->wait(now + mLimits.wait_deadline);
}

double connection_manager::forgiven_lately(const std::string& peer,
                                           std::chrono::steady_clock::time_point now) const {
    const auto found = mRecent.find(peer);
    if (found == mRecent.end()) {
        return 0;
    }
    const std::chrono::duration<double> age = now - found->second.at;
    return found->second.forgiven * std::exp2(-age / kRecentHalfLife);
}

double connection_manager::recently(const std::string& peer,
                                    std::chrono::steady_clock::time_point now) const {
    const auto found = mRecent.find(peer);
    if (found == mRecent.end()) {
        return 0;
    }
    const std::chrono::duration<double> age = now - found->second.at;
    return found->second.weight * std::exp2(-age / kRecentHalfLife);
}

void connection_manager::note_arrival(const std::string& peer,
                                      std::chrono::steady_clock::time_point now) {
    const double lately = recently(peer, now);
    const double forgiven = forgiven_lately(peer, now);
    arrivals& arrived = mRecent[peer];
    arrived.weight = lately + 1;
    arrived.forgiven = forgiven;
    if (arrived.retries > 0) {
        // A connection cut off for another's sake, tried again.
        --arrived.retries;
        arrived.forgiven += 1;
    }
    arrived.at = now;
    // Addresses not seen for a while are forgotten, so that the record
    // stays small however many addresses come; if that is not enough, those
    // that came the least, down to half the record, so that each arrival
    // costs little however many addresses keep coming.
    if (mRecent.size() > kRecentAddresses) {
        std::erase_if(mRecent, [&](const auto& entry) { return recently(entry.first, now) < 0.1; });
    }
    if (mRecent.size() > kRecentAddresses) {
        std::vector<double> weights;
        weights.reserve(mRecent.size());
        for (const auto& entry : mRecent) {
            weights.push_back(recently(entry.first, now));
        }
        const auto middle = weights.begin() + static_cast<std::ptrdiff_t>(weights.size() / 2);
        std::nth_element(weights.begin(), middle, weights.end());
        const double median = *middle;
        std::erase_if(mRecent, [&](const auto& entry) {
            return entry.first != peer && recently(entry.first, now) <= median;
        });
    }
}

void connection_manager::note_cut(const std::string& peer, const std::string& host,
                                  std::chrono::steady_clock::time_point now, bool forPace) {
    for (const std::string* key : {&peer, &host}) {
        cut_record& record = mCut[*key];
        record.at = now;
        if (forPace) {
            record.forPace = true;
            record.paceAt = now;
        }
    }
    if (mCut.size() <= kRecentAddresses) {
        return;
    }
    // Those cut off long enough ago are forgotten; if that is not enough,
    // the older half of those remembered.
    std::erase_if(mCut, [&](const auto& entry) { return now - entry.second.at >= kCutMemory; });
    if (mCut.size() > kRecentAddresses) {
        std::vector<std::chrono::steady_clock::time_point> times;
        times.reserve(mCut.size());
        for (const auto& [key, record] : mCut) {
            times.push_back(record.at);
        }
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        const auto median = *middle;
        std::erase_if(mCut, [&](const auto& entry) { return entry.second.at < median; });
    }
}

void connection_manager::note_cut_of(const connection_ptr& c,
                                     std::chrono::steady_clock::time_point now, bool forPace) {
    const auto found = mConnections.find(c);
    if (found != mConnections.end()) {
        note_cut(found->second.peer, found->second.host, now, forPace);
        if (!forPace) {
            // Neither its time in the place nor its coming again makes it
            // cheaper to cut later: a peer that kept up is not made to look
            // like one that keeps coming back by being cut off.
            found->second.forAnother = true;
            ++mRecent[found->second.peer].retries;
        }
        return;
    }
    const auto waiting =
        std::find_if(mWaiting.begin(), mWaiting.end(), [&](const waiter& w) { return w.c == c; });
    if (waiting != mWaiting.end()) {
        note_cut(waiting->peer, waiting->host, now, forPace);
    }
}

bool connection_manager::came_back(const std::string& key,
                                   std::chrono::steady_clock::time_point now) const {
    const auto found = mCut.find(key);
    return found != mCut.end() && now - found->second.at < kCutMemory;
}

bool connection_manager::cut_for_pace(const std::string& key,
                                      std::chrono::steady_clock::time_point now) const {
    const auto found = mCut.find(key);
    return found != mCut.end() && found->second.forPace && now - found->second.paceAt < kCutMemory;
}

void connection_manager::start(const waiter& w) {
    mConnections.emplace(w.c, served{w.peer, w.host, w.hostSlow, std::chrono::steady_clock::now()});
    ++mPerPeer[w.peer];
    ++mPerHost[w.host];
    w.c->start();
}

void connection_manager::refuse(const connection_ptr& c, std::optional<reply> answer) {
    // Never closed unanswered, which the peer would see as a reset. When
    // the refusing places are full, the oldest refusal already answered
    // stops reading what its peer still sends, so that accepting goes on;
    // only while every one is still being answered does the server stop
    // accepting.
    if (mRefusing.size() >= mLimits.max_refusing_connections) {
        const auto answered = std::find_if(mRefusing.begin(), mRefusing.end(),
                                           [](const connection_ptr& r) { return r->answered(); });
        if (answered != mRefusing.end()) {
            const connection_ptr given_up = *answered;
            stop(given_up);
        }
    }
    mRefusing.push_back(c);
    c->refuse(std::move(answer));
}

bool connection_manager::refusals_full() const {
    return !mRefusing.empty() && mRefusing.size() >= mLimits.max_refusing_connections &&
           std::none_of(mRefusing.begin(), mRefusing.end(),
                        [](const connection_ptr& r) { return r->answered(); });
}

void connection_manager::refusal_answered() {
    if (mOnRoom) {
        mOnRoom();
    }
}

bool connection_manager::unserve(const connection_ptr& c) {
    const auto found = mConnections.find(c);
    if (found == mConnections.end()) {
        return false;
    }
    drop_held(found->second);
    // The time the place was held counts towards how often its address
    // came lately, each half-life as one more coming: an address whose
    // long transfers come seldom is, once they end, no newcomer beside a
    // phone that made two short requests. When the transfer was answered
    // whole, or cut off for another's sake, that time is forgiven when a
    // newcomer looks for the cheapest place: a phone that synced a large
    // document is no cheaper to cut for it.
    const auto now = std::chrono::steady_clock::now();
    const double held = found->second.comings_held(now);
    if (held > 0) {
        const std::string& peer = found->second.peer;
        const double weight = recently(peer, now) + held;
        const double forgiven =
            forgiven_lately(peer, now) + (c->finished() || found->second.forAnother ? held : 0);
        arrivals& arrived = mRecent[peer];
        arrived.weight = weight;
        arrived.forgiven = forgiven;
        arrived.at = now;
    }
    const auto peer = mPerPeer.find(found->second.peer);
    if (--peer->second == 0) {
        mPerPeer.erase(peer);
    }
    const auto host = mPerHost.find(found->second.host);
    if (--host->second == 0) {
        mPerHost.erase(host);
    }
    if (found->second.paused) {
        mPaused.remove(c);
    }
    mConnections.erase(found);
    return true;
}

void connection_manager::rebalance() {
    if (mBalancing) {
        mBalanceAgain = true;
        return;
    }
    mBalancing = true;
    const auto now = std::chrono::steady_clock::now();
    // Each pass after the first follows a connection that ended; the bound
    // only guards against a pass that never settles.
    const std::size_t passes = mConnections.size() + mWaiting.size() + 2;
    mBalanceAgain = true;
    for (std::size_t pass = 0; pass < passes && mBalanceAgain; ++pass) {
        mBalanceAgain = false;
        resume_paused(now);
        place_waiting(now);
    }
    mBalanceAgain = false;
    mBalancing = false;
    watch_for_bodies_behind(now);
}

void connection_manager::rebalance_soon() {
    if (mBalancePosted) {
        return;
    }
    mBalancePosted = true;
    boost::asio::post(mIOContext, [this] {
        mBalancePosted = false;
        rebalance();
    });
}

void connection_manager::resume_paused(std::chrono::steady_clock::time_point now) {
    // Bodies may be cut off while others are given room. The bytes free go
    // to them in the order they began to wait: those a body does not get
    // stay for it.
    const std::vector<connection_ptr> paused(mPaused.begin(), mPaused.end());
    std::size_t reserved = 0;
    for (const connection_ptr& c : paused) {
        const auto found = mConnections.find(c);
        if (found == mConnections.end() || !found->second.paused) {
            continue;
        }
        const std::size_t need = found->second.wanted > found->second.held
                                     ? found->second.wanted - found->second.held
                                     : 0;
        if (need != 0 && !make_room(c, need, now, reserved)) {
            reserved += need;
            continue;
        }
        served& resumed = mConnections.at(c);
        add_held(resumed, need);
        resumed.wanted = 0;
        resumed.paused = false;
        mPaused.remove(c);
        c->resume();
    }
    // When every body that holds bytes waits for room, none would ever get
    // it: the cheapest to cut gives way.
    if (mPaused.empty()) {
        return;
    }
    connection_ptr cheapest;
    for (const auto& [c, s] : mConnections) {
        if (s.held == 0) {
            continue;
        }
        if (!s.paused) {
            return;
        }
        if (!cheapest || cheaper_to_cut(c, cheapest)) {
            cheapest = c;
        }
    }
    if (cheapest) {
        cut_off(cheapest, false, "its bytes went to bodies that came before it");
    }
}

void connection_manager::place_waiting(std::chrono::steady_clock::time_point now) {
    // The networks for whom no place can be had in this pass.
    std::set<std::string> hopeless;
    // The peers are tried holding the fewest places first. Once a place
    // cannot be made for a peer below its own limit, it cannot for any
    // holding as many or more, but by the places of its own network that
    // other hosts of it hold: the others wait for the next pass, so that a
    // pass costs a search for each network however many wait.
    std::size_t noPlaceFrom = std::numeric_limits<std::size_t>::max();
    // Those whose headers are in first, so that peers trickling theirs do
    // not hold up complete requests.
    for (const bool headersIn : {true, false}) {
        // Without their headers, they take only free places.
        if (!headersIn && mConnections.size() >= mLimits.max_connections) {
            break;
        }
        for (;;) {
            // Of those holding as few, one that has not come back (only an
            // address holding none has a newcomer's right), then the one
            // whose address came the least lately; within a network, the
            // host holding the fewest, one that has not come back; then the
            // one that came first.
            using rank = std::tuple<std::size_t, bool, double, std::size_t, bool>;
            auto chosen = mWaiting.end();
            rank best;
            for (auto it = mWaiting.begin(); it != mWaiting.end(); ++it) {
                if ((headersIn && !it->c->head_complete()) || hopeless.count(it->peer) != 0) {
                    continue;
                }
                const std::size_t places = count_from(it->peer);
                const std::size_t hostPlaces = count_host(it->host);
                const bool ofItsNetwork = it->host != it->peer && hostPlaces < places;
                if (places >= noPlaceFrom && !ofItsNetwork) {
                    continue;
                }
                const rank r{places, places == 0 && it->peerReturned, recently(it->peer, now),
                             hostPlaces, it->hostReturned};
                if (chosen == mWaiting.end() || r < best) {
                    chosen = it;
                    best = r;
                }
            }
            if (chosen == mWaiting.end()) {
                break;
            }
            const waiter w = *chosen;
            const std::size_t fewest = std::get<0>(best);
            if (!has_place(w.peer) && !(headersIn && make_place(w, now))) {
                hopeless.insert(w.peer);
                if (headersIn && fewest < mLimits.max_connections_per_peer) {
                    noPlaceFrom = std::min(noPlaceFrom, fewest);
                }
                continue;
            }
            drop_waiting(w.c);
            start(w);
        }
    }
}

bool connection_manager::make_place(const waiter& w, std::chrono::steady_clock::time_point now) {
    const std::string& peer = w.peer;
    connection_ptr furthest;
    auto since = std::chrono::steady_clock::time_point::max();
    // A peer with every place it may have taken needs one of its own.
    const bool ofItsOwn = count_from(peer) >= mLimits.max_connections_per_peer;
    for (const auto& [c, s] : mConnections) {
        if (ofItsOwn && s.peer != peer) {
            continue;
        }
        const auto behind = c->behind_from(mLimits.crowded_body_grace);
        if (behind && *behind <= now && *behind < since) {
            since = *behind;
            furthest = c;
        }
    }
    if (furthest) {
        cut_off(furthest, true, "its place went to a request that waited");
        return has_place(peer);
    }
    const std::size_t own = count_from(peer);
    if (own < mLimits.max_connections_per_peer) {
        // Every place is taken, none by a body behind: an address holding
        // at least two more places than the peer gives one up, so that no
        // address holds more than its share while another waits.
        const auto richest =
            std::max_element(mPerPeer.begin(), mPerPeer.end(), [&](const auto& a, const auto& b) {
                return (a.first == peer ? 0 : a.second) < (b.first == peer ? 0 : b.second);
            });
        if (richest != mPerPeer.end() && richest->first != peer && richest->second >= own + 2) {
            const connection_ptr victim = slowest_of(richest->first, false);
            if (victim) {
                cut_off(victim, false,
                        "its place went to a request from an address that held fewer");
                return has_place(peer);
            }
        }
        // Every address holds about as many: an address that holds none,
        // and has not come back after being cut off or turned away, takes
        // the cheapest place to take, so that however many addresses hold
        // the places, a newcomer is served at once, and addresses that keep
        // coming back take no steady transfer's place.
        if (own == 0 && !w.peerReturned) {
            const connection_ptr victim = newcomer_victim(w, nullptr, now);
            if (victim) {
                cut_off(victim, false,
                        "its place went to a request from an address that held none");
                return has_place(peer);
            }
        }
    }
    // The request's network holds places, held by other hosts of it (the
    // devices of one home network, the link-local peers of an interface):
    // they share them as addresses share the server's.
    const std::size_t ownHost = count_host(w.host);
    if (own == 0 || w.host == peer || ownHost >= own) {
        return false;
    }
    std::map<std::string, std::size_t> hosts;
    for (const auto& [c, s] : mConnections) {
        if (s.peer == peer && s.host != w.host) {
            ++hosts[s.host];
        }
    }
    const auto richestHost =
        std::max_element(hosts.begin(), hosts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (richestHost != hosts.end() && richestHost->second >= ownHost + 2) {
        const connection_ptr victim = slowest_of(richestHost->first, false, {}, true);
        if (victim) {
            cut_off(victim, false,
                    "its place went to a request from an address of its network that held fewer");
            return has_place(peer);
        }
    }
    if (ownHost == 0 && !w.hostReturned) {
        const connection_ptr victim = newcomer_victim(w, &peer, now);
        if (victim) {
            cut_off(victim, false,
                    "its place went to a request from an address of its network that held none");
            return has_place(peer);
        }
    }
    return false;
}

connection_ptr
connection_manager::newcomer_victim(const waiter& newcomer, const std::string* within,
                                    std::chrono::steady_clock::time_point now) const {
    // Places that free themselves often (requests that end moments after
    // they are placed) go to the newcomer in turn: for twice the crowded
    // grace since it came, it cuts nothing while one of them will be free
    // within the grace. Transfers that keep their end near without
    // reaching it hold it back no longer.
    if (now < newcomer.since + 2 * mLimits.crowded_body_grace) {
        const bool atItsCap =
            within != nullptr && count_from(*within) >= mLimits.max_connections_per_peer;
        for (const auto& [c, s] : mConnections) {
            if ((!atItsCap || s.peer == *within) &&
                c->ends_within(now, mLimits.crowded_body_grace)) {
                return nullptr;
            }
        }
    }
    // Else a request that waits for its answer, which it would never get:
    // of those whose addresses came at least half as often lately as the
    // newcomer's, the one whose address came the most (of those alike, the
    // one that came last). Peers that keep coming back hold nothing at
    // times too, and are no newcomers to a request that came once.
    const double newcomerLately = recently(newcomer.peer, now);
    connection_ptr waiting;
    double waitingLately = 0;
    std::chrono::steady_clock::time_point latest;
    // The cheapest transfer to cut: of a host that came back after being
    // cut off or turned away, then of an address that came at least as
    // often lately as the newcomer's, then the slowest, then the oldest. A
    // steady transfer keeps its place while others are cheaper to cut. An
    // address that had come before lately takes only the place of a host
    // that came back, or of an address that came at least half as often
    // before: peers that keep coming back, newcomers or not, take the
    // places of one another, never one of a peer that came once.
    using cost = std::tuple<bool, bool, double, std::chrono::steady_clock::time_point>;
    connection_ptr cheapest;
    cost least;
    bool settling = false;
    for (const auto& [c, s] : mConnections) {
        if (within != nullptr && s.peer != *within) {
            continue;
        }
        if (now - s.placed < mLimits.crowded_body_grace) {
            settling = true;
            continue;
        }
        // A request being answered, or a reply that has not yet shown its
        // pace, is no transfer to weigh.
        const double lately = recently(s.peer, now);
        // What the address has had of the server lately: each half-life
        // its place has been held counts as one more coming, so that a
        // long transfer of an address that came once is sheltered from a
        // phone making its second or third request no more than one of an
        // address that came as often; a steady transfer that came once and
        // is soon done is still sheltered from peers that come again and
        // again.
        const double had = lately + s.comings_held(now);
        if (c->time_left(now) > std::chrono::steady_clock::duration::zero() &&
            (s.returned || 2 * had >= newcomer.lately)) {
            // Comings its address owes to transfers answered whole, or to
            // being cut off for another's sake, do not make it cheaper.
            const double standing = lately - forgiven_lately(s.peer, now);
            const cost price{!s.returned, standing < newcomerLately, c->pace(now), s.placed};
            if (!cheapest || price < least) {
                cheapest = c;
                least = price;
            }
        }
        // Within a network, whose hosts come and go alike, only a host that
        // came back gives up a request waiting for its answer.
        if (!c->waits_for_answer() || (within != nullptr && !s.returned)) {
            continue;
        }
        if (2 * lately < newcomerLately) {
            continue;
        }
        if (!waiting || lately > waitingLately || (lately == waitingLately && s.placed > latest)) {
            waiting = c;
            waitingLately = lately;
            latest = s.placed;
        }
    }
    // Places taken within the grace have yet to show their pace: while
    // they may prove cheaper than a transfer that keeps up, the newcomer
    // waits the moment it takes them to show it. It does not wait to spare
    // a transfer of an address that keeps coming back (turned away or cut
    // off lately, and coming at least as often as the newcomer's): that one
    // has no shelter to keep, and a newcomer among many such peers would
    // otherwise wait the whole grace for each request it makes.
    const bool unsheltered =
        cheapest && !std::get<1>(least) && came_back(mConnections.at(cheapest).peer, now);
    if (settling && (!cheapest || (std::get<0>(least) && !unsheltered))) {
        return nullptr;
    }
    return cheapest ? cheapest : waiting;
}

connection_ptr connection_manager::slowest_of(const std::string& peer, bool bodies_only,
                                              const victims& skip, bool host_only) const {
    connection_ptr slowest;
    bool slowestIsBody = false;
    auto slowestSince = std::chrono::steady_clock::time_point::max();
    for (const auto& [c, s] : mConnections) {
        if ((host_only ? s.host : s.peer) != peer || contains(skip, c)) {
            continue;
        }
        const auto pace = c->body_pace();
        if (bodies_only && (!pace || s.held == 0)) {
            continue;
        }
        const bool body = pace.has_value();
        const auto since = body ? *pace : s.placed;
        if (!slowest || (body && !slowestIsBody) ||
            (body == slowestIsBody && since < slowestSince)) {
            slowest = c;
            slowestIsBody = body;
            slowestSince = since;
        }
    }
    return slowest;
}

std::size_t connection_manager::reserved_before(const connection_ptr& c) const {
    std::size_t reserved = 0;
    for (const connection_ptr& waiting : mPaused) {
        if (waiting == c) {
            break;
        }
        const served& s = mConnections.at(waiting);
        reserved += s.wanted > s.held ? s.wanted - s.held : 0;
    }
    return reserved;
}

void connection_manager::add_held(served& s, std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    s.held += bytes;
    mHeldBodyBytes += bytes;
    mHeldByPeer[s.peer] += bytes;
    mHeldByHost[s.host] += bytes;
    note_body_bytes();
}

void connection_manager::drop_held(served& s) {
    if (s.held == 0) {
        return;
    }
    mHeldBodyBytes -= s.held;
    const auto lessen = [&](std::unordered_map<std::string, std::size_t>& held,
                            const std::string& key) {
        const auto found = held.find(key);
        found->second -= s.held;
        if (found->second == 0) {
            held.erase(found);
        }
    };
    lessen(mHeldByPeer, s.peer);
    lessen(mHeldByHost, s.host);
    s.held = 0;
}

bool connection_manager::make_room(const connection_ptr& c, std::size_t need,
                                   std::chrono::steady_clock::time_point now,
                                   std::optional<std::size_t> reservedBefore) {
    const std::size_t reserved = reservedBefore ? *reservedBefore : reserved_before(c);
    const auto available = [&] {
        const std::size_t free = free_bytes();
        return free > reserved ? free - reserved : 0;
    };
    if (need <= available()) {
        return true;
    }
    // Storage kept for later bodies is the first to go.
    mBuffers.release(need - available());
    std::size_t room = available();
    if (need <= room) {
        return true;
    }
    const auto self = mConnections.find(c);
    if (self == mConnections.end()) {
        return false;
    }
    // What would be cut off, in order, and whether for falling behind.
    victims planned;
    std::size_t behindCount = 0;
    std::vector<std::pair<std::chrono::steady_clock::time_point, connection_ptr>> behind;
    for (const auto& [other, s] : mConnections) {
        if (other == c || s.held == 0) {
            continue;
        }
        const auto since = other->behind_from(mLimits.crowded_body_grace);
        if (since && *since <= now) {
            behind.emplace_back(*since, other);
        }
    }
    std::sort(behind.begin(), behind.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [since, other] : behind) {
        if (room >= need) {
            break;
        }
        planned.push_back(other);
        room += mConnections.at(other).held;
        ++behindCount;
    }
    bool bySameNetwork = false;
    if (room < need) {
        share_victims(c, need, room, planned, bySameNetwork);
    }
    if (room < need) {
        return false;
    }
    for (std::size_t i = 0; i < planned.size() && available() < need; ++i) {
        if (i < behindCount) {
            cut_off(planned[i], true, "its bytes went to another request");
        } else if (bySameNetwork) {
            cut_off(planned[i], false,
                    "its bytes went to a request from an address of its network that held less "
                    "than its share");
        } else {
            cut_off(planned[i], false,
                    "its bytes went to a request from an address that held less than its share");
        }
    }
    return available() >= need;
}

bool connection_manager::cheaper_to_cut(const connection_ptr& a, const connection_ptr& b) const {
    const served& first = mConnections.at(a);
    const served& second = mConnections.at(b);
    if (first.returned != second.returned) {
        return first.returned;
    }
    const std::size_t firstToCome = a->body_to_come();
    const std::size_t secondToCome = b->body_to_come();
    if (firstToCome != secondToCome) {
        return firstToCome > secondToCome;
    }
    return first.placed > second.placed;
}

void connection_manager::share_victims(const connection_ptr& c, std::size_t need, std::size_t& room,
                                       victims& planned, bool& bySameNetwork) const {
    const served& self = mConnections.at(c);
    const auto heldBy = [](const std::unordered_map<std::string, std::size_t>& held,
                           const std::string& key) {
        const auto found = held.find(key);
        return found == held.end() ? std::size_t{0} : found->second;
    };
    // Every address holding bytes has an equal share of all bodies may
    // hold, c's counting as one; the hosts of a network share what their
    // network holds. Most bodies that wait for room hold more than their
    // share: they are done with at once.
    const std::size_t ownHeld = heldBy(mHeldByPeer, self.peer);
    const std::size_t share = mMaxHeldBodyBytes / (mHeldByPeer.size() + (ownHeld == 0 ? 1 : 0));
    bool byHost = false;
    std::size_t limit = share;
    if (ownHeld + need > share) {
        // Within its network, by host, when other hosts of it hold bytes.
        if (self.peer == self.host) {
            return;
        }
        std::size_t hosts = 0;
        for (const auto& [other, s] : mConnections) {
            hosts += s.peer == self.peer && s.held != 0 && s.host != self.host ? 1 : 0;
        }
        const std::size_t ownHostHeld = heldBy(mHeldByHost, self.host);
        if (hosts == 0) {
            return;
        }
        limit = ownHeld / (hosts + 1);
        if (ownHostHeld + need > limit) {
            return;
        }
        byHost = true;
    }
    // What each address (host of c's network) holds, but for those already
    // to be cut.
    std::map<std::string, std::size_t> held;
    for (const auto& [other, s] : mConnections) {
        if (s.held != 0 && !contains(planned, other) && (!byHost || s.peer == self.peer)) {
            held[byHost ? s.host : s.peer] += s.held;
        }
    }
    // A body is cut for c only when it has about as many bytes still to
    // come as c has of its own, three quarters of them or more (those
    // waiting in the system's buffers to be read count as come): a transfer
    // nearer its end is not cut for one that has further to go, while
    // bodies alike take each other's bytes. Bytes, not the times they would
    // take: a body that waited for room reads what waited at once, and its
    // pace looks far better than it is.
    const std::size_t ownToCome =
        c->body_to_come() - std::min(c->body_to_come(), c->body_waiting());
    std::vector<std::pair<connection_ptr, std::size_t>> candidates;
    for (const auto& [other, s] : mConnections) {
        const std::string& key = byHost ? s.host : s.peer;
        if (other == c || s.held == 0 || contains(planned, other) ||
            (byHost && s.peer != self.peer) || held[key] <= limit) {
            continue;
        }
        const std::size_t toCome = other->body_to_come();
        if (toCome >= ownToCome - ownToCome / 4) {
            candidates.emplace_back(other, toCome);
        }
    }
    // The cheapest to cut first: of a host that came back, then the one
    // with the most still to come, then the youngest.
    std::sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const served& first = mConnections.at(a.first);
        const served& second = mConnections.at(b.first);
        return std::tuple{!first.returned, b.second, second.placed} <
               std::tuple{!second.returned, a.second, first.placed};
    });
    for (const auto& [other, toCome] : candidates) {
        if (room >= need) {
            break;
        }
        const served& s = mConnections.at(other);
        std::size_t& holds = held[byHost ? s.host : s.peer];
        // Each only while its address (host) still holds more.
        if (holds <= limit) {
            continue;
        }
        planned.push_back(other);
        room += s.held;
        holds -= s.held;
    }
    bySameNetwork = byHost;
}

std::string connection_manager::take_storage(std::size_t at_most) {
    return mBuffers.take(at_most);
}

void connection_manager::keep_storage(std::string storage) {
    const std::size_t free = free_bytes();
    const std::size_t reserved = reserved_before(nullptr);
    if (storage.capacity() <= (free > reserved ? free - reserved : 0)) {
        mBuffers.give(std::move(storage));
        note_body_bytes();
    }
}

void connection_manager::watch_for_bodies_behind(std::chrono::steady_clock::time_point now) {
    // The waiting requests that could take the place or the bytes of a body
    // behind: any body's, or only those of the peers with every place
    // taken.
    bool anyPeer = !mPaused.empty();
    std::set<std::string> ofTheirOwn;
    for (const waiter& w : mWaiting) {
        if (!w.c->head_complete() || has_place(w.peer)) {
            continue;
        }
        if (count_from(w.peer) < mLimits.max_connections_per_peer) {
            anyPeer = true;
        } else {
            ofTheirOwn.insert(w.peer);
        }
    }
    auto next = std::chrono::steady_clock::time_point::max();
    // A request of an address that holds no place, or of a host that holds
    // none of its network's places, may take one that has been held for
    // the crowded grace.
    const bool newcomer = std::any_of(mWaiting.begin(), mWaiting.end(), [&](const waiter& w) {
        if (!w.c->head_complete() || has_place(w.peer)) {
            return false;
        }
        const std::size_t places = count_from(w.peer);
        return places == 0 ? !w.peerReturned
                           : w.host != w.peer && count_host(w.host) == 0 && !w.hostReturned;
    });
    if (newcomer) {
        for (const auto& [c, s] : mConnections) {
            const auto settled = s.placed + mLimits.crowded_body_grace;
            if (settled > now) {
                next = std::min(next, settled);
            }
        }
        // A newcomer that waits for a place about to be free takes one
        // once it has waited twice the crowded grace.
        for (const waiter& w : mWaiting) {
            const auto patience = w.since + 2 * mLimits.crowded_body_grace;
            if (w.c->head_complete() && patience > now) {
                next = std::min(next, patience);
            }
        }
    }
    if (anyPeer || !ofTheirOwn.empty()) {
        for (const auto& [c, s] : mConnections) {
            if (!anyPeer && ofTheirOwn.count(s.peer) == 0) {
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
            rebalance();
        }
    });
}

void connection_manager::cut_off(const connection_ptr& c, bool behind, const std::string& outcome) {
    if (behind) {
        c->log_too_slow(outcome);
    } else {
        c->log_closed(outcome);
    }
    // Only a peer cut off for its own pace is cut first when it comes back;
    // one that kept up gave way for another's sake, and keeps its standing.
    note_cut_of(c, std::chrono::steady_clock::now(), behind);
    stop(c);
}

void connection_manager::cut(const connection_ptr& c) {
    note_cut_of(c, std::chrono::steady_clock::now(), true);
    stop(c);
}

void connection_manager::stop(const connection_ptr& c) {
    const bool served = unserve(c);
    mRefusing.remove(c);
    drop_waiting(c);
    c->stop();
    if (served) {
        rebalance();
    }
    if (mOnRoom) {
        mOnRoom();
    }
    trim_when_idle();
}

void connection_manager::trim_when_idle() {
    if (mStopped || mTrimPending || !mConnections.empty() || !mWaiting.empty() ||
        !mRefusing.empty()) {
        return;
    }
    // The memory the peers' bodies took goes back to the system once they
    // are all gone (the allocator keeps what it freed inside its heap),
    // unless another peer comes within moments.
    mTrimPending = true;
    mTrim.expires_after(kTrimDelay);
    mTrim.async_wait([this](const boost::system::error_code& error) {
        mTrimPending = false;
        if (!error && mConnections.empty() && mWaiting.empty() && mRefusing.empty()) {
            ::malloc_trim(0);
        }
    });
}

void connection_manager::leave_waiting(const connection_ptr& c) {
    drop_waiting(c);
}

bool connection_manager::drop_waiting(const connection_ptr& c) {
    const auto found =
        std::find_if(mWaiting.begin(), mWaiting.end(), [&](const waiter& w) { return w.c == c; });
    if (found == mWaiting.end()) {
        return false;
    }
    const auto from = mWaitingFrom.find(found->peer);
    if (--from->second == 0) {
        mWaitingFrom.erase(from);
    }
    mWaiting.erase(found);
    return true;
}

std::size_t connection_manager::waiting_from(const std::string& peer) const {
    const auto found = mWaitingFrom.find(peer);
    return found == mWaitingFrom.end() ? 0 : found->second;
}

void connection_manager::headers_in(const connection_ptr&) {
    rebalance();
}

void connection_manager::waited_too_long(const connection_ptr& c) {
    const auto now = std::chrono::steady_clock::now();
    const auto found = std::find_if(mWaiting.begin(), mWaiting.end(),
                                    [&](const waiter& waiting) { return waiting.c == c; });
    if (found != mWaiting.end()) {
        note_cut(found->peer, found->host, now, false);
        drop_waiting(c);
        c->log_closed("it was answered 503, having waited too long for a place");
        refuse(c);
        return;
    }
    // A body that waited for room gives up its place and its bytes.
    const auto waitingForRoom = mConnections.find(c);
    if (waitingForRoom != mConnections.end() && waitingForRoom->second.paused) {
        note_cut_of(c, now, false);
        if (unserve(c)) {
            c->log_closed("it was answered 503, its body having waited too long for room");
            refuse(c);
            rebalance();
        }
    }
}

void connection_manager::stop_all() {
    mStopped = true;
    mBehindWatch.cancel();
    mTrim.cancel();
    for (const auto& [c, s] : mConnections) {
        c->stop();
    }
    for (const waiter& w : mWaiting) {
        w.c->stop();
    }
    for (const connection_ptr& c : mRefusing) {
        c->stop();
    }
    mConnections.clear();
    mPerPeer.clear();
    mPerHost.clear();
    mWaiting.clear();
    mWaitingFrom.clear();
    mPaused.clear();
    mHeldByPeer.clear();
    mHeldByHost.clear();
    mRefusing.clear();
    mHeldBodyBytes = 0;
}

std::size_t connection_manager::count_from(const std::string& peer) const {
    const auto found = mPerPeer.find(peer);
    return found == mPerPeer.end() ? 0 : found->second;
}

std::size_t connection_manager::count_host(const std::string& host) const {
    const auto found = mPerHost.find(host);
    return found == mPerHost.end() ? 0 : found->second;
}

bool connection_manager::hold_body(const connection_ptr& c, std::size_t total) {
    const auto found = mConnections.find(c);
    if (found == mConnections.end()) {
        return false;
    }
    if (total <= found->second.held) {
        return true;
    }
    // The room on the disk as it is now: others may have filled it or made
    // room since the last body grew.
    measure_room();
    const std::size_t need = total - found->second.held;
    // The places and bytes freed go to others only once c has taken its
    // bytes, so that the bytes go where they were freed for.
    const bool outer = !std::exchange(mBalancing, true);
    const bool room = make_room(c, need, std::chrono::steady_clock::now());
    served& s = mConnections.at(c);
    if (room) {
        add_held(s, need);
    } else {
        s.wanted = total;
        if (!s.paused) {
            s.paused = true;
            mPaused.push_back(c);
        }
    }
    if (outer) {
        mBalancing = false;
    }
    // Others are looked at once c has gone on or begun to wait: the bodies
    // that wait may now take the bytes of c's address.
    if (!room || (outer && std::exchange(mBalanceAgain, false))) {
        rebalance_soon();
    }
    return room;
}

void connection_manager::body_arrived(const connection_ptr& c, std::size_t total) {
    const auto found = mConnections.find(c);
    if (found != mConnections.end() && total > found->second.held) {
        add_held(found->second, total - found->second.held);
    }
}

void connection_manager::note_body_bytes() {
    // Only the server's thread changes them.
    const std::size_t now = held_body_bytes();
    if (now > mMostBodyBytes) {
        mMostBodyBytes = now;
    }
}

void connection_manager::hold_reply(std::size_t bytes) {
    // Only the server's thread changes them.
    const std::size_t now = mReplyBytes += bytes;
    if (now > mMostReplyBytes) {
        mMostReplyBytes = now;
    }
}

void connection_manager::release_reply(std::size_t bytes) {
    mReplyBytes -= bytes;
}

void connection_manager::reply_begun() {
    // Its place may now go to a waiting request, and it may fall behind.
    if (!mWaiting.empty()) {
        rebalance_soon();
    }
}

void connection_manager::body_done(const connection_ptr& c) {
    const auto found = mConnections.find(c);
    if (found == mConnections.end() || found->second.held == 0) {
        return;
    }
    drop_held(found->second);
    found->second.wanted = 0;
    rebalance_soon();
}

} // namespace http::server
