// A virtual X screen of a test's own (Xvfb), on the first free display,
// ended (and reaped) with the object or when the test ends it: a program
// started on it meets its display going away.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

extern char** environ;

class XServer {
public:
    XServer() {
        int pipe[2] = {-1, -1};
        if (::pipe(pipe) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                              "1024x768x24", "-nolisten",  "tcp", nullptr};
        if (posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // It writes its display number once it accepts connections.
        pollfd ready{pipe[0], POLLIN, 0};
        char number[16] = {};
        if (mPid > 0 && ::poll(&ready, 1, 20000) == 1 &&
            ::read(pipe[0], number, sizeof number - 1) > 0) {
            mDisplay = ":" + std::string(number, std::strcspn(number, "\n"));
        }
        ::close(pipe[0]);
    }
    ~XServer() { End(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when no screen could be started.
    const std::string& Display() const { return mDisplay; }
    void End() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};
