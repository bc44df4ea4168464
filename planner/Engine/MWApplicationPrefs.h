// The application-wide preferences object: the random source from which
// record and data-set identities are drawn, and the application's
// preferences domain, which it writes out on request and when the process
// ends.
#pragma once

#include "Platform/Preferences.h"

#include <CoreFoundation/CFBase.h>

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

    // Eight bytes from the system's random source, read whole under a lock
    // so that concurrent callers never share or split a read. May be 0;
    // callers that must not get 0 draw again. A failing source throws
    // ErrorCodeException (errno) rather than hand out a guessable number.
    std::uint64_t GetRandomUInt64();

private:
    MWApplicationPrefs();

    std::mutex mRandomMutex;
    MacFramework::Preferences mPreferences;
};
