// The socket folder, connections with checked credentials, and framed
// messages with deadlines, for the transport between our programs.
#include "AESockets.h"

#include "AEFlatten.h"

#include <CoreServices/AETransport.h>
#include <CoreServices/Folders.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Null lets the kernel's credentials decide. It is atomic so that it can be set while other
// threads check their peers.
std::atomic<AEPeerUserIDProc> sPeerUserID{nullptr};

constexpr std::uint32_t kMagic = 'MrAE';
constexpr std::uint32_t kVersion = 1;
// Five 32-bit words, at offsets 0, 4, 8, 12 and 16; WriteMessage and ReadMessage must agree on
// them.
constexpr std::size_t kHeaderSize = 20;
constexpr const char* kSocketSuffix = ".sock";

// Makes the folder (mode 0700) when it is missing and create is set, and
// checks that it is a real folder of ours that nobody else may enter.
OSErr CheckFolder(const std::string& path, bool create) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test below even when it
    // points to a folder of ours.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return ioErr;
        }
        if (!create) {
            return fnfErr;
        }
        // EEXIST means that another program made the entry since the first lstat. The second lstat
        // then fetches its owner and type, which get the same checks as a folder found at once.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return ioErr;
        }
        if (::lstat(path.c_str(), &status) != 0) {
            return ioErr;
        }
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        return afpAccessDenied;
    }
    // A folder of ours that is too open is narrowed rather than refused: mode 0755 leaves 055
    // under the mask, so it becomes 0700.
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return afpAccessDenied;
    }
    return noErr;
}

// The base folder: $XDG_RUNTIME_DIR when it is an absolute path, else the
// private temporary folder.
OSErr BaseFolder(bool create, std::string& base) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, and two programs could then look in
    // different folders.
    if (runtime != nullptr && runtime[0] == '/') {
        base = runtime;
        return noErr;
    }
    FSRef ref{};
    if (OSErr status = FSFindFolder(kUserDomain, kTemporaryFolderType, create, &ref);
        status != noErr) {
        return status;
    }
    std::vector<UInt8> path(4096);
    if (FSRefMakePath(&ref, path.data(), static_cast<UInt32>(path.size())) != noErr) {
        return ioErr;
    }
    base = reinterpret_cast<const char*>(path.data());
    return noErr;
}

// False when the path and its terminating zero do not fit. Linux has 108 bytes here, so 107
// characters is the longest path that passes.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void PutWord(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetWord(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// Waits until the socket is ready for events, the deadline passes or the
// stop descriptor is readable.
AESockets::Outcome WaitFor(int socket, short events, const AESockets::Deadline& deadline,
                           int stopDescriptor) {
    // poll can return early for a signal or for the 60-second cap below. Each round works out the
    // time left from the fixed deadline again, so neither makes the whole wait longer.
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounding up matters for the last fraction: 0.4 ms left polls for 1 ms, where
            // rounding down would give 0 and report a timeout too early.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - AESockets::Clock::now());
            if (left.count() <= 0) {
                return AESockets::Outcome::kTimedOut;
            }
            timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        pollfd descriptors[2] = {{socket, events, 0}, {stopDescriptor, POLLIN, 0}};
        const int ready = ::poll(descriptors, stopDescriptor >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            return AESockets::Outcome::kClosed;
        }
        if (ready <= 0) {
            continue;
        }
        // The stop descriptor is looked at first, so a peer that keeps the socket busy cannot hold
        // off a stop.
        if (stopDescriptor >= 0 && descriptors[1].revents != 0) {
            return AESockets::Outcome::kStopped;
        }
        // poll also reports errors and hang-ups that were not asked for. They count as ready, and
        // the send or recv that follows finds out what happened.
        if (descriptors[0].revents != 0) {
            return AESockets::Outcome::kDone;
        }
    }
}

// The deadline is a point in time, so it covers the whole buffer and not each piece. With size 0
// the result is kDone without a look at the deadline or the stop descriptor.
AESockets::Outcome WriteAll(int socket, const std::uint8_t* data, std::size_t size,
                            const AESockets::Deadline& deadline, int stopDescriptor) {
    while (size > 0) {
        const auto outcome = WaitFor(socket, POLLOUT, deadline, stopDescriptor);
        if (outcome != AESockets::Outcome::kDone) {
            return outcome;
        }
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
        // process. MSG_DONTWAIT keeps the waiting in WaitFor, where the deadline and the stop
        // descriptor count. A send may take only part of the data; the loop goes on with the rest.
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return AESockets::Outcome::kClosed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return AESockets::Outcome::kDone;
}

AESockets::Outcome ReadAll(int socket, std::uint8_t* data, std::size_t size,
                           const AESockets::Deadline& deadline, int stopDescriptor) {
    while (size > 0) {
        const auto outcome = WaitFor(socket, POLLIN, deadline, stopDescriptor);
        if (outcome != AESockets::Outcome::kDone) {
            return outcome;
        }
        const ssize_t got = ::recv(socket, data, size, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return AESockets::Outcome::kClosed;
        }
        // Zero bytes mean that the peer has ended its side. Bytes are still wanted here, so a
        // message cut short also comes out as kClosed.
        if (got == 0) {
            return AESockets::Outcome::kClosed;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return AESockets::Outcome::kDone;
}

} // namespace

void AESetPeerUserIDProc(AEPeerUserIDProc proc) {
    sPeerUserID.store(proc);
}

namespace AESockets {

// The identifier becomes a file name, so the rules keep it inside the socket folder: no '/' can
// occur, and the ban on a leading dot rules out "..". The ranges are spelled out so that the
// locale has no say.
bool IsPlainIdentifier(const std::string& identifier) {
    if (identifier.empty() || identifier.size() > 200 || identifier[0] == '.') {
        return false;
    }
    return std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

// Both levels go through CheckFolder, the outer one first. The string is already filled in when a
// check fails, so it counts only with noErr.
OSErr SocketFolder(bool create, std::string& folder) {
    std::string base;
    if (OSErr status = BaseFolder(create, base); status != noErr) {
        return status;
    }
    // "/run/user/1000//" becomes "/run/user/1000"; the size test keeps a bare "/" from becoming
    // empty.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    folder = base + "/merrow";
    if (OSErr status = CheckFolder(folder, create); status != noErr) {
        return status;
    }
    folder += "/ae";
    return CheckFolder(folder, create);
}

std::string SocketPath(const std::string& folder, const std::string& identifier) {
    return folder + "/" + identifier + kSocketSuffix;
}

// The different ending also makes LivePrograms pass over it.
std::string UnreadySocketPath(const std::string& folder, const std::string& identifier) {
    return folder + "/" + identifier + ".new";
}

std::string LockPath(const std::string& folder, const std::string& identifier) {
    return folder + "/" + identifier + ".lock";
}

// On Linux a connecting socket sees the credentials its peer had when it called listen, so in
// Connect the process ID is the listener's. The seam replaces only the user ID.
bool PeerCredentials(int socket, uid_t& uid, pid_t& pid) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    pid = credentials.pid;
    const AEPeerUserIDProc seam = sPeerUserID.load();
    uid = seam != nullptr ? static_cast<uid_t>(seam(socket)) : credentials.uid;
    return true;
}

// The caller closes the descriptor returned. *listenerPID is written only on success.
int Connect(const std::string& folder, const std::string& identifier, pid_t* listenerPID) {
    sockaddr_un address{};
    if (!IsPlainIdentifier(identifier) || !MakeAddress(SocketPath(folder, identifier), address)) {
        return -1;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return -1;
    }
    uid_t uid = 0;
    pid_t pid = 0;
    // The owner is checked before the socket is handed out, so no message goes to a listener of
    // another user.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerCredentials(socket, uid, pid) || uid != ::geteuid()) {
        ::close(socket);
        return -1;
    }
    if (listenerPID != nullptr) {
        *listenerPID = pid;
    }
    return socket;
}

// A socket's file can outlast the program that made it, so a name counts only once a connection
// succeeds. The folder is not created for a mere look; without one the list is empty.
std::vector<LiveProgram> LivePrograms() {
    std::vector<LiveProgram> programs;
    std::string folder;
    if (SocketFolder(false, folder) != noErr) {
        return programs;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return programs;
    }
    const std::string suffix = kSocketSuffix;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        // The "<=" also skips a file named just ".sock", which would leave an empty identifier.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        LiveProgram program{name.substr(0, name.size() - suffix.size()), 0};
        const int socket = Connect(folder, program.identifier, &program.pid);
        if (socket >= 0) {
            ::close(socket);
            programs.push_back(std::move(program));
        }
    }
    ::closedir(directory);
    // readdir promises no order. GetNextProcess finds its place in a fresh list on each call, so
    // it needs the same order each time.
    std::sort(programs.begin(), programs.end(), [](const LiveProgram& a, const LiveProgram& b) {
        return a.identifier < b.identifier;
    });
    return programs;
}

// The size is checked before the header goes out, so an oversized body writes nothing. After a
// timeout, stop or close, the peer may hold part of a message, and another one on the same
// connection would be misread.
Outcome WriteMessage(int socket, const Message& message, const Deadline& deadline,
                     int stopDescriptor) {
    if (message.body.size() > AEFlatten::kMaxSize) {
        return Outcome::kOversized;
    }
    std::uint8_t header[kHeaderSize];
    PutWord(header, kMagic);
    PutWord(header + 4, kVersion);
    PutWord(header + 8, static_cast<std::uint32_t>(message.kind));
    // A negative status travels as its two's-complement bits: -1 goes out as 0xFFFFFFFF, and
    // ReadMessage casts it back to -1.
    PutWord(header + 12, static_cast<std::uint32_t>(message.status));
    PutWord(header + 16, static_cast<std::uint32_t>(message.body.size()));
    Outcome outcome = WriteAll(socket, header, sizeof header, deadline, stopDescriptor);
    if (outcome == Outcome::kDone) {
        outcome =
            WriteAll(socket, message.body.data(), message.body.size(), deadline, stopDescriptor);
    }
    return outcome;
}

ByteBudget::Share::~Share() {
    const std::lock_guard lock(mBudget.mMutex);
    mBudget.mHeld -= mBytes;
}

bool ByteBudget::Share::Grow(std::size_t bytes) {
    const std::lock_guard lock(mBudget.mMutex);
    // Comparing with what is left avoids a sum that could overflow. The held bytes stay within the
    // limit because they grow only after this test: with a limit of 100 and 90 held, 20 more are
    // refused and 10 are granted.
    if (bytes > mBudget.mLimit - mBudget.mHeld) {
        return false;
    }
    mBudget.mHeld += bytes;
    mBytes += bytes;
    return true;
}

// The message is filled in as it arrives, so after a failure it may hold a new kind and status
// with part of a body. Use it only after kDone.
Outcome ReadMessage(int socket, Message& message, const Deadline& deadline, int stopDescriptor,
                    ByteBudget::Share* share) {
    std::uint8_t header[kHeaderSize];
    if (Outcome outcome = ReadAll(socket, header, sizeof header, deadline, stopDescriptor);
        outcome != Outcome::kDone) {
        return outcome;
    }
    const std::uint32_t kind = GetWord(header + 8);
    // The range test makes the cast to MessageKind below valid; a new kind must widen it.
    if (GetWord(header) != kMagic || GetWord(header + 4) != kVersion || kind < 1 || kind > 4) {
        return Outcome::kMalformed;
    }
    message.kind = static_cast<MessageKind>(kind);
    message.status = static_cast<SInt32>(GetWord(header + 12));
    const std::uint32_t length = GetWord(header + 16);
    if (length > AEFlatten::kMaxSize) {
        return Outcome::kOversized;
    }
    // A header costs its sender nothing, so the announced length reserves
    // nothing either: the buffer grows a step at a time as the body comes.
    constexpr std::size_t kStep = 64 * 1024;
    message.body.clear();
    while (message.body.size() < length) {
        const std::size_t done = message.body.size();
        // The last step is what remains: a length of 150,000 is read as 65,536, 65,536 and 18,928
        // bytes.
        const std::size_t step = std::min(kStep, length - done);
        // The share is charged before the buffer grows and keeps the charge after a failed read,
        // until it is destroyed. Several messages read with one share add up.
        if (share != nullptr && !share->Grow(step)) {
            return Outcome::kOversized;
        }
        message.body.resize(done + step);
        if (Outcome outcome =
                ReadAll(socket, message.body.data() + done, step, deadline, stopDescriptor);
            outcome != Outcome::kDone) {
            return outcome;
        }
    }
    return Outcome::kDone;
}

} // namespace AESockets
