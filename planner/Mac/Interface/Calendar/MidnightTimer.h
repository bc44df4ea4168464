// MidnightTimer: the calendars' timer that fires at every local midnight,
// so that the highlight of today follows the clock. The delay is counted
// in local time: a day on which the clocks change lasts 23 or 25 hours.
#pragma once

#include "Interface/Events/Timer.h"
#include "Platform/FastDelegate.h"

namespace Vantrell::Merrow::Interface {

class MidnightTimer {
public:
    // Starts at once; the callback runs at each midnight.
    explicit MidnightTimer(fastdelegate::FastDelegate0<void> callback);
    MidnightTimer(const MidnightTimer&) = delete;
    MidnightTimer& operator=(const MidnightTimer&) = delete;

    // Aims at the next midnight again; the owner calls it when it fired.
    void Reset();
    void Suspend() { mTimer.Suspend(); }
    void Resume() { mTimer.Resume(); }

    // Seconds from now to the next local midnight.
    static double SecondsToNextMidnight();

private:
    MacFramework::Timer mTimer;
};

} // namespace Vantrell::Merrow::Interface
