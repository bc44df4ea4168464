// The application-wide preferences object: the random source from which
// record and data-set identities are drawn, and the application's
// preferences domain, which it writes out on request and when the process
// ends.
#pragma once

#include "Platform/Preferences.h"

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

class MWApplicationPrefs {
public:
    // The process's one object, made by its first caller.
    static MWApplicationPrefs& Get();

    // The application's preferences domain: its bundle identifier, which
    // the application and its helper programs share.
    static CFStringRef GetPreferencesDomain();

    // Writes the domain's pending changes.
    ~MWApplicationPrefs();
    MWApplicationPrefs(const MWApplicationPrefs&) = delete;
    MWApplicationPrefs& operator=(const MWApplicationPrefs&) = delete;

    // Writes the domain's pending changes; whether that succeeded.
    bool Synchronize();

    // Eight bytes from the system's random source, handed out under a lock
    // so that concurrent callers never share or split a draw. The bytes
    // come from a small pool filled by one read of the source, since a
    // read per number is a system call per new record. A forked child
    // starts with an empty pool, so parent and child never hand out the
    // same numbers. May be 0; callers that must not get 0 draw again. A
    // failing source throws ErrorCodeException (errno) rather than hand
    // out a guessable number.
    std::uint64_t GetRandomUInt64();

private:
    MWApplicationPrefs();

    // Reads the whole pool from the system's random source.
    void FillRandomPool();

    static constexpr std::size_t kRandomPoolSize = 64;

    std::mutex mRandomMutex;
    std::uint64_t mRandomPool[kRandomPoolSize] = {};
    // How many numbers of the pool are still unused, taken from the end.
    std::size_t mRandomAvailable = 0;
    MacFramework::Preferences mPreferences;
};
