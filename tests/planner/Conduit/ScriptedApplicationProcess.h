// The scripted application (ScriptedApplication/) run as a child process
// for a test, with its standard output, one line per event it took, on a
// pipe.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The scripted application, started with its standard output on a pipe.
class ScriptedApplicationProcess {
public:
    ScriptedApplicationProcess() = default;
    ScriptedApplicationProcess(const ScriptedApplicationProcess&) = delete;
    ScriptedApplicationProcess& operator=(const ScriptedApplicationProcess&) = delete;
    ~ScriptedApplicationProcess() {
        if (mPID > 0) {
            ::kill(mPID, SIGKILL);
            int status = 0;
            ::waitpid(mPID, &status, 0);
        }
        if (mOutput >= 0) {
            ::close(mOutput);
        }
    }

    // Starts it with the arguments; true once it listens.
    bool Start(const std::vector<std::string>& arguments) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        std::vector<std::string> words = {MERROW_TEST_SCRIPTED_APPLICATION};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&mPID, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        mOutput = pipe[0];
        return spawned == 0 && Line() == "ready";
    }

    // Its next line; "(none)" when none comes within 30 seconds.
    std::string Line() {
        std::string line;
        char c = 0;
        pollfd descriptor{mOutput, POLLIN, 0};
        while (::poll(&descriptor, 1, 30'000) > 0 && ::read(mOutput, &c, 1) == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return "(none)";
    }

private:
    pid_t mPID = -1;
    int mOutput = -1;
};
