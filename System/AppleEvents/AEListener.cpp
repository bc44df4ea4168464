// Listening for events from our other programs: a thread accepts
// connections on the program's socket, a thread per connection reads one
// event and hands it to the main thread through the arrival notice, and the
// reply that the main thread's dispatch made goes back on the connection.
#include "AEFlatten.h"
#include "AESockets.h"
#include "AEStorage.h"

#include <CoreServices/AETransport.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using AESockets::Message;
using AESockets::MessageKind;
using AESockets::Outcome;

// How long a connection may take to deliver its event, and the reply to be
// taken back; and how many connections are served at once.
constexpr auto kTransferLimit = std::chrono::seconds(60);
// How long a reply may take to write once its event was handled.
constexpr auto kReplyFlushLimit = std::chrono::seconds(5);
constexpr std::size_t kMaxConnections = 64;
// The event bodies that all connections hold together: room for a few of
// the largest at once, however many peers announce large ones.
constexpr std::size_t kMaxHeldBytes = 3 * AEFlatten::kMaxSize;

// An event received and waiting for the main thread.
struct Job {
    AppleEvent event{typeNull, nullptr};
    bool wantsReply = false;
    bool done = false;
    Message reply;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { AEDisposeDesc(&event); }
};

struct Connection {
    std::thread thread;
    bool finished = false;
};

struct Listener {
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // A program can end through exit() while it listens (the windowing
    // library ends it so when its display goes away): the threads stop
    // and are joined then, as a thread still running at its destruction
    // would end the program through std::terminate.
    ~Listener();

    std::mutex mutex;
    std::condition_variable jobDone;
    std::string identifier;
    std::string socketPath;
    AEArrivalNotifyProc notify = nullptr;
    int listenSocket = -1;
    int lockFile = -1;
    int stopPipe[2] = {-1, -1};
    bool stopping = false;
    std::thread acceptor;
    std::vector<std::unique_ptr<Connection>> connections;
    std::deque<std::shared_ptr<Job>> jobs;
    AESockets::ByteBudget bodies{kMaxHeldBytes};
};

Listener& State() {
    static Listener listener;
    return listener;
}

void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

Message Failure(OSErr status) {
    Message message;
    message.kind = MessageKind::kFailure;
    message.status = status;
    return message;
}

// Serves one connection: checks the peer, reads its event, queues it for
// the main thread and, when the sender waits, writes back the reply.
void Serve(Listener& state, int socket, int stopDescriptor) {
    uid_t uid = 0;
    pid_t pid = 0;
    if (!AESockets::PeerCredentials(socket, uid, pid) || uid != ::geteuid()) {
        return; // another user's: closed unread
    }
    Message request;
    // Held until the connection ends: the body, then the event made of it.
    AESockets::ByteBudget::Share share(state.bodies);
    const auto deadline = AESockets::Clock::now() + kTransferLimit;
    const Outcome outcome =
        AESockets::ReadMessage(socket, request, deadline, stopDescriptor, &share);
    if (outcome == Outcome::kOversized) {
        AESockets::WriteMessage(socket, Failure(memFullErr), deadline, stopDescriptor);
        return;
    }
    if (outcome != Outcome::kDone || (request.kind != MessageKind::kEventWithReply &&
                                      request.kind != MessageKind::kEventWithoutReply)) {
        return;
    }
    auto job = std::make_shared<Job>();
    job->wantsReply = request.kind == MessageKind::kEventWithReply;
    if (AEFlatten::Unflatten(request.body.data(), request.body.size(), &job->event) != noErr ||
        !AEStorage::IsEvent(job->event)) {
        if (job->wantsReply) {
            AESockets::WriteMessage(socket, Failure(errAECorruptData), deadline, stopDescriptor);
        }
        return;
    }
    AEArrivalNotifyProc notify = nullptr;
    {
        const std::lock_guard lock(state.mutex);
        if (state.stopping) {
            return;
        }
        state.jobs.push_back(job);
        notify = state.notify;
    }
    notify();
    if (!job->wantsReply) {
        return;
    }
    Message reply;
    {
        std::unique_lock lock(state.mutex);
        state.jobDone.wait(lock, [&] { return job->done || state.stopping; });
        if (!job->done) {
            return;
        }
        reply = std::move(job->reply);
    }
    // A handled event's reply is written even when listening stops now: a
    // quit handler's reply would otherwise be lost as the loop ends, and
    // its sender would take the quit for a failure. The sender waits for
    // it, so it is read at once; the short limit bounds the stop.
    AESockets::WriteMessage(socket, reply, AESockets::Clock::now() + kReplyFlushLimit);
}

// Joins the connections that have finished.
void Reap(Listener& state, std::unique_lock<std::mutex>& lock) {
    std::vector<std::unique_ptr<Connection>> finished;
    auto& connections = state.connections;
    for (auto& connection : connections) {
        if (connection->finished) {
            finished.push_back(std::move(connection));
        }
    }
    std::erase(connections, nullptr);
    lock.unlock();
    for (auto& connection : finished) {
        connection->thread.join();
    }
    lock.lock();
}

void Accept(Listener& state, int listenSocket, int stopDescriptor) {
    for (;;) {
        pollfd descriptors[2] = {{listenSocket, POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (descriptors[1].revents != 0) {
            return;
        }
        const int socket = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: let the connections end first.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        std::unique_lock lock(state.mutex);
        Reap(state, lock);
        if (state.connections.size() >= kMaxConnections) {
            ::close(socket);
            continue;
        }
        Connection& connection = *state.connections.emplace_back(std::make_unique<Connection>());
        connection.thread = std::thread([&state, &connection, socket, stopDescriptor] {
            Serve(state, socket, stopDescriptor);
            ::close(socket);
            const std::lock_guard done(state.mutex);
            connection.finished = true;
        });
    }
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Why the last start of listening failed, in words; empty after a start
// that succeeded or found another copy listening.
std::mutex sProblemMutex;
std::string sProblem;

// Says on standard error, in words, what keeps the program from listening
// and what to do, and keeps the words for AEListeningProblem; the caller
// reports that it does not listen.
void TellCannotListen(const std::string& what) {
    std::fprintf(stderr, "Apple events: %s.\n", what.c_str());
    const std::lock_guard lock(sProblemMutex);
    sProblem = what;
}

void ForgetProblem() {
    const std::lock_guard lock(sProblemMutex);
    sProblem.clear();
}

// Says what keeps the lock file from being opened.
void TellCannotOpenLock(const std::string& path, int error) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        TellCannotListen("a folder stands at " + path +
                         ", where the program keeps the lock of the copy that listens; remove it");
    } else if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        TellCannotListen("a symbolic link stands at " + path +
                         ", where the program keeps the lock of the copy that listens; remove it");
    } else {
        TellCannotListen(path + " cannot be opened (" + std::strerror(error) + ")");
    }
}

// Whether a socket at the path accepts connections: a program listens there.
// Only a refused connection means that nobody does; a listener too busy to
// take one more counts as alive. The peer's user is set when it accepted.
bool Accepts(const std::string& path, uid_t& peerUser) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return false;
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return true;
    }
    bool alive = true;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        pid_t pid = 0;
        if (!AESockets::PeerCredentials(probe, peerUser, pid)) {
            peerUser = ::geteuid();
        }
    } else {
        peerUser = ::geteuid();
        alive = errno != ECONNREFUSED && errno != ENOENT;
    }
    ::close(probe);
    return alive;
}

// Moves a folder that holds things aside, under a new name in the same
// folder, so that nothing in it is lost; the new name in moved.
bool MoveAside(const std::string& path, std::string& moved) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        moved = path + ".moved-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Frees one of the names of the identifier's socket. The caller holds the
// identifier's lock, so no copy of the program that keeps to it listens
// there. A socket that still accepts connections is left alone all the
// same (a copy whose lock went with a cleaned folder, or someone else's):
// dupFNErr for a copy of ours, which takes the program's events. Anything
// else that stands there is stale or stray, and the folder is the
// program's own: a socket nobody listens on, a link (removed, never
// followed), a file, an empty folder are removed; a folder that holds
// things is moved aside. What cannot be freed is said in words.
OSErr FreeName(const std::string& identifier, const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return noErr;
        }
        TellCannotListen(path + " cannot be looked at (" + std::strerror(error) + ")");
        return ioErr;
    }
    if (S_ISSOCK(status.st_mode)) {
        uid_t user = 0;
        if (Accepts(path, user)) {
            if (user == ::geteuid()) {
                return dupFNErr;
            }
            TellCannotListen("another user's program listens on " + path +
                             "; end it, or remove the socket as that user");
            return afpAccessDenied;
        }
    }
    int error = 0;
    if (S_ISDIR(status.st_mode)) {
        if (::rmdir(path.c_str()) == 0) {
            return noErr;
        }
        error = errno;
        if (error == ENOTEMPTY || error == EEXIST) {
            std::string moved;
            if (MoveAside(path, moved)) {
                std::fprintf(stderr,
                             "Apple events: a folder stood where %s listens; it was moved, with "
                             "what it holds, to %s.\n",
                             identifier.c_str(), moved.c_str());
                return noErr;
            }
            error = errno;
        }
    } else {
        if (::unlink(path.c_str()) == 0) {
            return noErr;
        }
        error = errno;
    }
    if (error == ENOENT) {
        return noErr;
    }
    const char* what = S_ISDIR(status.st_mode)    ? "a folder"
                       : S_ISLNK(status.st_mode)  ? "a link"
                       : S_ISSOCK(status.st_mode) ? "an old socket"
                                                  : "a file";
    TellCannotListen(std::string(what) + " stands at " + path + " and cannot be removed (" +
                     std::strerror(error) + "); remove it by hand");
    return error == EACCES || error == EPERM ? afpAccessDenied : ioErr;
}

// Listens at the path, in place of whatever stale or stray thing stood
// there (see FreeName). The socket is bound, given its mode and set
// listening under a name of its own in the same folder, then renamed into
// place: a sender that finds the name can connect at once.
OSErr Bind(const std::string& identifier, const std::string& path, const std::string& unready,
           int& listenSocket) {
    sockaddr_un address{};
    if (!MakeAddress(path, address) || !MakeAddress(unready, address)) {
        return bdNamErr;
    }
    if (OSErr status = FreeName(identifier, unready); status != noErr) {
        return status;
    }
    if (OSErr status = FreeName(identifier, path); status != noErr) {
        return status;
    }
    listenSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket < 0) {
        return ioErr;
    }
    if (::bind(listenSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        CloseDescriptor(listenSocket);
        return ioErr;
    }
    if (::chmod(unready.c_str(), 0600) != 0 || ::listen(listenSocket, 16) != 0 ||
        ::rename(unready.c_str(), path.c_str()) != 0) {
        ::unlink(unready.c_str());
        CloseDescriptor(listenSocket);
        return ioErr;
    }
    return noErr;
}

} // namespace

std::string AESockets::ListeningIdentifier() {
    Listener& state = State();
    const std::lock_guard lock(state.mutex);
    return state.identifier;
}

OSErr AEStartListening(const char* bundleIdentifier, AEArrivalNotifyProc notify) {
    if (bundleIdentifier == nullptr || notify == nullptr ||
        !AESockets::IsPlainIdentifier(bundleIdentifier)) {
        return paramErr;
    }
    AEStopListening();
    ForgetProblem();
    std::string folder;
    if (OSErr status = AESockets::SocketFolder(true, folder); status != noErr) {
        TellCannotListen(status == afpAccessDenied
                             ? "the folder for its socket is not a private folder of this user's"
                             : "the folder for its socket cannot be made");
        return status;
    }
    Listener& state = State();
    const std::string lockPath = AESockets::LockPath(folder, bundleIdentifier);
    int lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFile < 0) {
        TellCannotOpenLock(lockPath, errno);
        return ioErr;
    }
    if (::flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFile);
        return dupFNErr;
    }
    const std::string path = AESockets::SocketPath(folder, bundleIdentifier);
    int listenSocket = -1;
    int stopPipe[2] = {-1, -1};
    OSErr status = Bind(bundleIdentifier, path,
                        AESockets::UnreadySocketPath(folder, bundleIdentifier), listenSocket);
    if (status == noErr && ::pipe2(stopPipe, O_CLOEXEC) != 0) {
        status = ioErr;
    }
    if (status != noErr && status != dupFNErr && AEListeningProblem().empty()) {
        TellCannotListen("its socket " + path + " cannot be made");
    }
    if (status != noErr) {
        CloseDescriptor(listenSocket);
        ::close(lockFile);
        return status;
    }
    const std::lock_guard lock(state.mutex);
    state.identifier = bundleIdentifier;
    state.socketPath = path;
    state.notify = notify;
    state.listenSocket = listenSocket;
    state.lockFile = lockFile;
    state.stopPipe[0] = stopPipe[0];
    state.stopPipe[1] = stopPipe[1];
    state.stopping = false;
    state.acceptor = std::thread(Accept, std::ref(state), listenSocket, stopPipe[0]);
    return noErr;
}

namespace {

// Stops the threads, joins them and releases the socket, the lock and the
// events not yet handled; nothing when the program does not listen.
void StopListening(Listener& state) {
    std::thread acceptor;
    std::vector<std::unique_ptr<Connection>> connections;
    std::deque<std::shared_ptr<Job>> jobs;
    {
        const std::lock_guard lock(state.mutex);
        if (state.listenSocket < 0) {
            return;
        }
        state.stopping = true;
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(state.stopPipe[1], &stop, 1);
        acceptor = std::move(state.acceptor);
    }
    state.jobDone.notify_all();
    acceptor.join();
    {
        const std::lock_guard lock(state.mutex);
        connections.swap(state.connections);
    }
    for (auto& connection : connections) {
        connection->thread.join();
    }
    const std::lock_guard lock(state.mutex);
    jobs.swap(state.jobs);
    ::unlink(state.socketPath.c_str());
    CloseDescriptor(state.listenSocket);
    CloseDescriptor(state.stopPipe[0]);
    CloseDescriptor(state.stopPipe[1]);
    CloseDescriptor(state.lockFile);
    state.identifier.clear();
    state.socketPath.clear();
    state.notify = nullptr;
}

Listener::~Listener() {
    StopListening(*this);
}

} // namespace

std::string AEListeningProblem() {
    const std::lock_guard lock(sProblemMutex);
    return sProblem;
}

void AEStopListening() {
    StopListening(State());
}

Boolean AEIsListening() {
    Listener& state = State();
    const std::lock_guard lock(state.mutex);
    return state.listenSocket >= 0;
}

Boolean AEProcessNextReceivedEvent() {
    Listener& state = State();
    std::shared_ptr<Job> job;
    {
        const std::lock_guard lock(state.mutex);
        if (state.jobs.empty()) {
            return false;
        }
        job = std::move(state.jobs.front());
        state.jobs.pop_front();
    }
    AppleEvent answer{typeNull, nullptr};
    AEStorage::DispatchHere(job->event, job->wantsReply, &answer);
    Message reply;
    if (job->wantsReply) {
        reply.kind = MessageKind::kReply;
        if (OSErr status = AEFlatten::Flatten(answer, reply.body); status != noErr) {
            reply = Failure(status);
        }
    }
    AEDisposeDesc(&answer);
    {
        const std::lock_guard lock(state.mutex);
        job->reply = std::move(reply);
        job->done = true;
    }
    state.jobDone.notify_all();
    return true;
}
