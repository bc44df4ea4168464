/*
 * Runs a program as a child with its own arguments, environment, folder and standard descriptors,
 * and keeps track of how it ends. The setters only record values; Execute turns them into a spawn
 * and stores the process ID. Wait or HasEnded then collects the exit status, and whichever does so
 * first sets mWaited, after which the stored status answers and the process ID is no longer used.
 * A child that nobody collected is handed to the reaper when the object is destroyed or executes
 * again.
 */
#include "Vantrell/Process.h"

#include "Vantrell/ChildReaper.h"
#include "Vantrell/Exception.h"
#include "Vantrell/Pipe.h"
#include "Vantrell/SpawnSettings.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace Vantrell {

namespace {

// The null-terminated vector of the strings, which stay where they are.
std::vector<char*> VectorOf(std::vector<std::string>& strings) {
    // The pointers lead into the strings, so the strings must not be changed or destroyed while
    // the vector is in use.
    std::vector<char*> vector;
    vector.reserve(strings.size() + 1);
    for (std::string& each : strings) {
        vector.push_back(each.data());
    }
    vector.push_back(nullptr);
    return vector;
}

} // namespace

Process::Process(const char* path)
    : mPath(path != nullptr ? path : "") {}

// The child is not signalled here and may outlive the object.
Process::~Process() {
    ReleaseChild();
}

void Process::AddArgument(const char* argument) {
    if (argument != nullptr) {
        mArguments.emplace_back(argument);
    }
}

void Process::AddArgument(const std::string& argument) {
    mArguments.push_back(argument);
}

void Process::AddArgument(const std::filesystem::path& argument) {
    mArguments.push_back(argument.string());
}

void Process::AddEnvironment(const char* name, const char* value) {
    if (name != nullptr && value != nullptr) {
        mEnvironment.push_back(std::string(name) + "=" + value);
    }
}

void Process::SetWorkingDirectory(const char* folder) {
    mWorkingDirectory = folder != nullptr ? folder : "";
}

void Process::SetWorkingDirectory(const std::filesystem::path& folder) {
    mWorkingDirectory = folder.string();
}

// Only the descriptor's number is kept, so the pipe must stay open until Execute returns.
void Process::SetInput(Pipe& pipe) {
    mInput = pipe.GetReadEnd();
}

Process& Process::SetInput(int descriptor) {
    mInput = descriptor;
    return *this;
}

// Execute leaves this process's write end open; a reader of the pipe sees no end of data until the
// caller closes it with CloseInput.
void Process::SetOutput(Pipe& pipe) {
    mOutput = pipe.GetWriteEnd();
}

Process& Process::SetOutput(int descriptor) {
    mOutput = descriptor;
    return *this;
}

int Process::Execute() {
    // Must come before the process ID is overwritten, or an earlier child still running could no
    // longer be collected.
    ReleaseChild();
    mStatus = 0;
    mWaited = false;

    // Everything the child needs is made here, in the parent: the child only
    // moves descriptors, closes the others, changes folder and runs.
    std::vector<std::string> arguments{mPath};
    arguments.insert(arguments.end(), mArguments.begin(), mArguments.end());
    std::vector<char*> argumentVector = VectorOf(arguments);
    // Only what AddEnvironment stored is passed on; this process's own environment is not merged
    // in.
    std::vector<char*> environmentVector = VectorOf(mEnvironment);

    // A source among 0 to 2 (this process's standard descriptors were
    // closed when it was opened) could be overwritten by an earlier move in
    // the child, so each such source is first copied above 2, close-on-exec.
    struct Move {
        int source;
        int target;
        int lifted = -1;
    };
    // With input 1 and output 0, moving 1 onto 0 first would destroy the output's source. Lifted
    // to, say, 5 and 6, the moves become 5 to 0 and 6 to 1.
    Move moves[] = {{mInput, 0}, {mOutput, 1}};
    const auto closeLifted = [&moves] {
        for (Move& move : moves) {
            if (move.lifted != -1) {
                ::close(move.lifted);
                move.lifted = -1;
            }
        }
    };
    SpawnSettings settings;
    for (Move& move : moves) {
        if (move.source >= 0 && move.source <= 2) {
            move.lifted = ::fcntl(move.source, F_DUPFD_CLOEXEC, 3);
            if (move.lifted == -1) {
                // Saved first, since closing the lifted copies may change errno.
                const int error = errno;
                closeLifted();
                mProcessID = -1;
                ReportStartFailure(error);
                return -1;
            }
            move.source = move.lifted;
        }
        // A source of -1 means no move: the child keeps this process's descriptor.
        if (move.source != -1) {
            settings.Duplicate(move.source, move.target);
        }
    }
    // Has to follow the moves, whose sources now lie at 3 or above and would otherwise be closed
    // before they are copied.
    settings.CloseFrom(3);
    if (!mWorkingDirectory.empty()) {
        settings.ChangeFolder(mWorkingDirectory.c_str());
    }
    // This process ignores SIGPIPE (see Pipe); the child gets the default.
    settings.DefaultSignal(SIGPIPE);
    pid_t child = 0;
    const int error =
        settings.Spawn(child, mPath.c_str(), argumentVector.data(), environmentVector.data());
    closeLifted();
    if (error != 0) {
        mProcessID = -1;
        ReportStartFailure(error);
        return -1;
    }
    mProcessID = child;
    return child;
}

// Blocks until the child ends and answers the raw wait status, not the exit code: on Linux, exit
// code 1 reads as 256. Throws ECHILD when no child was started.
int Process::Wait() {
    if (mWaited) {
        return mStatus;
    }
    // Waiting for process 0 or -1 would wait for any child of the process.
    if (mProcessID <= 0) {
        throw Exception(ECHILD);
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(mProcessID, &status, 0);
    } while (waited == -1 && errno == EINTR);
    if (waited == -1) {
        throw Exception(errno);
    }
    mStatus = status;
    mWaited = true;
    return status;
}

bool Process::HasEnded() {
    if (mWaited) {
        return true;
    }
    // A child that never started counts as not ended, so a polling loop must check Execute's
    // answer first.
    if (mProcessID <= 0) {
        return false;
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(mProcessID, &status, WNOHANG);
    } while (waited == -1 && errno == EINTR);
    // 0 means the child is still running; an error is answered the same way.
    if (waited != mProcessID) {
        return false;
    }
    mStatus = status;
    mWaited = true;
    return true;
}

// An ended child keeps its number until it is waited for, so up to then the signal cannot reach a
// stranger.
void Process::Signal(int signal) {
    // Once waited for, the number may name another process.
    if (mProcessID > 0 && !mWaited) {
        ::kill(mProcessID, signal);
    }
}

bool Process::Succeeded() const {
    return mWaited && WIFEXITED(mStatus) && WEXITSTATUS(mStatus) == 0;
}

// Until Wait or HasEnded has collected the status, this and Succeeded are both false, also after a
// failed start. Death by a signal counts as failure.
bool Process::Failed() const {
    return mWaited && !Succeeded();
}

void Process::ReleaseChild() {
    if (mProcessID > 0 && !mWaited) {
        ReapChildWhenItEnds(mProcessID);
    }
}

// The spawn yields only an error number, so the failed step is inferred by testing the descriptors
// and then the folder. If input 0 is closed, lifting it fails and the message names input pipe 0.
void Process::ReportStartFailure(int error) const {
    std::string message;
    if (mInput != -1 && ::fcntl(mInput, F_GETFD) == -1) {
        message = "Unable to dup input pipe " + std::to_string(mInput) + " to 0";
    } else if (mOutput != -1 && ::fcntl(mOutput, F_GETFD) == -1) {
        message = "Unable to dup output pipe";
    } else if (struct stat info{};
               !mWorkingDirectory.empty() &&
               (::stat(mWorkingDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        message = "Unable to change to working directory " + mWorkingDirectory;
    } else {
        message = "Unable to run " + mPath;
    }
    std::fprintf(stderr, "%s: %s\n", message.c_str(), std::strerror(error));
}

} // namespace Vantrell
