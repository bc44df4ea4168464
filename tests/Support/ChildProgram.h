// A program a test starts as a child process, with its standard output on a
// pipe that the test reads line by line; the child is killed and reaped
// when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ChildProgram {
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() { Kill(); }

    // Starts the program with the arguments, in the folder when one is
    // given; false when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments = {},
               const std::filesystem::path& folder = {}) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        std::string path = program;
        std::vector<std::string> words = arguments;
        std::vector<char*> argv = {path.data()};
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&mPID, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        mOutput = pipe[0];
        if (spawned != 0) {
            mPID = -1;
        }
        return spawned == 0;
    }

    // A line of the child's output; what came of it when the output ends or
    // nothing more comes in 30 seconds (empty when nothing came).
    std::string ReadLine() {
        std::string line;
        ReadLine(line);
        return line;
    }

    // Reads a line into `line`; true only when it ended with a newline.
    bool ReadLine(std::string& line) {
        char c = 0;
        pollfd descriptor{mOutput, POLLIN, 0};
        while (::poll(&descriptor, 1, 30'000) > 0 && ::read(mOutput, &c, 1) == 1) {
            if (c == '\n') {
                return true;
            }
            line += c;
        }
        return false;
    }

    // Waits for the child to end; its exit status.
    int Wait() {
        int status = -1;
        if (mPID > 0) {
            ::waitpid(mPID, &status, 0);
            mPID = -1;
        }
        if (mOutput >= 0) {
            ::close(mOutput);
            mOutput = -1;
        }
        return status;
    }

    void Kill() {
        if (mPID > 0) {
            ::kill(mPID, SIGKILL);
        }
        Wait();
    }

    pid_t PID() const { return mPID; }

private:
    pid_t mPID = -1;
    int mOutput = -1;
};
