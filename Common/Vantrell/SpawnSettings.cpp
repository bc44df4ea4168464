/*
 * Gathers the setup of a child process in two posix_spawn objects, then starts it. mError carries
 * the first error number through the calls, so a caller can queue steps unchecked and look only at
 * what Spawn returns. The child carries out the file actions in the order they were added, so the
 * order of those calls matters.
 */
#include "Vantrell/SpawnSettings.h"

#include <csignal>

namespace Vantrell {

SpawnSettings::SpawnSettings() {
    sigemptyset(&mDefaultSignals);
    mError = posix_spawn_file_actions_init(&mActions);
    if (mError != 0) {
        return;
    }
    mError = posix_spawnattr_init(&mAttributes);
    if (mError != 0) {
        // The destructor releases nothing unless both objects were made, so the first is released
        // here.
        posix_spawn_file_actions_destroy(&mActions);
        return;
    }
    mInitialised = true;
}

SpawnSettings::~SpawnSettings() {
    if (mInitialised) {
        posix_spawnattr_destroy(&mAttributes);
        posix_spawn_file_actions_destroy(&mActions);
    }
}

void SpawnSettings::Duplicate(int descriptor, int target) {
    if (mError == 0) {
        mError = posix_spawn_file_actions_adddup2(&mActions, descriptor, target);
    }
}

void SpawnSettings::Open(int target, const char* path, int flags) {
    if (mError == 0) {
        mError = posix_spawn_file_actions_addopen(&mActions, target, path, flags, 0);
    }
}

void SpawnSettings::CloseFrom(int lowest) {
    if (mError == 0) {
        mError = posix_spawn_file_actions_addclosefrom_np(&mActions, lowest);
    }
}

void SpawnSettings::ChangeFolder(const char* folder) {
    if (mError == 0) {
        mError = posix_spawn_file_actions_addchdir_np(&mActions, folder);
    }
}

void SpawnSettings::DefaultSignal(int signal) {
    if (mError == 0) {
        sigaddset(&mDefaultSignals, signal);
        // Without this flag posix_spawn ignores the signal set, which Spawn copies into the
        // attributes.
        mFlags |= POSIX_SPAWN_SETSIGDEF;
    }
}

void SpawnSettings::NewSession() {
    mFlags |= POSIX_SPAWN_SETSID;
}

int SpawnSettings::Spawn(pid_t& child, const char* path, char* const* arguments,
                         char* const* environment) {
    if (mError == 0) {
        mError = posix_spawnattr_setsigdefault(&mAttributes, &mDefaultSignals);
    }
    if (mError == 0) {
        mError = posix_spawnattr_setflags(&mAttributes, mFlags);
    }
    if (mError == 0) {
        mError = posix_spawn(&child, path, &mActions, &mAttributes, arguments, environment);
    }
    // A failed start stays in mError, so a later Spawn returns it without trying again.
    return mError;
}

} // namespace Vantrell
