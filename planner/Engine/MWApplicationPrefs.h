// The application-wide preferences object. So far it holds the random source
// from which record and data-set identities are drawn.
#pragma once

#include <cstdint>
#include <mutex>

class MWApplicationPrefs {
public:
    // The process's one object, made by its first caller.
    static MWApplicationPrefs& Get();

    MWApplicationPrefs(const MWApplicationPrefs&) = delete;
    MWApplicationPrefs& operator=(const MWApplicationPrefs&) = delete;

    // Eight bytes from the system's random source, read whole under a lock
    // so that concurrent callers never share or split a read. May be 0;
    // callers that must not get 0 draw again. A failing source throws
    // ErrorCodeException (errno) rather than hand out a guessable number.
    std::uint64_t GetRandomUInt64();

private:
    MWApplicationPrefs() = default;

    std::mutex mRandomMutex;
};
