// Holds what Time::Now() answers while it lives, so that tests and anything
// else that must be reproducible see one moment that moves only when told.
#pragma once

#include "Platform/Time.h"

class FixedClock {
public:
    explicit FixedClock(Time now);
    // Gives the clock back to the scope it was fixed by before, or to the
    // system clock.
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(Time now);
    void Advance(Minutes minutes) { Set(mNow + minutes); }
    Time Get() const { return mNow; }

    // The fixed moment, when a clock is fixed; any thread may ask.
    static bool Current(Time& now);

private:
    Time mNow;
    FixedClock* mPrevious;
};
