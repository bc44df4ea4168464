#include "OSAChild.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace OSAChild {

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : mFD(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return mFD; }
    int* Address() { return &mFD; }
    void Close() {
        if (mFD >= 0) {
            ::close(mFD);
        }
        mFD = -1;
    }

private:
    int mFD = -1;
};

// A pipe whose read end this process polls and whose write end the child
// gets; neither leaks into other children (close-on-exec).
struct CapturePipe {
    Descriptor mRead;
    Descriptor mWrite;
    std::string* mInto = nullptr;
    std::size_t mCap = 0;

    int Open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return errno;
        }
        *mRead.Address() = ends[0];
        *mWrite.Address() = ends[1];
        // Only this end: the child's end stays blocking, as programs expect
        // of their standard output.
        const int flags = ::fcntl(ends[0], F_GETFL);
        if (flags == -1 || ::fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0) {
            return errno;
        }
        return 0;
    }

    // Reads what is there (a bounded amount, so a writer faster than this
    // cannot hold it); keeps what fits under the cap and drops the rest, so
    // the child never blocks on a full pipe. Closes the end at end of file.
    void ReadAvailable() {
        char buffer[65536];
        for (int chunks = 0; chunks < 64 && mRead.Get() >= 0; ++chunks) {
            const ssize_t got = ::read(mRead.Get(), buffer, sizeof buffer);
            if (got > 0) {
                const std::size_t room = mCap - std::min(mCap, mInto->size());
                mInto->append(buffer, std::min(room, static_cast<std::size_t>(got)));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else if (got < 0 && errno == EAGAIN) {
                return;
            } else {
                mRead.Close();
            }
        }
    }
};

// A descriptor that becomes readable when the child ends, or -1. Called
// through syscall(): the C library may not declare it.
int ProcessDescriptor(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

// Whether the child has ended, leaving it to be waited for (it keeps its
// process ID, and so its group's ID, until then).
bool HasEnded(pid_t child) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return true; // nothing left to wait for
        }
    }
    return info.si_pid == child;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
}

// Waits until the child ends or the deadline passes, reading both pipes
// meanwhile; true when it ended.
bool WaitWhileReading(pid_t child, int processDescriptor, CapturePipe* pipes, std::size_t count,
                      Clock::time_point deadline) {
    for (;;) {
        if (HasEnded(child)) {
            return true;
        }
        const int left = MillisecondsUntil(deadline);
        if (left == 0) {
            return false;
        }
        pollfd descriptors[3];
        nfds_t used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (pipes[i].mRead.Get() >= 0) {
                descriptors[used++] = pollfd{pipes[i].mRead.Get(), POLLIN, 0};
            }
        }
        if (processDescriptor >= 0) {
            descriptors[used++] = pollfd{processDescriptor, POLLIN, 0};
        }
        // Without a process descriptor the end is noticed by looking again
        // every few milliseconds.
        const int timeout = processDescriptor >= 0 ? left : std::min(left, 10);
        if (::poll(descriptors, used, timeout) < 0 && errno != EINTR) {
            ::usleep(1000);
        }
        for (std::size_t i = 0; i < count; ++i) {
            pipes[i].ReadAvailable();
        }
    }
}

void Reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// Takes the child's status; it has ended.
void Collect(pid_t child, Outcome& outcome) {
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(child, &status, 0);
    } while (got == -1 && errno == EINTR);
    outcome.mKind = Outcome::kExited;
    if (got == child && WIFEXITED(status)) {
        outcome.mExitStatus = WEXITSTATUS(status);
    } else {
        outcome.mSignalled = true;
    }
}

} // namespace

Outcome Run(const std::string& path, const std::vector<std::string>& arguments,
            const Limits& limits) {
    Outcome outcome;
    CapturePipe pipes[2];
    pipes[0].mInto = &outcome.mOutput;
    pipes[0].mCap = limits.mOutputCap;
    pipes[1].mInto = &outcome.mErrors;
    pipes[1].mCap = limits.mErrorCap;
    for (CapturePipe& each : pipes) {
        if (const int error = each.Open(); error != 0) {
            outcome.mStartError = error;
            return outcome;
        }
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& each : arguments) {
        argv.push_back(const_cast<char*>(each.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
        outcome.mStartError = error;
        return outcome;
    }
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        outcome.mStartError = error;
        return outcome;
    }
    sigset_t defaults;
    sigset_t mask;
    sigfillset(&defaults);
    sigemptyset(&mask);
    int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) {
        error = posix_spawn_file_actions_adddup2(&actions, pipes[0].mWrite.Get(), 1);
    }
    if (error == 0) {
        error = posix_spawn_file_actions_adddup2(&actions, pipes[1].mWrite.Get(), 2);
    }
    if (error == 0) {
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    // Its own process group, so that a stop reaches what it started too;
    // signal dispositions and mask as a freshly started program expects.
    if (error == 0) {
        error = posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (error == 0) {
        error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    if (error == 0) {
        error = posix_spawnattr_setsigmask(&attributes, &mask);
    }
    if (error == 0) {
        error = posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    pid_t child = 0;
    if (error == 0) {
        error = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        outcome.mStartError = error;
        return outcome;
    }
    for (CapturePipe& each : pipes) {
        each.mWrite.Close();
    }

    const Descriptor processDescriptor(ProcessDescriptor(child));
    if (WaitWhileReading(child, processDescriptor.Get(), pipes, 2,
                         Clock::now() + limits.mRunTime)) {
        // What it wrote before it ended; a background program that still
        // holds the pipes is not waited for.
        for (CapturePipe& each : pipes) {
            each.ReadAvailable();
        }
        Collect(child, outcome);
        return outcome;
    }

    // Too long: the whole group is asked to end, then made to. The child
    // keeps its process ID reserved until it is waited for, so the group's
    // ID cannot name another group meanwhile.
    ::kill(-child, SIGTERM);
    WaitWhileReading(child, processDescriptor.Get(), pipes, 2, Clock::now() + limits.mGrace);
    ::kill(-child, SIGKILL);
    Reap(child);
    outcome.mKind = Outcome::kTimedOut;
    return outcome;
}

} // namespace OSAChild
