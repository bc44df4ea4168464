// The file actions and attributes of one posix_spawn, made in the parent so
// that the child only carries them out: no allocation, no message and no
// other work happens between the child's creation and its new program.
#pragma once

#include <spawn.h>

namespace Vantrell {

class SpawnSettings {
public:
    SpawnSettings();
    ~SpawnSettings();
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // Each step is recorded only while every earlier one succeeded.
    void Duplicate(int descriptor, int target);
    void Open(int target, const char* path, int flags);
    void CloseFrom(int lowest);
    void ChangeFolder(const char* folder);
    // The signal gets its default action in the child (this process may
    // ignore it).
    void DefaultSignal(int signal);
    // The child starts a session of its own, apart from this one's terminal.
    void NewSession();

    // Starts the program (its path, no search) with the null-terminated
    // vectors; 0 or the error number of the first step or of the start.
    int Spawn(pid_t& child, const char* path, char* const* arguments, char* const* environment);

private:
    posix_spawn_file_actions_t mActions{};
    posix_spawnattr_t mAttributes{};
    short mFlags = 0;
    sigset_t mDefaultSignals{};
    bool mInitialised = false;
    int mError = 0;
};

} // namespace Vantrell
