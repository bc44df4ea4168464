// Event-loop timers that call a delegate.
#include "Interface/Timer.h"

#include "Platform/ErrorCodeException.h"

#include <algorithm>

namespace MacFramework {
namespace {

void ThrowIfFailed(OSStatus status, const char* file, int line) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, file, line);
    }
}

// The static is set up on the first call, so the argument counts only then and later calls get the
// same UPP.
EventLoopTimerUPP SharedCallback(EventLoopTimerProcPtr proc) {
    static const EventLoopTimerUPP sCallback = NewEventLoopTimerUPP(proc);
    return sCallback;
}

} // namespace

Timer::Timer(fastdelegate::FastDelegate0<void> callback)
    : mCallback(callback) {}

Timer::~Timer() {
    StopTimer();
}

void Timer::StartTimer(double delay, double interval) {
    // A timer that is already installed keeps its schedule; StopTimer has to come first to change
    // the interval.
    if (mTimer) {
        return;
    }
    ThrowIfFailed(InstallEventLoopTimer(GetCurrentEventLoop(), delay, interval,
                                        SharedCallback(TimerCallback), this, &mTimer),
                  __FILE__, __LINE__);
    // The value -1.0 means that no firing is due, which makes Resume leave the timer alone.
    mNextFireTime = delay == kEventDurationForever ? -1.0 : GetCurrentEventTime() + delay;
    mInterval = interval;
}

void Timer::ResetTimer(double delay) {
    if (!mTimer) {
        return;
    }
    ThrowIfFailed(SetEventLoopTimerNextFireTime(mTimer, delay), __FILE__, __LINE__);
    mNextFireTime = delay == kEventDurationForever ? -1.0 : GetCurrentEventTime() + delay;
}

void Timer::StopTimer() {
    if (!mTimer) {
        return;
    }
    RemoveEventLoopTimer(mTimer);
    // Clearing the reference makes a second stop harmless, as when the destructor follows, and
    // lets StartTimer install again.
    mTimer = nullptr;
    mNextFireTime = -1.0;
    mInterval = -1.0;
}

void Timer::Suspend() {
    if (!mTimer) {
        return;
    }
    // mNextFireTime is left as it was, because Resume works out the remaining wait from it.
    ThrowIfFailed(SetEventLoopTimerNextFireTime(mTimer, kEventDurationForever), __FILE__, __LINE__);
}

void Timer::Resume() {
    if (!mTimer || mNextFireTime == -1.0) {
        return;
    }
    // Due at 100 and resumed at 97, the timer waits 3 seconds; resumed at 105, it is overdue and
    // fires after a millisecond.
    double delay = std::max(mNextFireTime - GetCurrentEventTime(), 0.001);
    ThrowIfFailed(SetEventLoopTimerNextFireTime(mTimer, delay), __FILE__, __LINE__);
}

void Timer::TimerCallback(EventLoopTimerRef, void* userData) {
    static_cast<Timer*>(userData)->Fire();
}

void Timer::Fire() {
    // The next due time is stored before the delegate runs, so a StopTimer or ResetTimer called by
    // the delegate is not overwritten.
    try {
        // A timer without a repeating interval has no next firing; only a
        // repeating one is due again.
        mNextFireTime = mInterval > 0 ? GetCurrentEventTime() + mInterval : -1.0;
        if (mCallback) {
            mCallback();
        }
    } catch (...) {
        // A failing delegate must not stop the loop or the timer.
    }
}

} // namespace MacFramework
