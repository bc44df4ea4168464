// The fairness table: a phone's honest transfers (steady uploads and
// downloads of several megabytes, small requests, a peer in the attackers'
// /64, a link-local peer) against each attack (many addresses that come back
// whenever they are cut off, slow readers that come back, a crowded /64 and
// a crowded link-local network), on the real server with its limits scaled
// down. Every honest transfer finishes. It runs in a network namespace of
// its own, where the loopback interface answers for whole IPv6 networks, so
// that peers may come from any address of a /64 and from link-local ones.
#include "planner/network/ServerFixture.h"

#include "Support/AllocatedBytes.h"
#include "Support/NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock = std::chrono::steady_clock;

// The least rate the scaled server asks of a body or a reader.
constexpr std::size_t kLeastRate = 32 * 1024;

// The program's limits scaled down: 12 places (4 for one address), 8 to
// wait in, the waits and graces a fifth or less of the program's, and the
// bytes bodies may hold together in the same proportion to the places. The
// deadlines that judge a stall (headers, a pause between reads) are half
// the program's: no attack here stalls, and a slow build on a busy machine
// stalls an honest peer or the server itself for a second or two at times.
http::server::server_limits ScaledLimits() {
    http::server::server_limits limits;
    limits.max_connections = 12;
    limits.max_connections_per_peer = 4;
    limits.max_waiting_connections = 8;
    limits.max_refusing_connections = 8;
    limits.min_body_rate = kLeastRate;
    limits.body_grace = std::chrono::milliseconds(1'000);
    limits.crowded_body_grace = std::chrono::milliseconds(300);
    limits.header_deadline = std::chrono::milliseconds(2'500);
    limits.idle_deadline = std::chrono::milliseconds(5'000);
    limits.write_deadline = std::chrono::milliseconds(5'000);
    limits.wait_deadline = std::chrono::milliseconds(5'000);
    limits.max_held_body_bytes = std::size_t{24} * 1024 * 1024;
    return limits;
}

// A document's bytes as the phone sends them: a SQLite file's header first.
std::string Document(std::size_t size) {
    std::string bytes = std::string("SQLite format 3\0", 16);
    bytes.resize(size, 'd');
    for (std::size_t i = 16; i < size; i += 997) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

std::string PostHead(const std::string& target, std::size_t length) {
    return "POST " + target + " HTTP/1.0\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// A socket connected to the server (listening on every IPv6 address) from
// the local address: IPv4 ones to 127.0.0.1, IPv6 ones to ::1, link-local
// ones ("fe80::…%lo") to fe80::1 on their interface. IPv6 sources need not
// be configured: the namespace routes their networks to the loopback
// interface. Non-blocking sockets may still be connecting. -1 on failure.
int Dial(const std::string& from, std::uint16_t port, bool nonblocking = false,
         int receiveBuffer = 0, int sendBuffer = 0) {
    sockaddr_storage source{};
    sockaddr_storage target{};
    socklen_t length = 0;
    const std::size_t percent = from.find('%');
    const std::string address = from.substr(0, percent);
    auto* source6 = reinterpret_cast<sockaddr_in6*>(&source);
    if (::inet_pton(AF_INET6, address.c_str(), &source6->sin6_addr) == 1) {
        source6->sin6_family = AF_INET6;
        auto* target6 = reinterpret_cast<sockaddr_in6*>(&target);
        target6->sin6_family = AF_INET6;
        target6->sin6_port = htons(port);
        target6->sin6_addr = in6addr_loopback;
        if (percent != std::string::npos) {
            source6->sin6_scope_id = ::if_nametoindex(from.substr(percent + 1).c_str());
            target6->sin6_scope_id = source6->sin6_scope_id;
            ::inet_pton(AF_INET6, "fe80::1", &target6->sin6_addr);
        }
        length = sizeof(sockaddr_in6);
    } else {
        auto* source4 = reinterpret_cast<sockaddr_in*>(&source);
        source4->sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &source4->sin_addr);
        auto* target4 = reinterpret_cast<sockaddr_in*>(&target);
        target4->sin_family = AF_INET;
        target4->sin_port = htons(port);
        target4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(source.ss_family,
                            SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    const int on = 1;
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    if (sendBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    }
    if (source.ss_family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), length) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&target), length) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Peers that attack the server from a thread of their own, each one
// connection at a time, coming back at once whenever their connection ends:
// cut off, turned away or answered.
class Attack {
public:
    struct Peer {
        // The addresses it comes from, in turn: one, or another each time
        // it comes back.
        std::vector<std::string> from;
        // An upload of a body of this size at this rate, or a reader of
        // /open/8 that takes a byte a tenth of a second.
        bool reader = false;
        std::size_t body = 0;
        std::size_t rate = 0;
    };

    Attack(std::uint16_t port, std::vector<Peer> peers)
        : mPort(port)
        , mPeers(std::move(peers))
        , mThread([this] { Run(); }) {}
    ~Attack() {
        mStop = true;
        mThread.join();
    }
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    // Waits until every peer's first connection has ended or been under way
    // for the time given (the attack holds what it can hold by then); false
    // after two minutes.
    bool Settled(std::chrono::milliseconds lasting) {
        mLasting = lasting;
        for (int i = 0; i < 2'400; ++i) {
            if (mSettled >= mPeers.size()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::size_t Connections() const { return mConnections; }

private:
    struct State {
        int fd = -1;
        std::size_t turn = 0;
        clock::time_point began;
        std::size_t sent = 0;
        std::size_t taken = 0;
        clock::time_point nextRead;
        std::string request;
        bool counted = false;
    };

    void Open(const Peer& peer, State& state, clock::time_point now) {
        // A reader's receive buffer is as small as the system allows; an
        // uploader's send buffer holds what a phone's would, not the
        // megabytes the system grants a fast local peer.
        state.fd = Dial(peer.from[state.turn++ % peer.from.size()], mPort, true,
                        peer.reader ? 1 : 0, peer.reader ? 0 : 64 * 1024);
        state.began = now;
        state.sent = 0;
        state.taken = 0;
        state.nextRead = now;
        state.request = peer.reader ? std::string("GET /open/8 HTTP/1.0\r\n\r\n")
                                    : PostHead("/attack", peer.body);
        if (state.fd >= 0) {
            ++mConnections;
        }
    }
    void Close(State& state) {
        ::close(state.fd);
        state.fd = -1;
        if (!state.counted) {
            state.counted = true;
            ++mSettled;
        }
    }

    void Run() {
        std::vector<State> states(mPeers.size());
        const std::string body(1 << 20, 'x');
        char block[65536];
        while (!mStop) {
            const auto now = clock::now();
            for (std::size_t i = 0; i < mPeers.size(); ++i) {
                const Peer& peer = mPeers[i];
                State& state = states[i];
                if (state.fd < 0) {
                    Open(peer, state, now);
                    continue;
                }
                if (!state.counted && now - state.began >= mLasting.load()) {
                    state.counted = true;
                    ++mSettled;
                }
                // The request's head, then the body at the peer's rate.
                const std::chrono::duration<double> age = now - state.began;
                const std::size_t due =
                    peer.reader ? state.request.size()
                                : std::min(state.request.size() + peer.body,
                                           state.request.size() +
                                               static_cast<std::size_t>(
                                                   age.count() * static_cast<double>(peer.rate)));
                while (state.sent < due) {
                    const bool head = state.sent < state.request.size();
                    const char* from = head ? state.request.data() + state.sent
                                            : body.data() + (state.sent - state.request.size()) %
                                                                (body.size() - 65536);
                    const std::size_t count = std::min<std::size_t>(
                        due - state.sent, head ? state.request.size() - state.sent : 65536);
                    const ssize_t sent = ::send(state.fd, from, count, MSG_NOSIGNAL);
                    if (sent <= 0) {
                        break;
                    }
                    state.sent += static_cast<std::size_t>(sent);
                }
                // An uploader reads the answer as it comes; a reader takes
                // a byte a tenth of a second. The end of either comes back.
                if (peer.reader && now < state.nextRead) {
                    continue;
                }
                const ssize_t got =
                    ::recv(state.fd, block, peer.reader ? 1 : sizeof block, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != ENOTCONN)) {
                    Close(state);
                    Open(peer, state, now);
                    continue;
                }
                if (got > 0) {
                    state.taken += static_cast<std::size_t>(got);
                    state.nextRead = now + std::chrono::milliseconds(100);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (State& state : states) {
            ::close(state.fd);
        }
    }

    std::uint16_t mPort;
    std::vector<Peer> mPeers;
    std::atomic<bool> mStop = false;
    std::atomic<std::size_t> mSettled = 0;
    std::atomic<std::size_t> mConnections = 0;
    std::atomic<clock::duration> mLasting{std::chrono::hours(1)};
    std::thread mThread;
};

// The process's resident memory, in bytes.
std::size_t ResidentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The most the process held from the heap, and its most resident memory,
// while it lived, looked at every tenth of a second: the server's memory,
// and the little the test's peers hold beside it.
class MostAllocated {
public:
    MostAllocated()
        : mThread([this] {
            while (!mStop) {
                mMost = std::max(mMost.load(), AllocatedBytes());
                mMostResident = std::max(mMostResident.load(), ResidentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }) {}
    ~MostAllocated() {
        mStop = true;
        mThread.join();
    }
    MostAllocated(const MostAllocated&) = delete;
    MostAllocated& operator=(const MostAllocated&) = delete;
    std::size_t Most() const { return mMost; }
    std::size_t MostResident() const { return mMostResident; }

private:
    std::atomic<bool> mStop = false;
    std::atomic<std::size_t> mMost = 0;
    std::atomic<std::size_t> mMostResident = 0;
    std::thread mThread;
};

// What became of one honest try: finished, or how it ended; how long it
// took; and whether the machine held the peer itself back (a wait of a few
// milliseconds that took half a second or more), so that the server, which
// judges a peer by the pace it keeps, may have seen it fall behind through
// no fault of the server's.
struct Outcome {
    bool finished = false;
    std::string how;
    double seconds = 0;
    bool heldBack = false;
};

// Notes how late the peer's short waits came back.
class Lateness {
public:
    void Waited(clock::time_point before, std::chrono::milliseconds asked) {
        if (clock::now() - before - asked >= std::chrono::milliseconds(500)) {
            mHeldBack = true;
        }
    }
    bool HeldBack() const { return mHeldBack; }

private:
    bool mHeldBack = false;
};

// Waits (at most a minute, a watch that names a hang) for the socket to be
// ready for the events; false when it never was.
bool Ready(int fd, short events, int milliseconds = 60'000) {
    pollfd ready{fd, events, 0};
    return ::poll(&ready, 1, milliseconds) == 1;
}

// Everything the server sends until it closes; "<no end>" after a minute.
std::string Rest(int fd) {
    std::string text;
    char block[65536];
    for (;;) {
        if (!Ready(fd, POLLIN)) {
            return text + "<no end>";
        }
        const ssize_t count = ::recv(fd, block, sizeof block, 0);
        if (count <= 0) {
            return text;
        }
        text.append(block, static_cast<std::size_t>(count));
    }
}

std::string FirstLine(const std::string& reply) {
    return reply.empty() ? std::string("closed without an answer")
                         : reply.substr(0, reply.find("\r\n"));
}

double SecondsSince(clock::time_point began) {
    return std::chrono::duration<double>(clock::now() - began).count();
}

// Posts the body to the target at the rate (bytes a second), as a phone on
// a slow link does; finished when the answer has the status.
Outcome Upload(const std::string& from, std::uint16_t port, const std::string& target,
               const std::string& body, std::size_t rate, const std::string& status) {
    const auto began = clock::now();
    const int fd = Dial(from, port);
    if (fd < 0) {
        return {false, "could not connect"};
    }
    const std::string head = PostHead(target, body.size());
    const std::string request = head + body;
    Lateness lateness;
    std::size_t sent = 0;
    std::string reply;
    while (sent < request.size()) {
        const std::chrono::duration<double> age = clock::now() - began;
        const std::size_t due = std::min(
            request.size(),
            head.size() + static_cast<std::size_t>(age.count() * static_cast<double>(rate)));
        pollfd ready{fd, static_cast<short>(POLLIN | (due > sent ? POLLOUT : 0)), 0};
        const auto before = clock::now();
        if (::poll(&ready, 1, 10) < 0) {
            break;
        }
        if (ready.revents == 0) {
            lateness.Waited(before, std::chrono::milliseconds(10));
        }
        if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            // The server answered or closed before the body was whole.
            break;
        }
        if ((ready.revents & POLLOUT) != 0) {
            const ssize_t count =
                ::send(fd, request.data() + sent, std::min<std::size_t>(due - sent, 65536),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && errno != EAGAIN) {
                break;
            }
            sent += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        if (clock::now() - began > std::chrono::minutes(2)) {
            ::close(fd);
            return {false, "no end after two minutes", SecondsSince(began), lateness.HeldBack()};
        }
    }
    reply = Rest(fd);
    ::close(fd);
    if (sent == request.size() && reply.rfind("HTTP/1.0 " + status, 0) == 0) {
        return {true, "", SecondsSince(began), lateness.HeldBack()};
    }
    return {false,
            FirstLine(reply) + " after " + std::to_string(sent - std::min(sent, head.size())) +
                " of " + std::to_string(body.size()) + " body bytes",
            SecondsSince(began), lateness.HeldBack()};
}

// Fetches the target and reads the reply at the rate; finished when it is
// the whole expected reply.
Outcome Download(const std::string& from, std::uint16_t port, const std::string& target,
                 const std::string& expected, std::size_t rate) {
    const auto began = clock::now();
    const int fd = Dial(from, port);
    if (fd < 0) {
        return {false, "could not connect"};
    }
    const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    Lateness lateness;
    std::string reply;
    std::vector<char> block(65536);
    for (;;) {
        const std::chrono::duration<double> age = clock::now() - began;
        const auto allowed = static_cast<std::size_t>(age.count() * static_cast<double>(rate));
        if (allowed <= reply.size()) {
            const auto before = clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lateness.Waited(before, std::chrono::milliseconds(10));
            continue;
        }
        if (!Ready(fd, POLLIN)) {
            reply += "<no end>";
            break;
        }
        const ssize_t count =
            ::recv(fd, block.data(), std::min(block.size(), allowed - reply.size()), 0);
        if (count <= 0) {
            break;
        }
        reply.append(block.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    if (reply == expected) {
        return {true, "", SecondsSince(began), lateness.HeldBack()};
    }
    return {false,
            FirstLine(reply) + " after " + std::to_string(reply.size()) + " of " +
                std::to_string(expected.size()) + " reply bytes",
            SecondsSince(began), lateness.HeldBack()};
}

// A GET of the list of documents, then a document posted whole (unless
// postSize is 0): the seconds each took to be answered.
Outcome SmallRequests(const std::string& from, std::uint16_t port, std::size_t postSize,
                      std::string* times = nullptr) {
    const auto began = clock::now();
    const int fd = Dial(from, port);
    if (fd < 0) {
        return {false, "could not connect"};
    }
    const double connectSeconds = SecondsSince(began);
    const std::string get = "GET /open/ HTTP/1.0\r\n\r\n";
    ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
    const std::string listing = Rest(fd);
    ::close(fd);
    const double getSeconds = SecondsSince(began);
    if (listing.rfind("HTTP/1.0 200 OK\r\n", 0) != 0) {
        return {false, "GET /open/: " + FirstLine(listing), getSeconds};
    }
    if (postSize == 0) {
        return {true, "", getSeconds};
    }
    Outcome post =
        Upload(from, port, "/backups/", Document(postSize), 64 * 1024 * 1024, "201 Created");
    if (times != nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "GET %.2f s (connected in %.2f s), POST %.2f s",
                      getSeconds, connectSeconds, post.seconds);
        *times += (times->empty() ? "" : "; ") + std::string(text);
    }
    post.seconds += getSeconds;
    if (!post.finished) {
        post.how = "POST: " + post.how;
    }
    return post;
}

struct Honest {
    const char* name;
    // The try's address; the transfer from it.
    std::function<std::string(int)> from;
    std::function<Outcome(const std::string&, std::uint16_t)> run;
};

struct AttackCase {
    const char* name;
    std::vector<Attack::Peer> peers;
    // The honest peers come over IPv6, from a network of their own.
    bool honestOverIPv6 = false;
};

class PeerFairness : public ServerFixture {
protected:
    // Makes every address of fd00::/48 and of fe80::/64 on the loopback
    // interface this machine's.
    void RouteTestNetworks() {
        ASSERT_EQ(RunProgram({"ip", "link", "set", "lo", "up"}), 0);
        ASSERT_EQ(RunProgram({"ip", "-6", "route", "add", "local", "fd00::/48", "dev", "lo",
                              "table", "local"}),
                  0);
        ASSERT_EQ(RunProgram({"ip", "-6", "addr", "add", "fe80::1/64", "dev", "lo", "nodad"}), 0);
        ASSERT_EQ(RunProgram({"ip", "-6", "route", "add", "local", "fe80::/64", "dev", "lo",
                              "table", "local"}),
                  0);
    }

    // Runs each honest transfer the given number of times under each
    // attack, each attack against a server of its own with the limits, and
    // prints the table. A try passes when its transfer finishes. One that
    // does not is judged by what the server's log says of its address; it
    // is tried again from another address, at most three times, when the
    // machine held the peer itself back, so that a busy machine or a slow
    // build is not taken for the server's fault. With mostHeapGrowth, the
    // heap never grows by more under an attack than that.
    void RunTable(const http::server::server_limits& limits, const std::vector<Honest>& honest,
                  const std::vector<AttackCase>& attacks, int tries,
                  std::size_t mostHeapGrowth = 0) {
        std::string table;
        std::string memoryLines;
        // MERROW_FAIRNESS_ATTACK runs only the attacks whose names hold it.
        const char* only = std::getenv("MERROW_FAIRNESS_ATTACK");
        // MERROW_FAIRNESS_HONEST, only the honest transfers whose names hold
        // it.
        const char* onlyHonest = std::getenv("MERROW_FAIRNESS_HONEST");
        for (const AttackCase& attackCase : attacks) {
            if (only != nullptr && std::strstr(attackCase.name, only) == nullptr) {
                continue;
            }
            SCOPED_TRACE(attackCase.name);
            StartServer(limits, "::");
            const std::size_t heapBefore = AllocatedBytes();
            MostAllocated memory;
            {
                LogLines log;
                Attack attack(Port(), attackCase.peers);
                ASSERT_TRUE(attack.Settled(std::chrono::milliseconds(600)));
                for (const Honest& row : honest) {
                    if (onlyHonest != nullptr && std::strstr(row.name, onlyHonest) == nullptr) {
                        continue;
                    }
                    SCOPED_TRACE(row.name);
                    int finished = 0;
                    int voided = 0;
                    std::vector<double> seconds;
                    std::string failures;
                    for (int i = 0; i < tries; ++i) {
                        for (int attempt = 0; attempt < 4; ++attempt) {
                            const int index =
                                (attackCase.honestOverIPv6 ? 100 : 0) + i + attempt * tries;
                            const std::string from = row.from(index);
                            const Outcome outcome = row.run(from, Port());
                            if (outcome.finished) {
                                ++finished;
                                seconds.push_back(outcome.seconds);
                                break;
                            }
                            const std::string said = LinesOf(log.Text(), from);
                            if (outcome.heldBack && attempt < 3) {
                                ++voided;
                                continue;
                            }
                            failures += "\n  from " + from + ": " + outcome.how +
                                        (outcome.heldBack ? " (the peer was held back)" : "") +
                                        said;
                            break;
                        }
                    }
                    EXPECT_EQ(finished, tries) << failures;
                    std::sort(seconds.begin(), seconds.end());
                    char line[320];
                    std::snprintf(line, sizeof line,
                                  "%-50s | %-50s | %5d | %8d | %3d | %5d | %7.2f | %7.2f\n",
                                  attackCase.name, row.name, tries, finished, tries - finished,
                                  voided, seconds.empty() ? 0.0 : seconds.front(),
                                  seconds.empty() ? 0.0 : seconds.back());
                    table += line;
                }
            }
            // The storage of bodies, and that kept for later ones, never
            // held more than all bodies may hold.
            EXPECT_LE(mServer->most_body_bytes(), limits.max_held_body_bytes);
            // The heap holds the test's own peers and its copy of the log
            // besides the server.
            if (mostHeapGrowth != 0) {
                EXPECT_LE(memory.Most(), heapBefore + mostHeapGrowth);
            }
            char heap[240];
            std::snprintf(heap, sizeof heap,
                          "%-50s | bodies' storage at most %.1f MB; the process's heap at most "
                          "%.1f MB (%.1f MB at the start), resident at most %.1f MB\n",
                          attackCase.name,
                          static_cast<double>(mServer->most_body_bytes()) / (1024 * 1024),
                          static_cast<double>(memory.Most()) / (1024 * 1024),
                          static_cast<double>(heapBefore) / (1024 * 1024),
                          static_cast<double>(memory.MostResident()) / (1024 * 1024));
            memoryLines += heap;
            StopServer();
        }
        std::printf("%-50s | %-50s | tries | finished | cut | again | fastest | longest\n%s%s",
                    "attack", "honest transfer", table.c_str(), memoryLines.c_str());
    }

    // What the server's log says of the address.
    static std::string LinesOf(const std::string& log, const std::string& from) {
        std::string said;
        std::istringstream lines(log);
        const std::string address = from.substr(0, from.find('%'));
        for (std::string line; std::getline(lines, line);) {
            // IPv4 peers as the server on IPv6 meets them.
            if (line.find(" from " + address + " ") != std::string::npos ||
                line.find(" from " + address + "%") != std::string::npos ||
                line.find(" from ::ffff:" + address + " ") != std::string::npos) {
                said += "\n    " + line;
            }
        }
        return said;
    }
};

// Whether the loopback interface is the only one, as in a network namespace
// just made: only there may the test change the routes.
bool OnlyLoopback() {
    struct if_nameindex* names = ::if_nameindex();
    if (names == nullptr) {
        return false;
    }
    bool only = true;
    for (const struct if_nameindex* name = names; name->if_index != 0; ++name) {
        only = only && std::strcmp(name->if_name, "lo") == 0;
    }
    ::if_freenameindex(names);
    return only;
}

// How many times each honest transfer is tried under each attack.
int Tries() {
    const char* text = std::getenv("MERROW_FAIRNESS_TRIES");
    const int tries = text == nullptr ? 0 : std::atoi(text);
    return tries > 0 ? tries : 2;
}

// The rows of many uploaders at the program's own limits and sizes rather
// than scaled ones: minutes a row, for the figures a person asks for.
bool FullSize() {
    const char* text = std::getenv("MERROW_FAIRNESS_FULL_SIZE");
    return text != nullptr && std::strcmp(text, "1") == 0;
}

} // namespace

// Run by the next test inside a network namespace of its own.
TEST_F(PeerFairness, DISABLED_HonestTransfersFinishUnderEachAttack) {
    if (!OnlyLoopback()) {
        GTEST_SKIP() << "runs only in a network namespace of its own (see the next test)";
    }
    RouteTestNetworks();

    const std::string upload = Document(5 * 1024 * 1024);
    const std::string download = Document(20 * 1024 * 1024);
    mDelegate->documents[7] = {"Large", download};
    mDelegate->documents[8] = {"Read slowly", Document(4 * 1024 * 1024)};
    const std::string downloadReply = ServerFixture::FileReply(download);

    // The steady transfers keep 32 times the least rate and more: a phone on
    // a slow link beside peers that keep just above it.
    const std::vector<Honest> honest = {
        {"steady upload, 5 MB at 1 MB/s", [](int i) { return "127.0.2." + std::to_string(1 + i); },
         [&](const std::string& from, std::uint16_t port) {
             return Upload(from, port, "/backups/", upload, 1024 * 1024, "201 Created");
         }},
        {"steady download, 20 MB read at 4 MB/s",
         [](int i) { return "127.0.2." + std::to_string(51 + i); },
         [&](const std::string& from, std::uint16_t port) {
             return Download(from, port, "/open/7", downloadReply, 4 * 1024 * 1024);
         }},
        {"small requests: GET /open/, POST of 64 KB",
         [](int i) { return "127.0.2." + std::to_string(101 + i); },
         [](const std::string& from, std::uint16_t port) {
             return SmallRequests(from, port, 64 * 1024);
         }},
        {"peer in the crowded /64: GET, POST of 1 MB",
         [](int i) { return "fd00::1:" + std::to_string(1 + i); },
         [](const std::string& from, std::uint16_t port) {
             return SmallRequests(from, port, 1024 * 1024);
         }},
        {"link-local peer: GET, POST of 1 MB",
         [](int i) { return "fe80::1:" + std::to_string(1 + i) + "%lo"; },
         [](const std::string& from, std::uint16_t port) {
             return SmallRequests(from, port, 1024 * 1024);
         }},
    };

    // Uploads at 1.5 times the least rate of small bodies, so that each
    // has less to go than an honest transfer, or of large ones that last
    // until they are cut off; readers far below the least rate; and 4
    // uploads (every place one address may hold) just above it from each of
    // two networks that honest peers share.
    std::vector<Attack::Peer> manyAddresses;
    std::vector<Attack::Peer> longUploads;
    for (int i = 0; i < 24; ++i) {
        manyAddresses.push_back(
            {{"127.0.1." + std::to_string(1 + i)}, false, 64 * 1024, kLeastRate * 3 / 2});
        longUploads.push_back(
            {{"127.0.4." + std::to_string(1 + i)}, false, 1024 * 1024, kLeastRate * 3 / 2});
    }
    std::vector<Attack::Peer> slowReaders;
    for (int i = 0; i < 20; ++i) {
        slowReaders.push_back({{"127.0.3." + std::to_string(1 + i)}, true, 0, 0});
    }
    std::vector<Attack::Peer> crowded;
    for (int i = 0; i < 4; ++i) {
        crowded.push_back(
            {{"fd00::" + std::to_string(1 + i)}, false, 1024 * 1024, kLeastRate * 6 / 5});
        crowded.push_back(
            {{"fe80::" + std::to_string(2 + i) + "%lo"}, false, 1024 * 1024, kLeastRate * 6 / 5});
    }
    RunTable(ScaledLimits(), honest,
             {
                 {"24 addresses uploading, back when cut", manyAddresses},
                 {"24 addresses, long uploads, back when cut", longUploads},
                 {"20 slow readers, back when cut", slowReaders},
                 {"crowded /64 and link-local network", crowded},
             },
             Tries());
}

// Many uploaders in every place but one: each uploading a body as large as
// the server takes at about the rate of a phone on a slow link, coming back
// whenever it is cut off or turned away, from the same address or from a
// new one each time, over IPv4 or from the /64s of one home /56; or bodies
// smaller than what the phone's uploads have left; or endless bodies at
// exactly the least rate. Beside them, a phone's uploads of 5, 2.5 and 25
// shares (a share being what each place would have of 512 MB held in
// memory) at the uploaders' rate and at ten times it, a download, its small
// requests, and three syncs in a row from one address. Then a thousand
// addresses with two uploads each, beside the phone's GET and POST of 1 MB.
// The bodies go to files: every honest transfer finishes, and the heap
// grows by little more than what the test's own peers hold. At the
// program's own limits with MERROW_FAIRNESS_FULL_SIZE=1: 256 places, 255
// uploaders at 80 to 120 KB/s, uploads of 10 MB at 100 KB/s, 5 and 50 MB
// at 1 MB/s; otherwise scaled down to a twelfth of the places and the least
// rate's multiple of them.
TEST_F(PeerFairness, DISABLED_HonestTransfersFinishBesideUploadersFillingTheBodies) {
    if (!OnlyLoopback()) {
        GTEST_SKIP() << "runs only in a network namespace of its own (see the last test)";
    }
    RouteTestNetworks();

    const bool full = FullSize();
    http::server::server_limits limits = full ? http::server::server_limits{} : ScaledLimits();
    // The bodies may take what the disk has room for, as the program's do.
    limits.max_held_body_bytes = http::server::server_limits{}.max_held_body_bytes;
    const std::size_t kRate = full ? 100 * 1024 : 8 * kLeastRate;
    const std::size_t places = limits.max_connections;
    // A place's share of 512 MB, or what a peer at the phone's rate brings
    // in a second.
    const std::size_t share = full ? std::size_t{512} * 1024 * 1024 / places : kRate;
    // Every place but one, as many uploaders as there are places but the
    // phone's.
    const std::size_t attackers = places - 1;
    const std::size_t addresses = full ? 1'000 : 100;

    const std::string longUpload = Document(5 * share);
    const std::string shortUpload = Document(5 * share / 2);
    const std::string largeUpload = Document(25 * share);
    const std::string download = Document(full ? 20 * 1024 * 1024 : 4 * 1024 * 1024);
    mDelegate->documents[7] = {"Large", download};
    const std::string downloadReply = ServerFixture::FileReply(download);
    const std::size_t postSize = full ? 1024 * 1024 : 64 * 1024;

    // IPv4 peers, or peers of a network of their own, fd00:0:0:7::/64.
    const auto honestFrom = [](int base) {
        return [base](int i) {
            return i >= 100 ? "fd00:0:0:7::" + std::to_string(base + i)
                            : "127.0.2." + std::to_string(base + i);
        };
    };
    std::string smallTimes;
    std::string syncTimes;
    const std::vector<Honest> honest = {
        {"long upload, 5 shares at the uploaders' rate", honestFrom(1),
         [&](const std::string& from, std::uint16_t port) {
             return Upload(from, port, "/backups/", longUpload, kRate, "201 Created");
         }},
        {"short upload, 2.5 shares at 10 times the rate", honestFrom(21),
         [&](const std::string& from, std::uint16_t port) {
             return Upload(from, port, "/backups/", shortUpload, 10 * kRate, "201 Created");
         }},
        {"large upload, 25 shares at 10 times the rate", honestFrom(41),
         [&](const std::string& from, std::uint16_t port) {
             return Upload(from, port, "/backups/", largeUpload, 10 * kRate, "201 Created");
         }},
        {"download read at 4 MB/s", honestFrom(61),
         [&](const std::string& from, std::uint16_t port) {
             return Download(from, port, "/open/7", downloadReply, 4 * 1024 * 1024);
         }},
        {"small requests: GET /open/, POST", honestFrom(81),
         [&](const std::string& from, std::uint16_t port) {
             return SmallRequests(from, port, postSize, &smallTimes);
         }},
        // The same address each time: one sync that ends, or is cut short,
        // costs the next nothing.
        {"three syncs in a row: GET, 2.5 shares at 10 times", honestFrom(101),
         [&](const std::string& from, std::uint16_t port) {
             Outcome all{true, "", 0, false};
             syncTimes.clear();
             for (int sync = 0; sync < 3 && all.finished; ++sync) {
                 Outcome listed = SmallRequests(from, port, 0);
                 Outcome sent = listed.finished ? Upload(from, port, "/backups/", shortUpload,
                                                         10 * kRate, "201 Created")
                                                : listed;
                 char times[64];
                 std::snprintf(times, sizeof times, "%sGET %.2f s, POST %.2f s",
                               sync == 0 ? "" : "; ", listed.seconds,
                               listed.finished ? sent.seconds : 0.0);
                 syncTimes += times;
                 all.finished = sent.finished;
                 all.seconds += listed.seconds + (listed.finished ? sent.seconds : 0);
                 all.heldBack = all.heldBack || listed.heldBack || sent.heldBack;
                 if (!sent.finished) {
                     all.how = "sync " + std::to_string(sync + 1) + ": " + sent.how;
                 }
             }
             return all;
         }},
    };

    // Rates of 0.8 to 1.2 times the phone's, in turn.
    const auto rate = [&](std::size_t i) { return kRate * (8 + i % 5) / 10; };
    // As large a body as the server takes.
    const std::size_t endless = limits.max_body;
    // Less than the honest uploads have left for most of their way.
    const std::size_t fewer = 2 * share;
    std::vector<Attack::Peer> fixed;
    std::vector<Attack::Peer> fresh;
    std::vector<Attack::Peer> networks;
    std::vector<Attack::Peer> smaller;
    std::vector<Attack::Peer> leastRate;
    for (std::size_t i = 0; i < attackers; ++i) {
        fixed.push_back({{"127.0.8." + std::to_string(1 + i)}, false, endless, rate(i)});
        smaller.push_back({{"127.0.9." + std::to_string(1 + i)}, false, fewer, rate(i)});
        Attack::Peer renewed{{}, false, endless, rate(i)};
        Attack::Peer network{{}, false, endless, rate(i)};
        Attack::Peer least{{}, false, endless, limits.min_body_rate};
        for (std::size_t k = 0; k < 250; ++k) {
            renewed.from.push_back("127.9." + std::to_string(i) + "." + std::to_string(1 + k));
            least.from.push_back("127.11." + std::to_string(i) + "." + std::to_string(1 + k));
            // Its own /64 of fd00:0:0:5600::/56, another host each time.
            char address[64];
            std::snprintf(address, sizeof address, "fd00:0:0:56%02zx::%zx", i % 256, 1 + k);
            network.from.push_back(address);
        }
        fresh.push_back(renewed);
        networks.push_back(network);
        leastRate.push_back(least);
    }
    std::vector<Attack::Peer> thousand;
    for (std::size_t a = 0; a < addresses; ++a) {
        const std::string from =
            "127.10." + std::to_string(a / 250) + "." + std::to_string(1 + a % 250);
        for (int twice = 0; twice < 2; ++twice) {
            thousand.push_back({{from}, false, endless, rate(a)});
        }
    }
    const std::string thousandName = std::to_string(addresses) + " addresses x 2 uploads";
    // What the test's own peers hold at once (a request or a reply whole,
    // the server's log, the attack's block), and a read's worth and a
    // memory body for each place and each waiting connection.
    const std::size_t heapGrowth =
        2 * largeUpload.size() + 2 * downloadReply.size() + (64 << 20) +
        (places + limits.max_waiting_connections) * (limits.max_memory_body + 64 * 1024);
    RunTable(limits, honest,
             {
                 {"uploaders filling the bodies, same address", fixed},
                 {"uploaders filling the bodies, new addresses", fresh},
                 {"uploaders filling the bodies, /64s of a /56", networks, true},
                 {"uploaders of less than the phone has left", smaller},
                 {"uploaders at exactly the least rate, new addresses", leastRate},
                 {thousandName.c_str(), thousand},
             },
             Tries(), heapGrowth);
    std::printf("small requests, each try: %s\nthe last three syncs: %s\n", smallTimes.c_str(),
                syncTimes.c_str());
}

TEST(PeerFairnessTable, HonestTransfersFinishUnderEachAttack) {
    if (!CanMakeNetworkNamespace()) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -rn or ip is missing, "
                        "or user namespaces are barred)";
    }
    EXPECT_EQ(
        RunTestInNetworkNamespace("PeerFairness.DISABLED_HonestTransfersFinishUnderEachAttack"), 0);
}

TEST(PeerFairnessTable, HonestTransfersFinishBesideUploadersFillingTheBodies) {
    if (!CanMakeNetworkNamespace()) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -rn or ip is missing, "
                        "or user namespaces are barred)";
    }
    EXPECT_EQ(RunTestInNetworkNamespace(
                  "PeerFairness.DISABLED_HonestTransfersFinishBesideUploadersFillingTheBodies"),
              0);
}
