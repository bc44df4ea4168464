// Runs a script program to its end: no shell, standard input from
// /dev/null, standard output and error captured up to a cap, a bounded wait.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace OSAChild {

struct Outcome {
    enum Kind {
        kExited,     // ended by itself: see mExitStatus, mSignalled
        kTimedOut,   // stopped after the limit
        kNotStarted, // see mStartError
    };
    Kind mKind = kNotStarted;
    int mExitStatus = 0;
    bool mSignalled = false;
    int mStartError = 0; // an errno value
    // What it wrote, each cut at its cap.
    std::string mOutput;
    std::string mErrors;
};

struct Limits {
    std::chrono::milliseconds mRunTime{60000};
    // How long SIGTERM is given before SIGKILL.
    std::chrono::milliseconds mGrace{2000};
    std::size_t mOutputCap = 1024 * 1024;
    std::size_t mErrorCap = 64 * 1024;
};

// Starts the program at path with the arguments (after its own name) and
// this process's environment, in a process group of its own. After the
// run-time limit the group gets SIGTERM, and SIGKILL after the grace
// period. The program itself is always waited for before this returns;
// what it started in the background is left alone unless it timed out.
Outcome Run(const std::string& path, const std::vector<std::string>& arguments,
            const Limits& limits);

} // namespace OSAChild
