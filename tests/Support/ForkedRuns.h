// Pieces of work run each in a child process of its own, a few at a time, for
// the figures a person reads: a crash or a hang is counted rather than ending
// the count. Each child hands back the text its work returned through a pipe;
// one still running after the bound is killed and counts as hung.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The number a variable of the environment names, or the fallback: the
// settings of a figures run.
inline long EnvironmentNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : fallback;
}

class ForkedRuns {
public:
    // How a run ended. `key` and `slot` are the caller's, as Start took them.
    struct Ended {
        long key = 0;
        std::size_t slot = 0;
        std::string output;
        bool hung = false;
        // The signal that ended the child, or 0.
        int signal = 0;
        // Whether the child wrote all the work's text and ended by itself.
        bool whole = false;
    };

    ForkedRuns(long jobs, std::chrono::seconds bound, std::function<void(const Ended&)> ended)
        : mJobs(jobs)
        , mBound(bound)
        , mEnded(std::move(ended)) {}
    ~ForkedRuns() { Wait(); }
    ForkedRuns(const ForkedRuns&) = delete;
    ForkedRuns& operator=(const ForkedRuns&) = delete;

    // Runs the work in a child once fewer than `jobs` run; false when no
    // child could be made.
    bool Start(long key, std::size_t slot, const std::function<std::string()>& work) {
        while (static_cast<long>(mRunning.size()) >= mJobs) {
            Reap();
        }
        int ends[2];
        if (::pipe(ends) != 0) {
            return false;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        if (pid == 0) {
            ::close(ends[0]);
            const std::string result = work();
            const ssize_t written = ::write(ends[1], result.data(), result.size());
            ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
        }
        ::close(ends[1]);
        mRunning[pid] = {key, slot, ends[0], std::chrono::steady_clock::now(), {}};
        return true;
    }

    // Waits until every run has ended.
    void Wait() {
        while (!mRunning.empty()) {
            Reap();
        }
    }

private:
    struct Running {
        long key;
        std::size_t slot;
        int pipe;
        std::chrono::steady_clock::time_point started;
        std::string output;
    };

    void Finish(pid_t pid, bool hung) {
        const Running run = std::move(mRunning.at(pid));
        mRunning.erase(pid);
        if (hung) {
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(run.pipe);
        Ended ended{run.key, run.slot, run.output, hung, 0, false};
        if (!hung && WIFSIGNALED(status)) {
            ended.signal = WTERMSIG(status);
        }
        ended.whole = !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        mEnded(ended);
    }

    void Reap() {
        std::vector<pollfd> fds;
        std::vector<pid_t> pids;
        for (const auto& [pid, run] : mRunning) {
            fds.push_back({run.pipe, POLLIN, 0});
            pids.push_back(pid);
        }
        ::poll(fds.data(), fds.size(), 200);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            Running& run = mRunning.at(pids[i]);
            if ((fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char block[4096];
                const ssize_t count = ::read(run.pipe, block, sizeof block);
                if (count > 0) {
                    run.output.append(block, static_cast<std::size_t>(count));
                    continue;
                }
                Finish(pids[i], false);
            } else if (std::chrono::steady_clock::now() - run.started > mBound) {
                Finish(pids[i], true);
            }
        }
    }

    long mJobs;
    std::chrono::seconds mBound;
    std::function<void(const Ended&)> mEnded;
    std::map<pid_t, Running> mRunning;
};

} // namespace TestSupport
