#include "Vantrell/ChildReaper.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Vantrell {

namespace {

// A descriptor that becomes readable when the child ends (close-on-exec),
// or -1. Called through syscall(): this C library's declaration of
// pidfd_open lacks C linkage.
int ProcessDescriptor(pid_t child) {
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
}

void WaitFor(pid_t child) {
    while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// One thread watches every handed-over child through a process descriptor
// and waits for each as it ends; a wake-up pipe tells it of new children.
// It lives as long as the process: it is never destroyed, so no child is
// lost to the order in which statics end.
class Reaper {
public:
    Reaper() {
        if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
            mWake[0] = mWake[1] = -1;
            return;
        }
        std::thread([this] { Run(); }).detach();
    }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    void Adopt(pid_t child) {
        if (mWake[1] == -1) {
            WaitInThreadOfItsOwn(child);
            return;
        }
        {
            const std::scoped_lock lock(mLock);
            mArrived.push_back(child);
        }
        const char byte = 0;
        // A full pipe already holds a wake-up the thread has not read.
        [[maybe_unused]] const ssize_t written = ::write(mWake[1], &byte, 1);
    }

private:
    struct Watched {
        pid_t mChild;
        int mDescriptor;
    };

    // Where process descriptors are not available, one thread per child.
    static void WaitInThreadOfItsOwn(pid_t child) {
        std::thread([child] { WaitFor(child); }).detach();
    }

    void Run() {
        std::vector<Watched> watched;
        std::vector<pollfd> descriptors;
        for (;;) {
            descriptors.assign(1, pollfd{mWake[0], POLLIN, 0});
            for (const Watched& each : watched) {
                descriptors.push_back(pollfd{each.mDescriptor, POLLIN, 0});
            }
            if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
                if (errno != EINTR) {
                    // Too many to watch: each goes to a thread of its own.
                    for (const Watched& each : watched) {
                        ::close(each.mDescriptor);
                        WaitInThreadOfItsOwn(each.mChild);
                    }
                    watched.clear();
                }
                continue;
            }
            std::vector<Watched> running;
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (descriptors[i + 1].revents != 0) {
                    WaitFor(watched[i].mChild);
                    ::close(watched[i].mDescriptor);
                } else {
                    running.push_back(watched[i]);
                }
            }
            watched = std::move(running);
            if (descriptors[0].revents != 0) {
                char bytes[64];
                while (::read(mWake[0], bytes, sizeof bytes) > 0) {
                }
                for (pid_t child : TakeArrived()) {
                    const int descriptor = ProcessDescriptor(child);
                    if (descriptor == -1) {
                        WaitInThreadOfItsOwn(child);
                    } else {
                        watched.push_back(Watched{child, descriptor});
                    }
                }
            }
        }
    }

    std::vector<pid_t> TakeArrived() {
        const std::scoped_lock lock(mLock);
        return std::exchange(mArrived, {});
    }

    int mWake[2] = {-1, -1};
    std::mutex mLock;
    std::vector<pid_t> mArrived;
};

} // namespace

void ReapChildWhenItEnds(int processID) {
    if (processID <= 0) {
        return;
    }
    // Deliberately never destroyed (see Reaper).
    static Reaper* const sReaper = new Reaper;
    sReaper->Adopt(processID);
}

} // namespace Vantrell
