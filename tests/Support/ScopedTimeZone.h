// Runs a test with the system time zone set through TZ (for the C library
// and the CoreFoundation stand-in alike), and restores it.
#pragma once

#include <CoreFoundation/CFTimeZone.h>

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        mHadOld = old != nullptr;
        if (old) {
            mOld = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
        CFTimeZoneResetSystem();
    }
    ~ScopedTimeZone() {
        if (mHadOld) {
            ::setenv("TZ", mOld.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        CFTimeZoneResetSystem();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool mHadOld = false;
    std::string mOld;
};
