// Apple events between our programs: this test sends to a peer program that
// it starts (wait-reply, no-reply, timeout, the peer killed mid-request, a
// stale socket or stray things at its names, oversized messages, object
// tokens) and listens itself where it plays the other side (another user,
// sends to ourselves, a live socket left alone).
#include "Platform/AnotherApplication.h"
#include "Support/BlockedSocketPlace.h"
#include "Support/ChildProgram.h"
#include "Support/ScratchFolder.h"
#include "System/AppleEvents/AEFlatten.h"
#include "System/AppleEvents/AESockets.h"
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/AETransport.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// While set, listen() takes its time, as it can on a busy machine: this
// test program's own listen() stands in for the C library's.
std::atomic<bool> sSlowListen{false};

extern "C" int listen(int socket, int backlog) noexcept {
    using Listen = int (*)(int, int);
    static const auto next = reinterpret_cast<Listen>(::dlsym(RTLD_NEXT, "listen"));
    if (sSlowListen.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return next(socket, backlog);
}

namespace {

namespace fs = std::filesystem;
using AESockets::Message;
using AESockets::MessageKind;
using AESockets::Outcome;

// The identifier the peer listens under: its main bundle's, which for a
// program that is not the application's or the reminder monitor's comes
// from its file name.
std::string PeerIdentifier() {
    return "com.vantrell.AppleEventTestPeer";
}

// The peer program, started with its standard output on a pipe; it says
// "ready" once it listens.
class Peer : public ChildProgram {
public:
    // The peer, or a copy of it at the path.
    bool Start(const std::string& path = MERROW_AE_TEST_PEER) {
        return ChildProgram::Start(path) && ReadLine() == "ready";
    }
};

OwnedDesc EventTo(DescType targetType, const void* target, std::size_t size, AEEventID id) {
    const OwnedDesc address = MakeDesc(targetType, target, size);
    OwnedDesc event;
    AECreateAppleEvent('Test', id, address.get(), kAutoGenerateReturnID, kAnyTransactionID,
                       event.get());
    return event;
}

OwnedDesc EventTo(const std::string& identifier, AEEventID id) {
    return EventTo(typeApplicationBundleID, identifier.data(), identifier.size(), id);
}

OwnedDesc EventTo(pid_t pid, AEEventID id) {
    const ProcessSerialNumber psn = {0, static_cast<UInt32>(pid)};
    return EventTo(typeProcessSerialNumber, &psn, sizeof psn, id);
}

OSErr Send(const OwnedDesc& event, OwnedDesc& reply, AESendMode mode = kAEWaitReply,
           SInt32 timeout = kAEDefaultTimeout) {
    AEDisposeDesc(reply.get());
    return AESend(event.get(), reply.get(), mode | kAENeverInteract, kAENormalPriority, timeout,
                  nullptr, nullptr);
}

std::string TextResult(const OwnedDesc& reply) {
    char buffer[64] = {};
    Size size = 0;
    AEGetParamPtr(reply.get(), keyDirectObject, typeUTF8Text, nullptr, buffer, sizeof buffer,
                  &size);
    return std::string(buffer, static_cast<std::size_t>(std::min<Size>(size, sizeof buffer)));
}

SInt32 LongResult(const OwnedDesc& reply) {
    SInt32 value = -1;
    AEGetParamPtr(reply.get(), keyDirectObject, typeSInt32, nullptr, &value, sizeof value, nullptr);
    return value;
}

// Echoes the direct object, in this process.
OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon) {
    AEDesc object{typeNull, nullptr};
    OSErr status = AEGetParamDesc(event, keyDirectObject, typeWildCard, &object);
    if (status == noErr) {
        status = AEPutParamDesc(reply, keyDirectObject, &object);
    }
    AEDisposeDesc(&object);
    return status;
}

// A connection made by hand to a listener's socket, without the sender's
// checks.
int RawConnect(const std::string& identifier) {
    std::string folder;
    EXPECT_EQ(AESockets::SocketFolder(false, folder), noErr);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = AESockets::SocketPath(folder, identifier);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

// Sends the message by hand and reads what comes back.
Outcome Exchange(const std::string& identifier, const Message& request, Message& answer) {
    const int socket = RawConnect(identifier);
    const auto deadline = AESockets::Clock::now() + std::chrono::seconds(30);
    Outcome outcome = AESockets::WriteMessage(socket, request, deadline);
    if (outcome == Outcome::kDone) {
        outcome = AESockets::ReadMessage(socket, answer, deadline);
    }
    ::close(socket);
    return outcome;
}

Message FlatRequest(const OwnedDesc& event) {
    Message message;
    message.kind = MessageKind::kEventWithReply;
    EXPECT_EQ(AEFlatten::Flatten(*event.get(), message.body), noErr);
    return message;
}

// Arrival notices for a listener in this process.
std::mutex sArrivalMutex;
std::condition_variable sArrival;
int sArrivals = 0;

void Arrived() {
    const std::lock_guard lock(sArrivalMutex);
    ++sArrivals;
    sArrival.notify_all();
}

bool WaitForArrival() {
    std::unique_lock lock(sArrivalMutex);
    const bool arrived =
        sArrival.wait_for(lock, std::chrono::seconds(30), [] { return sArrivals > 0; });
    sArrivals = 0;
    return arrived;
}

UInt32 AnotherUser(int) {
    return static_cast<UInt32>(::geteuid()) + 1;
}

class Transport : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/merrow-ae-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sRuntime = pattern;
        sEnvironment = new ScopedEnvironment("XDG_RUNTIME_DIR", pattern);
    }
    static void TearDownTestSuite() {
        delete sEnvironment;
        std::error_code ignored;
        fs::remove_all(sRuntime, ignored);
    }
    void SetUp() override {
        ASSERT_EQ(AEInstallEventHandler('Test', 'echo', Echo, nullptr, false), noErr);
    }
    void TearDown() override {
        mPeer.Kill();
        AEStopListening();
        AESetPeerUserIDProc(nullptr);
        AERemoveEventHandler('Test', 'echo', Echo, false);
        sArrivals = 0;
    }

    void QuitPeer() {
        OwnedDesc reply;
        EXPECT_EQ(Send(EventTo(mID, 'quit'), reply, kAENoReply), noErr);
        EXPECT_EQ(mPeer.Wait(), 0);
    }

    static inline std::string sRuntime;
    static inline ScopedEnvironment* sEnvironment = nullptr;
    const std::string mID = PeerIdentifier();
    Peer mPeer;
};

TEST_F(Transport, WaitReplyNoReplyAndTheProcessList) {
    OwnedDesc reply;
    EXPECT_EQ(Send(EventTo(mID, 'echo'), reply), procNotFound);
    ProcessSerialNumber psn = {0, kNoProcess};
    EXPECT_EQ(GetNextProcess(&psn), procNotFound);

    ASSERT_TRUE(mPeer.Start());
    EXPECT_EQ(AEStartListening(mID.c_str(), Arrived), dupFNErr);

    OwnedDesc echo = EventTo(mID, 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "\xC3\xA9t\xC3\xA9", 5);
    ASSERT_EQ(Send(echo, reply), noErr);
    EXPECT_EQ(TextResult(reply), "\xC3\xA9t\xC3\xA9");
    AEEventID id = 0;
    AEGetAttributePtr(reply.get(), keyEventIDAttr, typeType, nullptr, &id, sizeof id, nullptr);
    EXPECT_EQ(id, static_cast<AEEventID>(kAEAnswer));

    // The process list holds the peer, found by its identifier and reached
    // by its serial number.
    ASSERT_EQ(GetNextProcess(&psn), noErr);
    EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(mPeer.PID()));
    CFDictionaryRef info =
        ProcessInformationCopyDictionary(&psn, kProcessDictionaryIncludeAllInformationMask);
    ASSERT_NE(info, nullptr);
    CFStringRef peer = CFStringCreateWithCString(nullptr, mID.c_str(), kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(info, kCFBundleIdentifierKey), peer));
    CFRelease(info);
    const ProcessSerialNumber found = AnotherApplication::FindPSN(peer);
    CFRelease(peer);
    EXPECT_EQ(found.lowLongOfPSN, psn.lowLongOfPSN);
    EXPECT_EQ(AnotherApplication::FindPSN(CFSTR("org.example.nobody")).lowLongOfPSN,
              static_cast<UInt32>(kNoProcess));
    OwnedDesc byPSN = EventTo(mPeer.PID(), 'echo');
    AEPutParamPtr(byPSN.get(), keyDirectObject, typeUTF8Text, "psn", 3);
    ASSERT_EQ(Send(byPSN, reply), noErr);
    EXPECT_EQ(TextResult(reply), "psn");
    EXPECT_EQ(GetNextProcess(&psn), procNotFound);
    EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(kNoProcess));

    // Events sent without a reply arrive; each on its own connection, so
    // the count is read until all three are in.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Send(EventTo(mID, 'note'), reply, kAENoReply), noErr);
        EXPECT_EQ(reply.type(), typeNull);
    }
    SInt32 notes = 0;
    for (int tries = 0; tries < 3000 && notes < 3; ++tries) {
        ASSERT_EQ(Send(EventTo(mID, 'cont'), reply), noErr);
        notes = LongResult(reply);
    }
    EXPECT_EQ(notes, 3);

    QuitPeer();
    EXPECT_EQ(Send(EventTo(mID, 'echo'), reply), procNotFound);
}

TEST_F(Transport, TimesOutAndThePeerCarriesOn) {
    ASSERT_TRUE(mPeer.Start());
    OwnedDesc wait = EventTo(mID, 'wait');
    const SInt32 milliseconds = 2000;
    AEPutParamPtr(wait.get(), keyDirectObject, typeSInt32, &milliseconds, sizeof milliseconds);
    OwnedDesc reply;
    EXPECT_EQ(Send(wait, reply, kAEWaitReply, 6), errAETimeout);
    EXPECT_EQ(reply->dataHandle, nullptr);

    OwnedDesc echo = EventTo(mID, 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "after", 5);
    ASSERT_EQ(Send(echo, reply), noErr);
    EXPECT_EQ(TextResult(reply), "after");
}

TEST_F(Transport, APeerKilledMidRequestEndsTheWait) {
    ASSERT_TRUE(mPeer.Start());
    OwnedDesc wait = EventTo(mID, 'wait');
    const SInt32 milliseconds = 60'000;
    AEPutParamPtr(wait.get(), keyDirectObject, typeSInt32, &milliseconds, sizeof milliseconds);
    OSErr status = noErr;
    std::thread sender([&] {
        OwnedDesc reply;
        status = Send(wait, reply, kAEWaitReply, kNoTimeOut);
    });
    EXPECT_EQ(mPeer.ReadLine(), "waiting");
    mPeer.Kill();
    sender.join();
    EXPECT_EQ(status, connectionInvalid);
}

TEST_F(Transport, AStaleSocketIsReplaced) {
    std::string folder;
    ASSERT_EQ(AESockets::SocketFolder(true, folder), noErr);
    const std::string path = AESockets::SocketPath(folder, mID);
    ::unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(fs::exists(path));

    OwnedDesc reply;
    EXPECT_EQ(Send(EventTo(mID, 'echo'), reply), procNotFound);
    ASSERT_TRUE(mPeer.Start());
    OwnedDesc echo = EventTo(mID, 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "fresh", 5);
    ASSERT_EQ(Send(echo, reply), noErr);
    EXPECT_EQ(TextResult(reply), "fresh");
    QuitPeer();
    EXPECT_FALSE(fs::exists(path));
}

// Whatever else stands at the socket's names in the program's own folder (a
// file, a folder with or without things in it, a link going nowhere or out
// of the folder) gives way, and a copy started later reaches the program
// that listens; what a folder held is kept, and nothing a link points to
// is touched.
TEST_F(Transport, StrayThingsAtTheSocketsNamesGiveWay) {
    std::string folder;
    ASSERT_EQ(AESockets::SocketFolder(true, folder), noErr);
    const fs::path outside = fs::path(sRuntime) / "outside.txt";
    std::ofstream(outside) << "outside";
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Kind kinds[] = {
        {"a file", [](const fs::path& at) { std::ofstream(at) << "stray"; }},
        {"an empty folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"a folder holding things",
         [](const fs::path& at) {
             fs::create_directory(at);
             std::ofstream(at / "kept.txt") << "kept";
         }},
        {"a link going nowhere",
         [](const fs::path& at) { fs::create_symlink(fs::path(sRuntime) / "nowhere", at); }},
        {"a link out of the folder", [&](const fs::path& at) { fs::create_symlink(outside, at); }},
    };
    for (const bool unready : {false, true}) {
        for (const Kind& kind : kinds) {
            const fs::path at = unready ? AESockets::UnreadySocketPath(folder, mID)
                                        : AESockets::SocketPath(folder, mID);
            SCOPED_TRACE(std::string(kind.name) + " at " + at.filename().string());
            kind.make(at);
            ASSERT_TRUE(mPeer.Start());
            OwnedDesc echo = EventTo(mID, 'echo');
            AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "reached", 7);
            OwnedDesc reply;
            const OSErr sent = Send(echo, reply);
            EXPECT_EQ(sent, noErr);
            if (sent != noErr) {
                mPeer.Kill();
                fs::remove_all(at);
                continue;
            }
            EXPECT_EQ(TextResult(reply), "reached");
            QuitPeer();
            EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
            const fs::path moved = at.string() + ".moved-1";
            if (fs::exists(moved)) {
                std::ifstream kept(moved / "kept.txt");
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
                fs::remove_all(moved);
            } else {
                EXPECT_STRNE(kind.name, "a folder holding things");
            }
            std::ifstream target(outside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "outside");
        }
    }
}

// A socket that still accepts connections is a running program's, even when
// its lock is gone (a cleaned folder): it is left alone under either name,
// and the running program takes the events.
TEST_F(Transport, ALiveSocketIsNeverReplaced) {
    const std::string us = "org.example.held";
    std::string folder;
    ASSERT_EQ(AESockets::SocketFolder(true, folder), noErr);
    for (const std::string& path :
         {AESockets::SocketPath(folder, us), AESockets::UnreadySocketPath(folder, us)}) {
        SCOPED_TRACE(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int live = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(live, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(live, 4), 0);
        EXPECT_EQ(AEStartListening(us.c_str(), Arrived), dupFNErr);
        EXPECT_FALSE(AEIsListening());
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(probe);
        ::close(live);
        ::unlink(path.c_str());
    }
}

// What keeps the program from listening (something at the lock's name, a
// folder at the socket's name that cannot be moved aside) is kept in words
// for the program to show, and forgotten once it listens.
TEST_F(Transport, WhatKeepsTheProgramFromListeningIsSaidInWords) {
    const std::string us = "org.example.blocked";
    std::string folder;
    ASSERT_EQ(AESockets::SocketFolder(true, folder), noErr);
    const fs::path lock = AESockets::LockPath(folder, us);
    const fs::path socket = AESockets::SocketPath(folder, us);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> clear;
        std::string words;
    };
    const std::vector<Case> cases = {
        {"a folder at the lock", [&] { fs::create_directory(lock); }, [&] { fs::remove(lock); },
         "a folder stands at " + lock.string()},
        {"a link to nothing at the lock",
         [&] { fs::create_symlink(fs::path(folder) / "nowhere", lock); }, [&] { fs::remove(lock); },
         "a symbolic link stands at " + lock.string()},
        {"a folder at the socket, with nowhere to move it",
         [&] { TestSupport::BlockSocketPlace(socket); },
         [&] { TestSupport::UnblockSocketPlace(socket); },
         "a folder stands at " + socket.string() + " and cannot be removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_NE(AEStartListening(us.c_str(), Arrived), noErr);
        EXPECT_FALSE(AEIsListening());
        const std::string problem = AEListeningProblem();
        EXPECT_EQ(problem.rfind(c.words, 0), 0u) << problem;
        c.clear();
        ASSERT_EQ(AEStartListening(us.c_str(), Arrived), noErr);
        EXPECT_EQ(AEListeningProblem(), "");
        AEStopListening();
        fs::remove(lock); // the lock file a listener leaves
    }
}

// A sender that finds the socket's name can connect, however slowly the
// listener gets going; a half-made socket left by a program that ended
// while it started is replaced.
TEST_F(Transport, TheSocketsNameAppearsOnlyOnceItAccepts) {
    const std::string us = "org.example.slow";
    std::string folder;
    ASSERT_EQ(AESockets::SocketFolder(true, folder), noErr);
    const std::string path = AESockets::SocketPath(folder, us);
    const std::string unready = AESockets::UnreadySocketPath(folder, us);
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, unready.c_str(), unready.size() + 1);
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }

    sSlowListen = true;
    std::atomic<bool> started{false};
    OSErr status = 1;
    std::thread starter([&] {
        status = AEStartListening(us.c_str(), Arrived);
        started = true;
    });
    bool seen = false;
    bool connected = false;
    while (!seen) {
        const bool done = started.load();
        seen = fs::exists(path);
        if (seen) {
            const int socket = AESockets::Connect(folder, us, nullptr);
            connected = socket >= 0;
            if (connected) {
                ::close(socket);
            }
        } else if (done) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    starter.join();
    sSlowListen = false;
    ASSERT_EQ(status, noErr);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(connected) << "the name was there before the socket accepted";
    EXPECT_FALSE(fs::exists(unready));
    AEStopListening();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Transport, OversizedMessagesAndObjectTokensAreRefused) {
    ASSERT_TRUE(mPeer.Start());
    OwnedDesc reply;

    // Refused before they leave.
    OwnedDesc huge = EventTo(mID, 'echo');
    const std::string text(AEFlatten::kMaxSize, 'x');
    AEPutParamPtr(huge.get(), keyDirectObject, typeChar, text.data(),
                  static_cast<Size>(text.size()));
    EXPECT_EQ(Send(huge, reply), memFullErr);
    OwnedDesc token = EventTo(mID, 'echo');
    AEPutParamPtr(token.get(), keyDirectObject, 'Obje', "\1\0\0\0\1\0\0\0", 8);
    EXPECT_EQ(Send(token, reply), errAEWrongDataType);

    // Replies that cannot travel come back as the peer's failure.
    EXPECT_EQ(Send(EventTo(mID, 'obje'), reply), errAEWrongDataType);
    EXPECT_EQ(Send(EventTo(mID, 'huge'), reply), memFullErr);

    // A message that claims too long a body is refused unread, and one
    // holding an object token is refused undispatched.
    Message oversized;
    oversized.kind = MessageKind::kEventWithReply;
    const int socket = RawConnect(mID);
    const std::uint8_t header[20] = {'M', 'r', 'A', 'E', 0, 0, 0, 1, 0, 0,
                                     0,   1,   0,   0,   0, 0, 1, 0, 0, 1};
    ASSERT_EQ(::send(socket, header, sizeof header, MSG_NOSIGNAL), 20);
    Message answer;
    ASSERT_EQ(AESockets::ReadMessage(socket, answer, std::nullopt), Outcome::kDone);
    ::close(socket);
    EXPECT_EQ(answer.kind, MessageKind::kFailure);
    EXPECT_EQ(answer.status, memFullErr);

    OwnedDesc disguised = EventTo(mID, 'echo');
    AEPutParamPtr(disguised.get(), keyDirectObject, 'Objf', "\1\0\0\0\1\0\0\0", 8);
    Message request = FlatRequest(disguised);
    const std::string flat(request.body.begin(), request.body.end());
    const std::size_t at = flat.find("Objf");
    ASSERT_NE(at, std::string::npos);
    request.body[at + 3] = 'e';
    ASSERT_EQ(Exchange(mID, request, answer), Outcome::kDone);
    EXPECT_EQ(answer.kind, MessageKind::kFailure);
    EXPECT_EQ(answer.status, errAECorruptData);

    OwnedDesc echo = EventTo(mID, 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "still here", 10);
    ASSERT_EQ(Send(echo, reply), noErr);
    EXPECT_EQ(TextResult(reply), "still here");
}

TEST_F(Transport, AnotherUsersConnectionIsClosedUnread) {
    const std::string us = "org.example.listener";
    ASSERT_EQ(AEStartListening(us.c_str(), Arrived), noErr);
    OwnedDesc echo = EventTo("org.example.sender", 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "hello", 5);
    const Message request = FlatRequest(echo);

    AESetPeerUserIDProc(AnotherUser);
    Message answer;
    EXPECT_EQ(Exchange(us, request, answer), Outcome::kClosed);
    EXPECT_FALSE(AEProcessNextReceivedEvent());

    AESetPeerUserIDProc(nullptr);
    Outcome outcome = Outcome::kClosed;
    std::thread client([&] { outcome = Exchange(us, request, answer); });
    ASSERT_TRUE(WaitForArrival());
    EXPECT_TRUE(AEProcessNextReceivedEvent());
    client.join();
    ASSERT_EQ(outcome, Outcome::kDone);
    ASSERT_EQ(answer.kind, MessageKind::kReply);
    OwnedDesc reply;
    ASSERT_EQ(AEFlatten::Unflatten(answer.body.data(), answer.body.size(), reply.get()), noErr);
    EXPECT_EQ(TextResult(reply), "hello");

    // This process is in the list while it listens.
    ProcessSerialNumber psn = {0, kNoProcess};
    ASSERT_EQ(GetNextProcess(&psn), noErr);
    EXPECT_EQ(psn.lowLongOfPSN, static_cast<UInt32>(::getpid()));
}

TEST_F(Transport, SendsToOurselvesAreDispatchedDirectly) {
    const std::string us = "org.example.self";
    EXPECT_FALSE(AEIsListening());
    ASSERT_EQ(AEStartListening(us.c_str(), Arrived), noErr);
    EXPECT_TRUE(AEIsListening());
    OwnedDesc reply;
    OwnedDesc events[] = {EventTo(us, 'echo'), EventTo(::getpid(), 'echo')};
    for (OwnedDesc& event : events) {
        AEPutParamPtr(event.get(), keyDirectObject, typeUTF8Text, "self", 4);
        EXPECT_EQ(Send(event, reply), noErr);
        EXPECT_EQ(TextResult(reply), "self");
    }
    EXPECT_EQ(sArrivals, 0);
    EXPECT_EQ(Send(EventTo("../escape", 'echo'), reply), paramErr);
    EXPECT_EQ(AEStartListening("../escape", Arrived), paramErr);
    AEStopListening();
    EXPECT_FALSE(AEIsListening());
}

TEST_F(Transport, TheApplicationAndTheReminderMonitorListenSideBySide) {
    // Copies of the peer under the two programs' file names take the two
    // programs' identifiers.
    const fs::path folder = fs::path(sRuntime) / "programs";
    fs::create_directory(folder);
    const char* names[][2] = {{"Merrow", "com.vantrell.Merrow"},
                              {"MerrowReminderMonitor", "com.vantrell.Merrow.ReminderMonitor"}};
    Peer peers[2];
    for (int i = 0; i < 2; ++i) {
        fs::copy_file(MERROW_AE_TEST_PEER, folder / names[i][0]);
        ASSERT_TRUE(peers[i].Start((folder / names[i][0]).string())) << names[i][0];
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i][1]);
        OwnedDesc echo = EventTo(names[i][1], 'echo');
        AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, names[i][0],
                      static_cast<Size>(std::strlen(names[i][0])));
        OwnedDesc reply;
        ASSERT_EQ(Send(echo, reply), noErr);
        EXPECT_EQ(TextResult(reply), names[i][0]);
        EXPECT_EQ(Send(EventTo(names[i][1], 'quit'), reply, kAENoReply), noErr);
        EXPECT_EQ(peers[i].Wait(), 0);
    }
    fs::remove_all(folder);
}

TEST_F(Transport, AnUnsafeSocketFolderIsNotUsed) {
    char pattern[] = "/tmp/merrow-ae-elsewhere-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path runtime = fs::path(pattern);
    fs::create_directory_symlink(runtime / "real", runtime / "merrow");
    fs::create_directory(runtime / "real");
    {
        const ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(AEStartListening("org.example.linked", Arrived), afpAccessDenied);
        OwnedDesc reply;
        EXPECT_EQ(Send(EventTo("org.example.linked", 'echo'), reply), procNotFound);
    }
    EXPECT_TRUE(fs::is_empty(runtime / "real"));
    fs::remove_all(runtime);
}

} // namespace

namespace {

// A message header announcing a body of the length, sent by hand.
void SendHeader(int socket, std::uint32_t length) {
    // Magic, version 1, kind 1 (an event wanting a reply), status 0.
    std::uint8_t header[20] = {'M', 'r', 'A', 'E', 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        header[16 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    ASSERT_EQ(::send(socket, header, sizeof header, MSG_NOSIGNAL), 20);
}

// Sends the bytes until they are all gone or the listener stops reading.
// Tells whether they all went (a send that a signal interrupts goes on).
bool SendBody(int socket, std::size_t size) {
    const std::vector<char> bytes(size, 'b');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(socket, bytes.data() + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// The status a listener answers a body of junk of the size with: the body's
// cap spent (memFullErr) or the junk read and refused (errAECorruptData).
SInt32 AnswerToJunk(const std::string& identifier, std::uint32_t size) {
    const int socket = RawConnect(identifier);
    SendHeader(socket, size);
    std::thread sender([&] { SendBody(socket, size); });
    Message answer;
    const Outcome outcome =
        AESockets::ReadMessage(socket, answer, AESockets::Clock::now() + std::chrono::seconds(30));
    ::shutdown(socket, SHUT_RDWR);
    sender.join();
    ::close(socket);
    return outcome == Outcome::kDone && answer.kind == MessageKind::kFailure ? answer.status : 0;
}

// Whether the listener has ended the connection: it drops a peer that has
// not sent its whole event within its transfer limit.
bool DroppedByListener(int socket) {
    pollfd descriptor{socket, POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 &&
           (descriptor.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The answer to a body of junk once the listener holds no other body: its
// share of the cap is free again once it has seen its holders go (bounded
// generously, as a loaded machine may take its time).
SInt32 AnswerToJunkOnceFree(const std::string& identifier, std::uint32_t size) {
    SInt32 status = memFullErr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (status == memFullErr && std::chrono::steady_clock::now() < giveUp) {
        status = AnswerToJunk(identifier, size);
    }
    return status;
}

} // namespace

// A header costs its sender nothing, so it reserves nothing: the listener's
// buffers grow as bytes arrive, and the bytes that all connections hold
// together are capped. A crowd of same-user senders can neither take the
// machine's memory nor keep out a small event.
TEST_F(Transport, AnnouncedBodiesReserveNothingAndHeldBodiesAreCapped) {
    const std::string us = "org.example.crowded";
    ASSERT_EQ(AEStartListening(us.c_str(), Arrived), noErr);
    const std::uint32_t largest = AEFlatten::kMaxSize;
    std::vector<int> sockets;
    // The probe means something only while the listener holds every peer
    // and its body: on a loaded machine, sending the bodies can take longer
    // than it waits for a peer's event, and a peer it dropped, or whose
    // body did not all go, leaves room. Such a round is run again once the
    // listener has let the peers go.
    SInt32 probed = 0;
    for (int round = 1; round <= 3; ++round) {
        for (int socket : sockets) {
            ::close(socket);
        }
        sockets.clear();
        if (round > 1) {
            ASSERT_EQ(AnswerToJunkOnceFree(us, 8 * 1024 * 1024), errAECorruptData);
        }
        for (int i = 0; i < 8; ++i) {
            sockets.push_back(RawConnect(us));
            SendHeader(sockets.back(), largest);
        }
        // Three peers each hold most of a largest body: nearly all of the
        // cap.
        std::vector<std::thread> senders;
        std::atomic<int> sent{0};
        for (int i = 0; i < 3; ++i) {
            sockets.push_back(RawConnect(us));
            SendHeader(sockets.back(), largest);
            senders.emplace_back([&sent, socket = sockets.back()] {
                sent += SendBody(socket, AEFlatten::kMaxSize - 1024 * 1024) ? 1 : 0;
            });
        }
        for (std::thread& sender : senders) {
            sender.join();
        }
        probed = AnswerToJunk(us, 8 * 1024 * 1024);
        const bool held =
            sent == 3 && std::none_of(sockets.begin(), sockets.end(), DroppedByListener);
        if (probed == memFullErr || held) {
            break;
        }
    }
    EXPECT_EQ(probed, memFullErr);

    // A small event still gets through.
    OwnedDesc echo = EventTo("org.example.sender", 'echo');
    AEPutParamPtr(echo.get(), keyDirectObject, typeUTF8Text, "small", 5);
    Message answer;
    Outcome outcome = Outcome::kClosed;
    std::thread client([&] { outcome = Exchange(us, FlatRequest(echo), answer); });
    ASSERT_TRUE(WaitForArrival());
    EXPECT_TRUE(AEProcessNextReceivedEvent());
    client.join();
    EXPECT_EQ(outcome, Outcome::kDone);
    EXPECT_EQ(answer.kind, MessageKind::kReply);

    // Once the holders are gone their share is free again.
    for (int socket : sockets) {
        ::close(socket);
    }
    EXPECT_EQ(AnswerToJunkOnceFree(us, 8 * 1024 * 1024), errAECorruptData);
}
