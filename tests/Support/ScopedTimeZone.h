// Runs a test with the system time zone set through TZ, and restores it.
#pragma once

#include <CoreFoundation/CFTimeZone.h>

#include <cstdlib>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        ::setenv("TZ", zone, 1);
        CFTimeZoneResetSystem();
    }
    ~ScopedTimeZone() {
        if (mHadOld)
            ::setenv("TZ", mOld.c_str(), 1);
        else
            ::unsetenv("TZ");
        CFTimeZoneResetSystem();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool mHadOld = false;
    std::string mOld;
};
