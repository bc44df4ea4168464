// The server's life and its bounds: binding, stopping with connections
// half-read, and many peers at once beside slow and stuck ones.
#include "planner/network/ServerFixture.h"
#include "planner/support/AlertHooks.h"

#include "Platform/DebuggingHooks.h"
#include "network/buffer_pool.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>

namespace {

using TestSupport::CapturedAlerts;

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

using ServerLife = ServerFixture;

// The answer to a connection that finds no place, neither to be served nor
// to wait in.
const std::string kTryAgain =
    "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 19\r\nContent-Type: text/plain; "
    "charset=UTF-8\r\nRetry-After: 1\r\n\r\nService Unavailable";

} // namespace

TEST_F(ServerLife, APortInUseThrowsAndNothingIsLeftListening) {
    StartServer();
    const std::string port = std::to_string(Port());
    EXPECT_THROW(http::server::server("127.0.0.1", port, mDelegate), boost::system::system_error);
    EXPECT_THROW(http::server::server("not-an-address", "0", mDelegate),
                 boost::system::system_error);
}

TEST_F(ServerLife, PublishingWithoutADaemonIsHarmless) {
    StartServer();
    // Without avahi-daemon the registration fails and the error is kept;
    // with one it succeeds.
    const std::int32_t error = mServer->publisher().GetLastError();
    EXPECT_TRUE(error == 0 || error == -65537) << error;
}

TEST_F(ServerLife, StoppingClosesHalfReadConnectionsWithoutAReply) {
    StartServer();
    const int fd = Connect();
    SendAll(fd, "POST /open/ HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc");
    const int idle = Connect();
    StopServer();
    EXPECT_EQ(ReadAll(fd), "");
    EXPECT_EQ(ReadAll(idle), "");
    ::close(fd);
    ::close(idle);
    EXPECT_TRUE(mDelegate->received.empty());
}

// Stopping while peers keep connecting, some half-way through a request, is
// a normal stop: no alert, and no peer accepted after it is served.
TEST_F(ServerLife, StoppingWhilePeersKeepConnectingIsSilent) {
    CapturedAlerts alerts;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        StartServer();
        const std::uint16_t port = Port();
        std::atomic<bool> stopped = false;
        std::atomic<int> connected = 0;
        std::thread peers([&] {
            std::vector<int> open;
            while (!stopped) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                    ::close(fd);
                    continue;
                }
                ++connected;
                ::send(fd, "GET /open/ HTTP/1.0\r\n", 22, MSG_NOSIGNAL);
                open.push_back(fd);
            }
            for (int fd : open) {
                ::close(fd);
            }
        });
        while (connected < 1 + round % 5) {
            std::this_thread::yield();
        }
        StopServer();
        stopped = true;
        peers.join();
    }
    EXPECT_TRUE(alerts.Messages().empty()) << alerts.Messages().front();
}

TEST_F(ServerLife, ManyPeersAreServedBesideSlowAndStuckOnes) {
    const std::size_t before = OpenDescriptors();
    http::server::server_limits limits;
    limits.header_deadline = std::chrono::milliseconds(2000);
    limits.idle_deadline = std::chrono::milliseconds(1000);
    limits.write_deadline = std::chrono::milliseconds(1000);
    // All the peers here share the loopback address.
    limits.max_connections_per_peer = limits.max_connections;
    StartServer(limits);
    // A backup large enough that a peer who never reads blocks the write.
    std::filesystem::create_directories(Backups());
    Write("data/Merrow/Backups/big.mwsql", std::string(32 * 1024 * 1024, 'b'));

    const int stuck = Connect();
    SendAll(stuck, "GET /backups/big.mwsql HTTP/1.0\r\n\r\n");
    const int slow = Connect();
    std::thread trickle([&] {
        const std::string request = "GET /backups/ HTTP/1.0\r\n\r\n";
        for (char c : request) {
            if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
    });

    constexpr int kPeers = 200;
    std::vector<int> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(Connect());
        ASSERT_GE(peers.back(), 0);
    }
    for (int fd : peers) {
        SendAll(fd, "GET /open/ HTTP/1.0\r\n\r\n");
    }
    int answered = 0;
    for (int fd : peers) {
        answered += ReadAll(fd).rfind("HTTP/1.0 200 OK\r\n", 0) == 0 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(answered, kPeers);

    // The slow peer is cut off by its deadline without a reply; the stuck
    // one gets the start of the reply and then a closed connection.
    trickle.join();
    EXPECT_EQ(ReadAll(slow), "");
    const std::string partial = ReadAll(stuck);
    EXPECT_EQ(partial.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_LT(partial.size(), 32u * 1024 * 1024);
    ::close(slow);
    ::close(stuck);
    StopServer();
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(ServerLife, ConnectionsBeyondTheCapAreToldToComeAgainAndBodiesBeyondTheBudgetRefused) {
    http::server::server_limits limits;
    limits.max_connections = 2;
    limits.max_waiting_connections = 0;
    limits.max_held_body_bytes = 150;
    StartServer(limits);
    // A body longer than all bodies may hold together could never be read
    // whole: it is refused before any of it is read.
    EXPECT_EQ(Exchange("POST /open/ HTTP/1.0\r\nContent-Length: 151\r\n\r\n"),
              TextReply("400 Bad Request", "The request is too large."));
    // A SQLite file's header, and then 8 bytes.
    const std::string header = std::string("SQLite format 3\0", 16) + std::string(84, 'h');
    const int first = Connect();
    SendAll(first, "POST /open/ HTTP/1.0\r\nContent-Length: 108\r\n\r\n" + header + "abc");
    // The first and the second fill the two places; with no place to wait
    // in, the third is told to come again.
    const int second = Connect();
    const int third = Connect();
    EXPECT_EQ(ReadAll(third), kTryAgain);
    SendAll(first, "defgh");
    EXPECT_EQ(ReadAll(first), TextReply("200 OK", ""));
    ::close(first);
    ::close(second);
    ::close(third);
}

// A body larger than those held in memory is written to a file in the body
// folder as it comes, a file with no name there, and reaches the document
// whole. Where no such file can be made, the request is answered 503 in
// words and the connection closed, while a small body is still taken.
TEST_F(ServerLife, ALargeBodyGoesToAFileWithNoName) {
    const std::string header = std::string("SQLite format 3\0", 16) + std::string(84, 'h');
    const std::string large = header + std::string(300 * 1024, 'L');
    const std::string small = header + "small";
    const std::string head =
        "POST /open/ HTTP/1.0\r\nContent-Length: " + std::to_string(large.size()) + "\r\n\r\n";
    const std::filesystem::path folder = PathOf("bodies");
    std::filesystem::create_directories(folder);
    http::server::server_limits limits;
    limits.body_folder = folder;
    StartServer(limits);
    const int fd = Connect();
    SendAll(fd, head + large.substr(0, 200 * 1024));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    SendAll(fd, large.substr(200 * 1024));
    EXPECT_EQ(ReadAll(fd), TextReply("200 OK", ""));
    ::close(fd);
    EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{large});
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    StopServer();

    // A file where the folder should be.
    limits.body_folder = PathOf("not-a-folder");
    std::ofstream(limits.body_folder) << "x";
    mDelegate->received.clear();
    StartServer(limits);
    const std::string refused = Exchange(head);
    EXPECT_EQ(refused.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("Retry-After: 1\r\n"), std::string::npos) << refused;
    // Not a full disk: the words say what is wrong.
    EXPECT_NE(refused.find("its temporary folder cannot be written to"), std::string::npos)
        << refused;
    EXPECT_EQ(Exchange("POST /open/ HTTP/1.0\r\nContent-Length: " + std::to_string(small.size()) +
                       "\r\n\r\n" + small),
              TextReply("200 OK", ""));
    EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{small});
}

// With no body folder set, a large body goes to the user's temporary folder
// as it is when the body comes: one the server started under may be gone.
TEST_F(ServerLife, ALargeBodyGoesToTheTemporaryFolderOfItsTime) {
    const std::string body =
        std::string("SQLite format 3\0", 16) + std::string(84, 'h') + std::string(300 * 1024, 'L');
    const std::filesystem::path first = PathOf("first-tmp");
    const std::filesystem::path later = PathOf("later-tmp");
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(later);
    std::optional<ScopedEnvironment> temporary(std::in_place, "TMPDIR", first.c_str());
    StartServer(http::server::server_limits{});
    std::filesystem::remove_all(first);
    temporary.emplace("TMPDIR", later.c_str());
    EXPECT_EQ(Exchange("POST /open/ HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body),
              TextReply("200 OK", ""));
    EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{body});
    StopServer();
}

namespace {

// A socket connected to the server from the local address (any of
// 127.0.0.0/8 is this machine, and ::1), or -1. An IPv6 address connects
// to ::1, an IPv4 one to 127.0.0.1.
int ConnectFrom(const char* local, std::uint16_t port) {
    sockaddr_storage from{};
    sockaddr_storage to{};
    socklen_t length = 0;
    auto* from6 = reinterpret_cast<sockaddr_in6*>(&from);
    auto* from4 = reinterpret_cast<sockaddr_in*>(&from);
    if (::inet_pton(AF_INET6, local, &from6->sin6_addr) == 1) {
        from6->sin6_family = AF_INET6;
        auto* to6 = reinterpret_cast<sockaddr_in6*>(&to);
        to6->sin6_family = AF_INET6;
        to6->sin6_port = htons(port);
        to6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        ::inet_pton(AF_INET, local, &from4->sin_addr);
        from4->sin_family = AF_INET;
        auto* to4 = reinterpret_cast<sockaddr_in*>(&to);
        to4->sin_family = AF_INET;
        to4->sin_port = htons(port);
        to4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(from.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), length) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST_F(ServerLife, OnePeersIdleConnectionsDoNotShutOutOthers) {
    http::server::server_limits limits;
    limits.max_connections = 8;
    limits.max_connections_per_peer = 3;
    limits.max_waiting_connections = 1;
    StartServer(limits);
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(ConnectFrom("127.0.0.1", Port()));
        ASSERT_GE(idle.back(), 0);
    }
    // The same peer's next connection waits for a place; the one after
    // finds the waiting place taken and is told to come again, never reset.
    const int waiting = ConnectFrom("127.0.0.1", Port());
    SendAll(waiting, "GET /open/ HTTP/1.0\r\n\r\n");
    const int refused = ConnectFrom("127.0.0.1", Port());
    SendAll(refused, "GET /open/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadAll(refused), kTryAgain);
    ::close(refused);
    // Another peer is served meanwhile.
    const int other = ConnectFrom("127.0.0.2", Port());
    SendAll(other, "GET /open/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadAll(other).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    ::close(other);
    // A place given up goes to the waiting connection.
    ::close(idle.back());
    idle.pop_back();
    EXPECT_EQ(ReadAll(waiting).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    ::close(waiting);
    for (int fd : idle) {
        ::close(fd);
    }
}

// A server listening on every IPv6 address, as the program's does, meets
// IPv4 peers as IPv4-mapped addresses: each is counted as its IPv4 address,
// and an IPv6 peer (here on ::1) by its /64. With one place for each, an
// idle connection holds its address's place only.
TEST_F(ServerLife, AServerOnIPv6CountsEachPeerAddressApart) {
    http::server::server_limits limits;
    limits.max_connections_per_peer = 1;
    limits.wait_deadline = std::chrono::milliseconds(500);
    StartServer(limits, "::");
    const int idle6 = ConnectFrom("::1", Port());
    const int idle4 = ConnectFrom("127.0.0.2", Port());
    ASSERT_GE(idle6, 0);
    ASSERT_GE(idle4, 0);
    struct Case {
        const char* from;
        bool served;
    };
    const Case cases[] = {{"127.0.0.3", true}, {"::1", false}, {"127.0.0.2", false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.from);
        const int fd = ConnectFrom(row.from, Port());
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /open/ HTTP/1.0\r\n\r\n");
        const std::string reply = ReadAll(fd);
        if (row.served) {
            EXPECT_EQ(reply.substr(0, 17), "HTTP/1.0 200 OK\r\n");
        } else {
            EXPECT_EQ(reply, kTryAgain);
        }
        ::close(fd);
    }
    ::close(idle6);
    ::close(idle4);
}

// More connections from one address than it may have served at once (many
// devices behind one router, or one client opening many): every request is
// answered, the ones beyond the places once a place is free.
TEST_F(ServerLife, ConnectionsBeyondAPeersPlacesWaitAndAreServed) {
    http::server::server_limits limits;
    limits.max_connections_per_peer = 4;
    StartServer(limits);
    std::vector<int> peers;
    for (int i = 0; i < 40; ++i) {
        peers.push_back(Connect());
        ASSERT_GE(peers.back(), 0);
        SendAll(peers.back(), "GET /open/ HTTP/1.0\r\n\r\n");
    }
    int answered = 0;
    for (int fd : peers) {
        answered += ReadAll(fd).rfind("HTTP/1.0 200 OK\r\n", 0) == 0 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(answered, 40);
}

// A connection that waits too long for a place is told to come again.
TEST_F(ServerLife, AConnectionWaitingPastTheDeadlineIsToldToComeAgain) {
    http::server::server_limits limits;
    limits.max_connections_per_peer = 1;
    limits.wait_deadline = std::chrono::milliseconds(300);
    StartServer(limits);
    const int holding = Connect();
    SendAll(holding, "POST /open/ HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc");
    const int waiting = Connect();
    SendAll(waiting, "GET /open/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadAll(waiting), kTryAgain);
    ::close(waiting);
    ::close(holding);
}

// A flood of connections that never send a byte, well beyond every place
// to be served, to wait and to be refused in: a request behind them is
// answered, served or told to come again, never reset; each idle one is
// cut off at the header deadline or told to come again.
TEST_F(ServerLife, AFloodOfIdleConnectionsNeitherResetsNorShutsOutARequest) {
    http::server::server_limits limits;
    limits.max_connections = 4;
    limits.max_connections_per_peer = 4;
    limits.max_waiting_connections = 4;
    limits.max_refusing_connections = 4;
    limits.refusal_linger = std::chrono::milliseconds(100);
    limits.header_deadline = std::chrono::milliseconds(500);
    StartServer(limits);
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(Connect());
        ASSERT_GE(idle.back(), 0);
    }
    const int request = Connect();
    SendAll(request, "GET /open/ HTTP/1.0\r\n\r\n");
    const std::string reply = ReadAll(request);
    EXPECT_TRUE(reply.rfind("HTTP/1.0 200 OK\r\n", 0) == 0 || reply == kTryAgain) << reply;
    ::close(request);
    for (int fd : idle) {
        const std::string end = ReadAll(fd);
        EXPECT_TRUE(end.empty() || end == kTryAgain) << end;
        ::close(fd);
    }
}

// Peers that send their headers a byte at a time, each byte well within
// the time allowed between reads, hold every place this address may have
// and more wait behind them: they are cut off at the header deadline and a
// complete request from the same address is served.
TEST_F(ServerLife, PeersTricklingTheirHeadersAreCutOffAndARequestBesideThemServed) {
    http::server::server_limits limits;
    limits.max_connections_per_peer = 4;
    limits.header_deadline = std::chrono::milliseconds(1000);
    StartServer(limits);
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(Connect());
        ASSERT_GE(slow.back(), 0);
    }
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        const std::string head = "GET /open/ HTTP/1.0\r\nX-Slow: " + std::string(200, 's');
        std::vector<bool> cut(slow.size(), false);
        for (std::size_t at = 0; at < head.size() && !done; ++at) {
            for (std::size_t i = 0; i < slow.size(); ++i) {
                if (!cut[i] && ::send(slow[i], &head[at], 1, MSG_NOSIGNAL) != 1) {
                    cut[i] = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int request = Connect();
    SendAll(request, "GET /open/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadAll(request).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    ::close(request);
    for (int fd : slow) {
        EXPECT_EQ(ReadAll(fd), "");
    }
    done = true;
    trickle.join();
    for (int fd : slow) {
        ::close(fd);
    }
}

namespace {

// The headers of a POST of a new document announcing a body of the length.
std::string PostHead(std::size_t length) {
    return "POST /open/ HTTP/1.0\r\nHost: phone\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

// Sends the body a piece every tenth of a second until it is all sent, the
// server closes or done is set; false when the server closed first.
bool Pace(int fd, const std::string& body, std::size_t piece, const std::atomic<bool>& done) {
    for (std::size_t at = 0; at < body.size() && !done;) {
        const std::size_t count = std::min(piece, body.size() - at);
        if (::send(fd, body.data() + at, count, MSG_NOSIGNAL) != static_cast<ssize_t>(count)) {
            return false;
        }
        at += count;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A document's bytes as the phone sends them: a SQLite file's header first.
std::string Document(std::size_t size) {
    std::string bytes = std::string("SQLite format 3\0", 16) + std::string(84, 'h');
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes;
}

} // namespace

// A body that keeps coming above the least rate is read to its end however
// long it takes (here longer than the grace and the time allowed between
// reads together); one that stops coming, or trickles a few bytes a second,
// is cut off without a reply soon after, and its place serves a request
// that waited for it.
TEST_F(ServerLife, ASlowBodyThatKeepsComingIsReadToItsEndAndAStalledOneCutOff) {
    http::server::server_limits limits;
    limits.min_body_rate = 8 * 1024;
    limits.body_grace = std::chrono::milliseconds(500);
    limits.crowded_body_grace = std::chrono::milliseconds(250);
    limits.idle_deadline = std::chrono::milliseconds(2000);
    limits.max_connections = 3;
    StartServer(limits);

    struct Upload {
        const char* name;
        // Sent at once, then a piece every tenth of a second.
        std::size_t atOnce;
        std::size_t piece;
        std::string reply;
    };
    // 40 KiB/s for 2.5 s; the first 40 KiB, then nothing; 160 bytes/s.
    Upload uploads[] = {{"keeps coming", 0, 4 * 1024, TextReply("200 OK", "")},
                        {"stops coming", 40 * 1024, 0, ""},
                        {"trickles", 0, 16, ""}};
    const std::string body = Document(100 * 1024);
    std::atomic<bool> done = false;
    std::vector<std::thread> peers;
    std::vector<std::string> replies(std::size(uploads));
    for (std::size_t i = 0; i < std::size(uploads); ++i) {
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        SendAll(fd, PostHead(body.size()) + body.substr(0, uploads[i].atOnce));
        peers.emplace_back([&, i, fd] {
            std::thread reader([&, fd] { replies[i] = ReadAll(fd); });
            if (uploads[i].piece != 0) {
                Pace(fd, body.substr(uploads[i].atOnce), uploads[i].piece, done);
            }
            reader.join();
            ::close(fd);
        });
    }
    // Waits for a place, which the trickling or the stalled upload gives up.
    EXPECT_EQ(Get("/open/").substr(0, 17), "HTTP/1.0 200 OK\r\n");
    for (std::size_t i = 0; i < std::size(uploads); ++i) {
        peers[i].join();
        EXPECT_EQ(replies[i], uploads[i].reply) << uploads[i].name;
    }
    EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{body});
}

// More peers than there are places send their headers and then trickle
// their bodies, far below the least rate but each byte well within the time
// allowed between reads, and their announced bodies take every body byte
// the server may hold. A GET from the same address and a POST from another
// are answered while they trickle: the bodies behind the least rate give up
// their places and bytes to requests that wait, long before their own
// grace is over. Every trickler is cut off without a reply.
TEST_F(ServerLife, TricklingBodiesHoldBackNoOtherRequest) {
    constexpr std::size_t kAnnounced = 64 * 1024;
    http::server::server_limits limits;
    limits.max_connections = 4;
    limits.max_connections_per_peer = 4;
    limits.max_held_body_bytes = 4 * kAnnounced;
    limits.min_body_rate = 1024;
    limits.body_grace = std::chrono::milliseconds(60'000);
    limits.crowded_body_grace = std::chrono::milliseconds(200);
    limits.idle_deadline = std::chrono::milliseconds(2'000);
    StartServer(limits);

    const std::string body = Document(kAnnounced);
    std::vector<int> tricklers;
    for (int i = 0; i < 12; ++i) {
        tricklers.push_back(ConnectFrom("127.0.0.1", Port()));
        ASSERT_GE(tricklers.back(), 0);
        SendAll(tricklers.back(), PostHead(body.size()) + body.substr(0, 100));
    }
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        std::vector<bool> cut(tricklers.size(), false);
        for (std::size_t at = 100; at < body.size() && !done; ++at) {
            for (std::size_t i = 0; i < tricklers.size(); ++i) {
                if (!cut[i] && ::send(tricklers[i], &body[at], 1, MSG_NOSIGNAL) != 1) {
                    cut[i] = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // The GET needs a place of the tricklers' own address; the POST a place
    // and the bytes three tricklers hold.
    const int get = ConnectFrom("127.0.0.1", Port());
    SendAll(get, "GET /open/ HTTP/1.0\r\n\r\n");
    const int post = ConnectFrom("127.0.0.2", Port());
    const std::string document = Document(3 * kAnnounced);
    SendAll(post, PostHead(document.size()) + document);
    EXPECT_EQ(ReadAll(get).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    EXPECT_EQ(ReadAll(post), TextReply("200 OK", ""));
    ::close(get);
    ::close(post);
    EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{document});

    // Those still trickling then stop, and are cut off too.
    done = true;
    trickle.join();
    for (int fd : tricklers) {
        EXPECT_EQ(ReadAll(fd), "");
        ::close(fd);
    }
}

namespace {

// Reads what the server sends until a blank line: its "100 Continue".
std::string ReadHead(int fd) {
    std::string heard;
    char c = 0;
    while (heard.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10'000) != 1 || ::recv(fd, &c, 1, 0) != 1) {
            return heard + "<no end>";
        }
        heard += c;
    }
    return heard;
}

} // namespace

// Two bodies from one address that together need more than all bodies may
// hold, each told to go on before any of its bytes come: the one that finds
// no room for its next read waits, keeping its place, and goes on once the
// other's bytes are freed; one that waits beyond the wait limit is told to
// come again; and when both wait for room, one gives way to the other.
TEST_F(ServerLife, ABodyThatFindsNoRoomWaitsForIt) {
    constexpr std::size_t kBody = 16 * 1024;
    struct Case {
        const char* name;
        std::size_t maxHeldBodyBytes;
        // The rest of the bodies are sent only once one is answered.
        bool restAfterAnAnswer;
        // The replies, sorted.
        std::vector<std::string> replies;
    };
    const std::string ok = TextReply("200 OK", "");
    const Case cases[] = {
        {"the other ends and the waiting one goes on", 28 * 1024, false, {ok, ok}},
        {"the other does not end within the wait limit", 28 * 1024, true, {ok, kTryAgain}},
        {"both wait for room", 20 * 1024, false, {"", ok}},
    };
    const std::string body = Document(kBody);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        http::server::server_limits limits;
        limits.min_body_rate = 0;
        limits.wait_deadline = std::chrono::milliseconds(1'000);
        limits.max_held_body_bytes = row.maxHeldBodyBytes;
        mDelegate->received.clear();
        StartServer(limits);
        int fds[2];
        for (int& fd : fds) {
            fd = Connect();
            ASSERT_GE(fd, 0);
            SendAll(fd, "POST /open/ HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
                            std::to_string(kBody) + "\r\n\r\n");
            ASSERT_EQ(ReadHead(fd), "HTTP/1.1 100 Continue\r\n\r\n");
        }
        for (int fd : fds) {
            SendAll(fd, body.substr(0, 12 * 1024));
        }
        if (row.restAfterAnAnswer) {
            pollfd ready[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
            ASSERT_EQ(::poll(ready, 2, 10'000), 1);
        }
        std::vector<std::string> replies;
        for (int fd : fds) {
            SendAll(fd, body.substr(12 * 1024));
        }
        for (int fd : fds) {
            replies.push_back(ReadAll(fd));
            ::close(fd);
        }
        std::sort(replies.begin(), replies.end());
        EXPECT_EQ(replies, row.replies);
        const std::size_t answered = std::count(replies.begin(), replies.end(), ok);
        EXPECT_EQ(mDelegate->Received(), std::vector<std::string>(answered, body));
        StopServer();
    }
}

namespace {

// Whether the server has closed the connection (a reset when bytes it never
// read were left), without waiting.
bool ClosedByServer(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

} // namespace

// Peers whose bodies keep coming, never behind the least rate, take what
// the server has: two bodies from one address that together announce every
// body byte it may hold, or bodies from several addresses in every place,
// with more of their connections waiting besides. A GET and then a POST
// from an address that holds nothing are answered (curl, as the phone's
// side), never left to wait until the wait limit answers them 503: each
// takes what it needs from an address that holds more, whose connection is
// closed.
TEST_F(ServerLife, PeersThatKeepUpHoldNoOtherAddressOut) {
    struct Attack {
        const char* name;
        std::size_t addresses;
        // Connections from each address with a body under way, and more
        // from each waiting behind them in the waiting places.
        std::size_t served;
        std::size_t waiting;
        std::size_t waitingPlaces;
        std::size_t announced;
        // Body bytes sent at once, ahead of the least rate for far longer
        // than the test; a byte every tenth of a second after them.
        std::size_t atOnce;
        std::size_t maxConnections;
        std::size_t maxHeldBodyBytes;
        // Connections of the peers closed for the GET's and the POST's sake,
        // and what the log says of them.
        std::size_t cut;
        const char* why;
    };
    const Attack attacks[] = {
        {"two bodies from one address hold the bytes", 1, 2, 0, 4, 32 * 1024, 30 * 1024, 256,
         64 * 1024, 1, "its bytes went to a request from an address that held less than its share"},
        // The POST takes the place the GET left.
        {"bodies from four addresses hold every place", 4, 4, 0, 4, 64 * 1024, 2 * 1024, 16,
         16 * 64 * 1024, 1, "its place went to a request from an address that held fewer"},
        // The place the GET left goes to a connection that waited.
        {"and wait in every waiting place", 4, 4, 2, 8, 64 * 1024, 2 * 1024, 16, 16 * 64 * 1024, 2,
         "its place went to a request from an address that held fewer"},
    };
    const std::string document = Document(24 * 1024);
    Write("document.mwsql", document);
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        http::server::server_limits limits;
        limits.max_body = 64 * 1024;
        limits.min_body_rate = 64;
        limits.body_grace = std::chrono::milliseconds(1'000);
        limits.crowded_body_grace = std::chrono::milliseconds(200);
        limits.wait_deadline = std::chrono::milliseconds(3'000);
        limits.max_connections = attack.maxConnections;
        limits.max_connections_per_peer = attack.served;
        limits.max_waiting_connections = attack.waitingPlaces;
        limits.max_held_body_bytes = attack.maxHeldBodyBytes;
        mDelegate->received.clear();
        StartServer(limits);
        LogLines log;

        const std::string body = Document(attack.announced);
        std::vector<int> peers;
        std::vector<int> waiting;
        for (std::size_t a = 0; a < attack.addresses; ++a) {
            const std::string address = "127.0.0." + std::to_string(2 + a);
            for (std::size_t i = 0; i < attack.served + attack.waiting; ++i) {
                const int fd = ConnectFrom(address.c_str(), Port());
                ASSERT_GE(fd, 0);
                SendAll(fd, PostHead(body.size()) + body.substr(0, attack.atOnce));
                (i < attack.served ? peers : waiting).push_back(fd);
            }
        }
        std::atomic<bool> done = false;
        std::thread keepUp([&] {
            for (std::size_t at = attack.atOnce; at < body.size() && !done; ++at) {
                for (int fd : peers) {
                    ::send(fd, &body[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });

        const std::string from = "--interface 127.0.0.20 ";
        EXPECT_EQ(Curl(from, "/open/").substr(0, 17), "HTTP/1.0 200 OK\r\n");
        EXPECT_EQ(Curl(from + "--data-binary @" + PathOf("document.mwsql").string(), "/open/"),
                  TextReply("200 OK", ""));
        EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{document});
        // Closed without an answer; a connection that waited may have been
        // told to come again instead, to leave a waiting place to the GET.
        std::size_t cut = 0;
        for (int fd : peers) {
            cut += ClosedByServer(fd) ? 1 : 0;
        }
        for (int fd : waiting) {
            cut += ClosedByServer(fd) ? 1 : 0;
        }
        EXPECT_GE(cut, attack.cut);
        EXPECT_NE(log.Text().find(attack.why), std::string::npos) << log.Text();

        done = true;
        keepUp.join();
        for (int fd : peers) {
            ::close(fd);
        }
        for (int fd : waiting) {
            ::close(fd);
        }
        StopServer();
    }
}

// More addresses than there are places each send a body that keeps coming
// above the least rate, so that every address holds as many places as any
// other; or every address holds one place and waits with a second
// connection in every waiting place, and its further connections are being
// refused in every refusing place. A GET and then a POST from an address
// that holds nothing are answered, neither left to wait until the wait
// limit answers them 503 nor refused nor kept in the listen queue: each
// takes a waiting place of an address that holds more, then the place of an
// upload with the longest to go. The same when the uploads come back at
// once whenever they are cut off or turned away, so that their addresses too
// hold nothing at times: the newcomer's address has come far less lately.
TEST_F(ServerLife, UploadsFromManyAddressesHoldNoNewcomerOut) {
    struct Attack {
        const char* name;
        std::size_t addresses;
        // The connections of each address, in turn: the first of every
        // address, then the second of every address, and so on.
        std::size_t each;
        bool comeBack;
    };
    // Eight places, eight waiting places and four refusing places.
    const Attack attacks[] = {
        {"one more address than places, one upload each", 9, 1, false},
        {"eight addresses, one upload each, more waiting and refused", 8, 4, false},
        {"forty addresses, two uploads each, coming back at once", 40, 2, true}};
    const std::string document = Document(64 * 1024);
    // The request sent whole from an address that holds nothing, and the
    // reply.
    const auto fromNewcomer = [&](const std::string& request) {
        const int fd = ConnectFrom("127.0.2.1", Port());
        SendAll(fd, request);
        std::string reply = ReadAll(fd);
        ::close(fd);
        return reply;
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        http::server::server_limits limits;
        limits.max_connections = 8;
        limits.max_waiting_connections = 8;
        limits.max_refusing_connections = 4;
        // Longer than a reply is waited for: a server that stops accepting
        // while refusals linger keeps the newcomer in the listen queue.
        limits.refusal_linger = std::chrono::milliseconds(20'000);
        limits.min_body_rate = 1024;
        limits.body_grace = std::chrono::milliseconds(500);
        limits.crowded_body_grace = std::chrono::milliseconds(300);
        limits.wait_deadline = std::chrono::milliseconds(3'000);
        mDelegate->received.clear();
        StartServer(limits);
        LogLines log;

        // Twice the least rate: 200 bytes every tenth of a second, after 4
        // KB sent with the headers, so that a thread held back on a busy
        // machine does not let them fall behind: they keep up, and only
        // the newcomer's right takes their places.
        const std::string body = Document(1024 * 1024);
        const std::string start = PostHead(body.size()) + body.substr(0, 4096);
        std::vector<int> uploads;
        std::vector<std::string> from;
        for (std::size_t i = 0; i < attack.each; ++i) {
            for (std::size_t a = 0; a < attack.addresses; ++a) {
                from.push_back("127.0.1." + std::to_string(1 + a));
                const int fd = ConnectFrom(from.back().c_str(), Port());
                ASSERT_GE(fd, 0);
                SendAll(fd, start);
                uploads.push_back(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::atomic<bool> done = false;
        std::thread keepUp([&] {
            for (std::size_t tick = 0; tick < 20 * body.size() / 200 && !done; ++tick) {
                for (std::size_t i = 0; i < uploads.size(); ++i) {
                    // The server sends nothing but an answer that turns the
                    // upload away, and the end: the upload comes back.
                    pollfd answered{uploads[i], POLLIN, 0};
                    if (attack.comeBack && ::poll(&answered, 1, 0) == 1) {
                        ::close(uploads[i]);
                        uploads[i] = ConnectFrom(from[i].c_str(), Port());
                        ::send(uploads[i], start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                    if (tick % 20 == 0) {
                        ::send(uploads[i], &body[tick / 20 * 200], 200,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // Every place has been held for the crowded grace.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));

        EXPECT_EQ(fromNewcomer("GET /open/ HTTP/1.0\r\n\r\n").substr(0, 17), "HTTP/1.0 200 OK\r\n");
        EXPECT_EQ(fromNewcomer(PostHead(document.size()) + document), TextReply("200 OK", ""));
        EXPECT_TRUE(mDelegate->Received() == std::vector<std::string>{document});
        EXPECT_NE(log.Text().find("its place went to a request from an address that held none"),
                  std::string::npos)
            << log.Text();

        done = true;
        keepUp.join();
        for (int fd : uploads) {
            ::close(fd);
        }
        StopServer();
    }
}

// Two places: a steady upload well above the least rate, and a slow one
// just above it. An upload from an address that holds none takes the place
// of the slow one, the cheaper to cut; the slow one comes back at once, and
// waits for a place rather than take one of the steady uploads': an
// address cut off comes back with no newcomer's right. Both steady uploads
// end whole, and the slow one once it has a place again.
TEST_F(ServerLife, APeerCutOffComesBackWithoutANewcomersRight) {
    http::server::server_limits limits;
    limits.max_connections = 2;
    limits.min_body_rate = 1024;
    limits.body_grace = std::chrono::milliseconds(500);
    limits.crowded_body_grace = std::chrono::milliseconds(300);
    limits.wait_deadline = std::chrono::milliseconds(20'000);
    StartServer(limits);
    LogLines log;
    // 200 KB a second for two seconds, and 2 KB a second.
    const std::string steadyBody = Document(400 * 1024);
    const std::string slowBody = Document(6 * 1024);
    std::atomic<bool> done = false;
    const auto steadyUpload = [&](const char* from) {
        const int fd = ConnectFrom(from, Port());
        SendAll(fd, PostHead(steadyBody.size()));
        Pace(fd, steadyBody, 20 * 1024, done);
        std::string reply = ReadAll(fd);
        ::close(fd);
        return reply;
    };
    std::string first;
    std::thread firstPeer([&] { first = steadyUpload("127.0.7.1"); });
    std::atomic<int> slowTries = 0;
    std::string slowReply;
    std::thread slowPeer([&] {
        for (bool whole = false; !whole && !done;) {
            const int fd = ConnectFrom("127.0.7.2", Port());
            ++slowTries;
            SendAll(fd, PostHead(slowBody.size()));
            whole = Pace(fd, slowBody, 200, done);
            slowReply = whole ? ReadAll(fd) : std::string();
            ::close(fd);
        }
    });
    // Both places have been held for the crowded grace.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    EXPECT_EQ(steadyUpload("127.0.2.1"), TextReply("200 OK", ""));
    firstPeer.join();
    EXPECT_EQ(first, TextReply("200 OK", ""));
    slowPeer.join();
    EXPECT_EQ(slowReply, TextReply("200 OK", ""));
    EXPECT_EQ(slowTries.load(), 2);
    EXPECT_NE(log.Text().find("POST /open/ from 127.0.7.2 ("), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("from 127.0.7.1 ("), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("from 127.0.2.1 ("), std::string::npos) << log.Text();
}

// Two places. A phone's upload, the slower of the two, gives its place to
// a newcomer, and comes back at once: it waits, and takes the place the
// steady upload leaves. A slower upload from another address takes the
// newcomer's place once it ends. When a second newcomer comes, the slower
// upload gives way, not the phone's: a peer cut off for another's sake,
// not for its own pace, is not the first to be cut again, and its second
// try ends whole.
TEST_F(ServerLife, APeerCutOffForAnothersSakeIsNotCutFirstWhenItComesBack) {
    http::server::server_limits limits;
    limits.max_connections = 2;
    limits.min_body_rate = 1024;
    limits.body_grace = std::chrono::milliseconds(500);
    limits.crowded_body_grace = std::chrono::milliseconds(300);
    limits.wait_deadline = std::chrono::milliseconds(20'000);
    StartServer(limits);
    LogLines log;
    std::atomic<bool> done = false;
    // 200 KB a second for two seconds.
    const std::string steadyBody = Document(400 * 1024);
    const auto steadyUpload = [&](const char* from) {
        const int fd = ConnectFrom(from, Port());
        SendAll(fd, PostHead(steadyBody.size()));
        Pace(fd, steadyBody, 20 * 1024, done);
        std::string reply = ReadAll(fd);
        ::close(fd);
        return reply;
    };
    // Until it is read whole: the replies, and how many tries it took.
    const auto upload = [&](const char* from, const std::string& body, std::size_t piece,
                            std::string& reply, std::atomic<int>& tries, bool again) {
        for (bool whole = false; !whole && !done;) {
            const int fd = ConnectFrom(from, Port());
            ++tries;
            SendAll(fd, PostHead(body.size()));
            whole = Pace(fd, body, piece, done);
            reply = whole ? ReadAll(fd) : std::string();
            ::close(fd);
            if (!again) {
                return;
            }
        }
    };
    std::string first;
    std::thread firstPeer([&] { first = steadyUpload("127.0.7.1"); });
    // 8 KB a second for four seconds.
    const std::string phoneBody = Document(32 * 1024);
    std::string phoneReply;
    std::atomic<int> phoneTries = 0;
    std::thread phone([&] { upload("127.0.7.2", phoneBody, 800, phoneReply, phoneTries, true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    EXPECT_EQ(steadyUpload("127.0.2.1"), TextReply("200 OK", ""));
    firstPeer.join();
    EXPECT_EQ(first, TextReply("200 OK", ""));
    // The phone came back and holds the place the first upload left; 2 KB
    // a second takes the other.
    const std::string slowBody = Document(32 * 1024);
    std::string slowReply;
    std::atomic<int> slowTries = 0;
    std::thread slow([&] { upload("127.0.7.3", slowBody, 200, slowReply, slowTries, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    EXPECT_EQ(steadyUpload("127.0.2.2"), TextReply("200 OK", ""));
    phone.join();
    EXPECT_EQ(phoneReply, TextReply("200 OK", ""));
    EXPECT_EQ(phoneTries.load(), 2) << log.Text();
    done = true;
    slow.join();
    EXPECT_EQ(slowReply, "");
    EXPECT_NE(log.Text().find("POST /open/ from 127.0.7.3 ("), std::string::npos) << log.Text();
}

namespace {

// A peer that fetches the target from the local address into a receive
// buffer as small as the system allows and reads the reply a byte a tenth
// of a second, until the server closes the connection or it is told to
// stop.
class SlowReader {
public:
    SlowReader(const std::string& local, std::uint16_t port, const std::string& target) {
        mFD = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int tiny = 1;
        ::setsockopt(mFD, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(mFD, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(mFD, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            return;
        }
        const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
        ::send(mFD, request.data(), request.size(), MSG_NOSIGNAL);
        mThread = std::thread([this] {
            while (!mStop) {
                char c = 0;
                pollfd ready{mFD, POLLIN, 0};
                if (::poll(&ready, 1, 100) == 1) {
                    if (::recv(mFD, &c, 1, 0) != 1) {
                        return;
                    }
                    ++mRead;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowReader() {
        Stop();
        ::close(mFD);
    }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    // Stops reading slowly and reads the rest at once: the bytes the reply
    // came to, and whether the server ended it (within 10 s).
    std::pair<std::size_t, bool> Drain() {
        Stop();
        std::size_t total = mRead;
        char block[65536];
        for (;;) {
            pollfd ready{mFD, POLLIN, 0};
            if (::poll(&ready, 1, 10'000) != 1) {
                return {total, false};
            }
            const ssize_t count = ::recv(mFD, block, sizeof block, 0);
            if (count <= 0) {
                return {total, true};
            }
            total += static_cast<std::size_t>(count);
        }
    }

private:
    void Stop() {
        mStop = true;
        if (mThread.joinable()) {
            mThread.join();
        }
    }

    int mFD = -1;
    std::atomic<bool> mStop = false;
    std::atomic<std::size_t> mRead = 0;
    std::thread mThread;
};

} // namespace

// Readers from more addresses than there are places fetch a large document
// and read it a byte at a time. Their replies hold no copy of the document
// each, nor anything once they are gone; a GET and a POST from an address
// that holds nothing are answered meanwhile; and each reader, far below the
// least rate, is cut off as a slow sender is.
TEST_F(ServerLife, SlowReadersOfALargeDocumentHoldNeitherPlacesNorMemory) {
    constexpr std::size_t kDocument = 4 * 1024 * 1024;
    constexpr std::size_t kReaders = 10;
    http::server::server_limits limits;
    limits.max_connections = 8;
    limits.max_waiting_connections = 8;
    limits.body_grace = std::chrono::milliseconds(500);
    limits.crowded_body_grace = std::chrono::milliseconds(300);
    limits.idle_deadline = std::chrono::milliseconds(2'000);
    // Readers beyond the places wait until the first are cut off.
    limits.wait_deadline = std::chrono::milliseconds(10'000);
    mDelegate->documents[7] = {"Large", Document(kDocument)};
    StartServer(limits);
    LogLines log;

    std::vector<std::unique_ptr<SlowReader>> readers;
    for (std::size_t i = 0; i < kReaders; ++i) {
        readers.push_back(
            std::make_unique<SlowReader>("127.0.3." + std::to_string(1 + i), Port(), "/open/7"));
    }
    // Every place has been held for the crowded grace.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    const auto fromNewcomer = [&](const std::string& request) {
        const int fd = ConnectFrom("127.0.2.1", Port());
        SendAll(fd, request);
        std::string reply = ReadAll(fd);
        ::close(fd);
        return reply;
    };
    EXPECT_EQ(fromNewcomer("GET /open/ HTTP/1.0\r\n\r\n").substr(0, 17), "HTTP/1.0 200 OK\r\n");
    const std::string document = Document(64 * 1024);
    EXPECT_EQ(fromNewcomer(PostHead(document.size()) + document), TextReply("200 OK", ""));

    // Each reader is cut off (what it has not read yet still reaches it):
    // the log says so for every one.
    const auto cut = [&] {
        std::istringstream lines(log.Text());
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            count += line.find("/open/7 from 127.0.3.") != std::string::npos &&
                     (line.find("was read too slowly") != std::string::npos ||
                      line.find("was closed;") != std::string::npos);
        }
        return count;
    };
    for (int i = 0; i < 400 && cut() < kReaders; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(cut(), kReaders) << log.Text();
    EXPECT_NE(log.Text().find("was read too slowly"), std::string::npos) << log.Text();
    for (std::size_t i = 0; i < kReaders; ++i) {
        SCOPED_TRACE(i);
        const auto [bytes, ended] = readers[i]->Drain();
        EXPECT_TRUE(ended);
        EXPECT_LT(bytes, kDocument);
    }
    // Not one copy of the document, let alone one for each reader.
    EXPECT_LT(mServer->most_reply_bytes(), kDocument);
    readers.clear();
    for (int i = 0; i < 100 && mServer->reply_bytes() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(mServer->reply_bytes(), 0u);
}

namespace {

// Holds up each copy of a document, once it is written, until the test lets
// it go: the document work then lasts as long as the test wants. Gone, it
// lets every copy go.
class CopyGate {
public:
    explicit CopyGate(FakeDelegate& delegate)
        : mDelegate(delegate) {
        const std::lock_guard lock(delegate.mutex);
        delegate.afterSave = [this] {
            std::unique_lock lock(mMutex);
            const int number = ++mEntered;
            ++mInside;
            mChanged.notify_all();
            mChanged.wait(lock, [&] { return mReleased >= number; });
            --mInside;
            mChanged.notify_all();
        };
    }
    ~CopyGate() {
        {
            const std::lock_guard lock(mDelegate.mutex);
            mDelegate.afterSave = nullptr;
        }
        std::unique_lock lock(mMutex);
        mReleased = std::numeric_limits<int>::max();
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mInside == 0; });
    }
    CopyGate(const CopyGate&) = delete;
    CopyGate& operator=(const CopyGate&) = delete;

    // Waits until the copies held up number count (at most 10 s); whether
    // they do.
    bool Entered(int count) {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mEntered >= count; });
    }
    void Release() {
        const std::lock_guard lock(mMutex);
        ++mReleased;
        mChanged.notify_all();
    }

private:
    FakeDelegate& mDelegate;
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mEntered = 0;
    int mReleased = 0;
    int mInside = 0;
};

} // namespace

// While the main thread makes a copy of a document for one peer, the server
// goes on serving the others: a backup is stored and listed at once, and
// the list of open documents, which needs the main thread only a moment,
// comes before the next copy that waited for it.
TEST_F(ServerLife, DocumentWorkHoldsUpNoOtherRequest) {
    mDelegate->documents[7] = {"Slow", Document(64 * 1024)};
    StartServer();
    LogLines log;
    CopyGate gate(*mDelegate);
    const int first = Connect();
    SendAll(first, "GET /open/7 HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(gate.Entered(1));

    EXPECT_EQ(Post("/backups/", "held up? no").substr(0, 22), "HTTP/1.0 201 Created\r\n");
    EXPECT_EQ(Get("/backups/").substr(0, 17), "HTTP/1.0 200 OK\r\n");
    const int second = Connect();
    SendAll(second, "GET /open/7 HTTP/1.0\r\n\r\n");
    const int listing = Connect();
    SendAll(listing, "GET /open/ HTTP/1.0\r\n\r\n");
    // Both wait for the worker (the log names a request once it does).
    for (int i = 0; i < 200 && log.Text().find("GET /open/ from") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(log.Text().find("GET /open/ from"), std::string::npos);
    // The second copy is held up in its turn, after the list is sent.
    gate.Release();
    ASSERT_TRUE(gate.Entered(2));
    EXPECT_NE(ReadAll(listing).find("<name>Slow</name>"), std::string::npos);
    gate.Release();
    EXPECT_TRUE(ReadAll(first) == FileReply(mDelegate->documents[7].bytes));
    EXPECT_TRUE(ReadAll(second) == FileReply(mDelegate->documents[7].bytes));
    for (int fd : {first, second, listing}) {
        ::close(fd);
    }
}

// Every place is held by a request that waits while a document is copied.
// A request from an address that holds nothing takes the place of the one
// that came last, which is closed unanswered, and is answered at once.
TEST_F(ServerLife, RequestsWaitingForADocumentHoldNoNewcomerOut) {
    http::server::server_limits limits;
    limits.max_connections = 4;
    limits.crowded_body_grace = std::chrono::milliseconds(200);
    limits.wait_deadline = std::chrono::milliseconds(3'000);
    mDelegate->documents[7] = {"Slow", Document(64 * 1024)};
    StartServer(limits);
    LogLines log;
    std::vector<int> waiting;
    {
        CopyGate gate(*mDelegate);
        for (int i = 0; i < 4; ++i) {
            const std::string address = "127.0.4." + std::to_string(1 + i);
            waiting.push_back(ConnectFrom(address.c_str(), Port()));
            ASSERT_GE(waiting.back(), 0);
            SendAll(waiting.back(), "GET /open/7 HTTP/1.0\r\n\r\n");
        }
        ASSERT_TRUE(gate.Entered(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int newcomer = ConnectFrom("127.0.2.1", Port());
        SendAll(newcomer, "GET /backups/ HTTP/1.0\r\n\r\n");
        EXPECT_EQ(ReadAll(newcomer).substr(0, 17), "HTTP/1.0 200 OK\r\n");
        ::close(newcomer);
    }
    EXPECT_NE(log.Text().find("GET /open/7 from 127.0.4.4 was closed; its place went to a "
                              "request from an address that held none"),
              std::string::npos)
        << log.Text();
    std::size_t answered = 0;
    for (int fd : waiting) {
        answered += ReadAll(fd) == FileReply(mDelegate->documents[7].bytes) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(answered, 3u);
}

// The same, but the request from an address that holds nothing comes from
// one that has come back again and again lately, as peers that are cut off
// and return at once do: it closes none of the requests that came once, and
// waits for a place, which it gets once their copy is made.
TEST_F(ServerLife, RequestsWaitingForADocumentGiveNoPlaceToAPeerThatKeepsReturning) {
    http::server::server_limits limits;
    limits.max_connections = 4;
    limits.crowded_body_grace = std::chrono::milliseconds(200);
    limits.wait_deadline = std::chrono::milliseconds(5'000);
    mDelegate->documents[7] = {"Slow", Document(64 * 1024)};
    StartServer(limits);
    LogLines log;
    for (int i = 0; i < 6; ++i) {
        const int returning = ConnectFrom("127.0.5.1", Port());
        ASSERT_GE(returning, 0);
        ::close(returning);
    }
    std::vector<int> waiting;
    int returner = -1;
    {
        CopyGate gate(*mDelegate);
        for (int i = 0; i < 4; ++i) {
            const std::string address = "127.0.4." + std::to_string(1 + i);
            waiting.push_back(ConnectFrom(address.c_str(), Port()));
            ASSERT_GE(waiting.back(), 0);
            SendAll(waiting.back(), "GET /open/7 HTTP/1.0\r\n\r\n");
        }
        ASSERT_TRUE(gate.Entered(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        returner = ConnectFrom("127.0.5.1", Port());
        ASSERT_GE(returner, 0);
        SendAll(returner, "GET /backups/ HTTP/1.0\r\n\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(ReadAll(returner).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    ::close(returner);
    std::size_t answered = 0;
    for (int fd : waiting) {
        answered += ReadAll(fd) == FileReply(mDelegate->documents[7].bytes) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(answered, 4u);
    EXPECT_EQ(log.Text().find("was closed"), std::string::npos) << log.Text();
}

// The only place is held by an upload nearly at its end, coming a byte at a
// time but far ahead of the least rate for its age. A request from an
// address that holds nothing waits the moment it takes to end rather than
// close it, and is served then.
TEST_F(ServerLife, ANewcomerLetsATransferNearItsEndFinish) {
    http::server::server_limits limits;
    limits.max_connections = 1;
    limits.crowded_body_grace = std::chrono::milliseconds(200);
    limits.wait_deadline = std::chrono::milliseconds(5'000);
    StartServer(limits);
    LogLines log;
    const std::string body = std::string("SQLite format 3\0", 16) + std::string(100'000, 'u');
    const std::size_t upFront = body.size() - 100;
    const int upload = ConnectFrom("127.0.6.1", Port());
    ASSERT_GE(upload, 0);
    SendAll(upload, "POST /backups/ HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body.substr(0, upFront));
    std::size_t sent = upFront;
    const auto trickle = [&](std::chrono::milliseconds lasting) {
        const auto until = std::chrono::steady_clock::now() + lasting;
        while (sent < body.size() - 1 && std::chrono::steady_clock::now() < until) {
            SendAll(upload, body.substr(sent++, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    trickle(std::chrono::milliseconds(400));
    const int newcomer = ConnectFrom("127.0.2.1", Port());
    ASSERT_GE(newcomer, 0);
    SendAll(newcomer, "GET /backups/ HTTP/1.0\r\n\r\n");
    trickle(std::chrono::milliseconds(300));
    SendAll(upload, body.substr(sent));
    EXPECT_EQ(ReadAll(upload).substr(0, 22), "HTTP/1.0 201 Created\r\n");
    EXPECT_EQ(ReadAll(newcomer).substr(0, 17), "HTTP/1.0 200 OK\r\n");
    ::close(upload);
    ::close(newcomer);
    EXPECT_EQ(log.Text().find("was closed"), std::string::npos) << log.Text();
}

// Peers that fetch one document while a copy of it is being made share the
// next copy: the document is written out once for them all, however many
// they are. A copy begun before a request came never answers it: that
// request gets a later copy, with what the document holds by then.
TEST_F(ServerLife, GetsOfADocumentThatWaitTogetherShareOneCopy) {
    const std::string first = Document(256 * 1024);
    const std::string second = Document(128 * 1024);
    const std::string third = Document(64 * 1024);
    mDelegate->documents[7] = {"Shared", first};
    StartServer();
    LogLines log;
    CopyGate gate(*mDelegate);
    const auto setBytes = [&](const std::string& bytes) {
        const std::lock_guard lock(mDelegate->mutex);
        mDelegate->documents[7].bytes = bytes;
    };
    // Waits until the server has the requests for the document whole.
    const auto received = [&](std::size_t count) {
        for (int i = 0; i < 200; ++i) {
            const std::string text = log.Text();
            std::size_t seen = 0;
            for (std::size_t at = text.find("GET /open/7 from"); at != std::string::npos;
                 at = text.find("GET /open/7 from", at + 1)) {
                ++seen;
            }
            if (seen >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };

    const int alone = Connect();
    SendAll(alone, "GET /open/7 HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(gate.Entered(1));
    std::vector<int> together;
    for (int i = 0; i < 11; ++i) {
        together.push_back(Connect());
        ASSERT_GE(together.back(), 0);
        SendAll(together.back(), "GET /open/7 HTTP/1.0\r\n\r\n");
    }
    ASSERT_TRUE(received(12));
    setBytes(second);
    gate.Release();
    ASSERT_TRUE(gate.Entered(2));
    const int late = Connect();
    SendAll(late, "GET /open/7 HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(received(13));
    setBytes(third);
    gate.Release();
    ASSERT_TRUE(gate.Entered(3));
    gate.Release();

    EXPECT_TRUE(ReadAll(alone) == FileReply(first));
    for (int fd : together) {
        EXPECT_TRUE(ReadAll(fd) == FileReply(second));
        ::close(fd);
    }
    EXPECT_TRUE(ReadAll(late) == FileReply(third));
    ::close(alone);
    ::close(late);
    const std::lock_guard lock(mDelegate->mutex);
    EXPECT_EQ(mDelegate->saves, 3);
}

// Bodies and replies pass their storage on to the next connection: a
// second, smaller request and reply hold only their own bytes, and a body
// beyond the limit is still refused after the storage grew.
TEST_F(ServerLife, StorageKeptBetweenRequestsNeverShowsEarlierBytes) {
    http::server::server_limits limits;
    limits.max_body = 1 << 20;
    StartServer(limits);
    mDelegate->documents[7] = {"Large", std::string(200'000, 'L')};
    mDelegate->documents[8] = {"Small", "small"};
    // Bodies begin as SQLite files do.
    const std::string header = std::string("SQLite format 3\0", 16) + std::string(84, 'h');
    const std::string large = header + std::string(300'000, 'B');
    const std::string tiny = header + "tiny";

    EXPECT_EQ(Post("/open/", large), TextReply("200 OK", ""));
    EXPECT_EQ(Post("/open/", tiny), TextReply("200 OK", ""));
    EXPECT_EQ(mDelegate->Received(), (std::vector<std::string>{large, tiny}));

    EXPECT_EQ(Get("/open/7"), FileReply(mDelegate->documents[7].bytes));
    EXPECT_EQ(Get("/open/8"), FileReply("small"));
    EXPECT_EQ(Post("/open/8", header + "phone+"), FileReply(header + "phone+small"));

    EXPECT_EQ(Post("/open/", std::string((1 << 20) + 1, 'x')),
              TextReply("400 Bad Request", "The request is too large."));
    EXPECT_EQ(Post("/open/8", header), FileReply(header + "small"));
}

TEST(BufferPool, KeepsTheLargestStorageWithinItsBoundsAndHandsItOutEmpty) {
    http::server::buffer_pool pool(2, 1000);
    EXPECT_EQ(pool.take(1000).capacity(), std::string().capacity());

    const auto filled = [](std::size_t size) { return std::string(size, 'x'); };
    pool.give(filled(100));
    pool.give(filled(5000)); // beyond the cap: freed
    pool.give(filled(3));    // no storage of its own worth keeping
    EXPECT_EQ(pool.size(), 1u);
    pool.give(filled(500));
    pool.give(filled(50));  // the pool is full of larger ones
    pool.give(filled(700)); // takes the smallest one's place
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_GE(pool.held_bytes(), 1200u);
    EXPECT_LT(pool.held_bytes(), 2000u);

    // The largest that is no larger than asked, or none.
    EXPECT_EQ(pool.take(400).capacity(), std::string().capacity());
    std::string first = pool.take(1000);
    EXPECT_TRUE(first.empty());
    EXPECT_GE(first.capacity(), 700u);
    const char* storage = first.data();
    first.append("abc");
    pool.give(std::move(first));
    std::string again = pool.take(std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(again, "");
    pool.give(std::move(again));
    // Released the largest first.
    pool.release(1);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_GE(pool.take(600).capacity(), 500u);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.held_bytes(), 0u);
}
