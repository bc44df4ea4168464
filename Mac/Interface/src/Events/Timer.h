// A timer on the event loop that calls a delegate, with a schedule that can
// be suspended and resumed. Times are event times in seconds; -1.0 means
// none.
#pragma once

#include "Platform/FastDelegate.h"

#include <Carbon/CarbonEvents.h>

namespace MacFramework {

class Timer {
public:
    explicit Timer(fastdelegate::FastDelegate0<void> callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts firing after the delay, then every interval (none: -1.0 or 0).
    // A running timer keeps its schedule. Failures throw ErrorCodeException.
    void StartTimer(double delay, double interval);
    // A running timer fires next after the delay (-1.0: never).
    void ResetTimer(double delay);
    void StopTimer();
    // A running timer stops firing but remembers when it was due.
    void Suspend();
    // A running timer fires at its remembered time again, or 1 ms from now
    // when that has passed.
    void Resume();

    bool IsRunning() const { return mTimer != nullptr; }

private:
    static void TimerCallback(EventLoopTimerRef timer, void* userData);
    void Fire();

    EventLoopTimerRef mTimer = nullptr;
    double mNextFireTime = -1.0;
    double mInterval = -1.0;
    fastdelegate::FastDelegate0<void> mCallback;
};

} // namespace MacFramework
