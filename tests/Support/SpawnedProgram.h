// A program a test starts as a child, its standard output and error in
// files, killed and reaped when the object goes; and the output of a shell
// command.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class SpawnedProgram {
public:
    SpawnedProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                   const std::filesystem::path& errors)
        : mErrors(errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SpawnedProgram() {
        if (mPid > 0 && !mStatus) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool Started() const { return mPid > 0; }
    pid_t GetPid() const { return mPid; }
    // Sends the signal, while the program runs.
    void Signal(int number) {
        if (mPid > 0 && !mStatus) {
            ::kill(mPid, number);
        }
    }
    // The exit status once the program ended within the time; nothing when
    // it still runs then (or was ended by a signal).
    std::optional<int> WaitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!mStatus) {
            int status = 0;
            if (mPid > 0 && ::waitpid(mPid, &status, WNOHANG) == mPid) {
                mStatus = status;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!WIFEXITED(*mStatus)) {
            return std::nullopt;
        }
        return WEXITSTATUS(*mStatus);
    }
    // What the program wrote to its standard error so far.
    std::string Errors() const {
        std::ifstream in(mErrors, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    pid_t mPid = -1;
    std::optional<int> mStatus;
    std::filesystem::path mErrors;
};

// What the shell command printed on its standard output; empty on failure.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}
