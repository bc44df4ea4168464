// What the sending and the listening sides of the transport between our
// programs share: the socket folder, socket names, connecting with the
// peer's credentials checked, and framed messages read and written within a
// deadline. Private to System/AppleEvents.
#pragma once

#include <MacTypes.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace AESockets {

using Clock = std::chrono::steady_clock;
// No value: no limit.
using Deadline = std::optional<Clock::time_point>;

// Whether the identifier may name a socket: 1 to 200 letters, digits, '.',
// '-' and '_', not starting with '.'.
bool IsPlainIdentifier(const std::string& identifier);

// The socket folder, created (mode 0700) when create is set. It must be a
// folder, not a link, owned by this user and entered by nobody else:
// afpAccessDenied otherwise, fnfErr when missing and not created.
OSErr SocketFolder(bool create, std::string& folder);

// The path of the identifier's socket in the folder.
std::string SocketPath(const std::string& folder, const std::string& identifier);
// The name the listener's socket has until it listens, in the folder: no
// sender looks for it there.
std::string UnreadySocketPath(const std::string& folder, const std::string& identifier);
// The path of the lock that the listener holds while it listens.
std::string LockPath(const std::string& folder, const std::string& identifier);

// The user ID that the peer of a connected socket is taken to have (the
// test seam, else its credentials), and its process ID.
bool PeerCredentials(int socket, uid_t& uid, pid_t& pid);

// Connects to the identifier's socket in the folder, and checks that the
// listener is this user's. -1 when nobody of ours listens there.
int Connect(const std::string& folder, const std::string& identifier, pid_t* listenerPID);

// The programs that listen now, by identifier.
struct LiveProgram {
    std::string identifier;
    pid_t pid = 0;
};
std::vector<LiveProgram> LivePrograms();

// The identifier this process listens under; empty when it does not.
std::string ListeningIdentifier();

// ---- Messages ----
//
// A message is a 20-byte header (the magic 'MrAE', the version 1, the kind,
// a status and the body's length, big-endian) and the body: a flattened
// event or reply, or nothing for a failure.
enum class MessageKind : std::uint32_t {
    kEventWithReply = 1,
    kEventWithoutReply = 2,
    kReply = 3,
    kFailure = 4,
};

struct Message {
    MessageKind kind = MessageKind::kFailure;
    SInt32 status = 0;
    std::vector<std::uint8_t> body;
};

enum class Outcome {
    kDone,
    kClosed,    // the peer closed the connection, or it failed
    kTimedOut,  // the deadline passed
    kStopped,   // the stop descriptor became readable
    kMalformed, // not a message of ours
    kOversized, // a body beyond the flattened form's cap
};

// A cap on the bytes that several readers hold together. A Share takes from
// it as bytes arrive and gives everything back when it ends.
class ByteBudget {
public:
    explicit ByteBudget(std::size_t limit)
        : mLimit(limit) {}
    ByteBudget(const ByteBudget&) = delete;
    ByteBudget& operator=(const ByteBudget&) = delete;

    class Share {
    public:
        explicit Share(ByteBudget& budget)
            : mBudget(budget) {}
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        // False, taking nothing, when the budget has not that many left.
        bool Grow(std::size_t bytes);

    private:
        ByteBudget& mBudget;
        std::size_t mBytes = 0;
    };

private:
    std::mutex mMutex;
    const std::size_t mLimit;
    std::size_t mHeld = 0;
};

// Writes the message. stopDescriptor, when not -1, ends the wait once it is
// readable.
Outcome WriteMessage(int socket, const Message& message, const Deadline& deadline,
                     int stopDescriptor = -1);
// Reads one message; an oversized body is not read. The body's buffer
// grows as its bytes arrive, never ahead of them from the announced length
// alone; with a share, each step is taken from its budget first, and a
// budget spent ends the read as kOversized.
Outcome ReadMessage(int socket, Message& message, const Deadline& deadline, int stopDescriptor = -1,
                    ByteBudget::Share* share = nullptr);

} // namespace AESockets
