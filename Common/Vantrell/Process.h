// Vantrell::Process: starts another program as a child of this one, with
// its standard input and output optionally connected to pipes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Vantrell {

class Pipe;

// The program is started directly, never through a shell: arguments reach it
// exactly as given. It gets only the environment entries added here and, of
// this process's descriptors, only its standard input, output and error.
class Process {
public:
    // The program at the path (no search of PATH); no arguments, no
    // environment, the parent's working directory, standard input and output
    // inherited.
    explicit Process(const char* path);
    // Neither waits for nor stops the child; a child that was started and
    // not waited for is handed to a thread that collects its exit.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Appends an argument (after the program itself); a null one adds none.
    void AddArgument(const char* argument);
    void AddArgument(const std::string& argument);
    void AddArgument(const std::filesystem::path& argument);
    // Appends "<name>=<value>"; nothing when the value is null.
    void AddEnvironment(const char* name, const char* value);
    void SetWorkingDirectory(const char* folder);
    void SetWorkingDirectory(const std::filesystem::path& folder);

    // The child's standard input: the pipe's read end, or the descriptor
    // (-1 inherits this process's).
    void SetInput(Pipe& pipe);
    Process& SetInput(int descriptor);
    // The child's standard output: the pipe's write end, or the descriptor.
    void SetOutput(Pipe& pipe);
    Process& SetOutput(int descriptor);

    // Starts the child and returns its process ID without waiting for it.
    // When it cannot be started (no such program, a bad descriptor, a missing
    // working directory) the reason goes to standard error and the answer is
    // -1.
    int Execute();
    // Waits for the child to end and returns its wait status; again after
    // that, the same status. Throws Vantrell::Exception (ECHILD) when no
    // child was started.
    int Wait();
    // Without waiting: whether the child has ended. Once it has, its status
    // is kept as Wait keeps it (Wait then returns it at once). False before
    // Execute or when starting failed.
    bool HasEnded();
    // Sends the signal to the child, unless it was already waited for.
    void Signal(int signal);
    // After Wait: the child exited with status 0. Before Wait both are false.
    bool Succeeded() const;
    // After Wait: a signal ended the child, or it exited with another status.
    bool Failed() const;

    // 0 before Execute, -1 when starting failed.
    int GetProcessID() const { return mProcessID; }
    // 0 until Wait.
    int GetStatus() const { return mStatus; }

private:
    void ReleaseChild();
    void ReportStartFailure(int error) const;

    std::string mPath;
    std::vector<std::string> mArguments;
    std::vector<std::string> mEnvironment;
    std::string mWorkingDirectory;
    int mInput = -1;
    int mOutput = -1;
    int mProcessID = 0;
    int mStatus = 0;
    bool mWaited = false;
};

} // namespace Vantrell
