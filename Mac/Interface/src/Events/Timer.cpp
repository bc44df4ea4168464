// Event-loop timers that call a delegate.
#include "Interface/Events/Timer.h"

#include "Platform/ThrowIfError.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace MacFramework {
namespace {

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
    if (mTimer) {
        return;
    }
    ThrowIfError(InstallEventLoopTimer(GetCurrentEventLoop(), delay, interval,
                                       SharedCallback(TimerCallback), this, &mTimer));
    mNextFireTime = delay == kEventDurationForever ? -1.0 : GetCurrentEventTime() + delay;
    mInterval = interval;
}

void Timer::ResetTimer(double delay) {
    if (!mTimer) {
        return;
    }
    ThrowIfError(SetEventLoopTimerNextFireTime(mTimer, delay));
    mNextFireTime = delay == kEventDurationForever ? -1.0 : GetCurrentEventTime() + delay;
}

void Timer::StopTimer() {
    if (!mTimer) {
        return;
    }
    RemoveEventLoopTimer(mTimer);
    mTimer = nullptr;
    mNextFireTime = -1.0;
    mInterval = -1.0;
}

void Timer::Suspend() {
    if (!mTimer) {
        return;
    }
    ThrowIfError(SetEventLoopTimerNextFireTime(mTimer, kEventDurationForever));
}

void Timer::Resume() {
    if (!mTimer || mNextFireTime == -1.0) {
        return;
    }
    double delay = std::max(mNextFireTime - GetCurrentEventTime(), 0.001);
    ThrowIfError(SetEventLoopTimerNextFireTime(mTimer, delay));
}

void Timer::TimerCallback(EventLoopTimerRef, void* userData) {
    static_cast<Timer*>(userData)->Fire();
}

void Timer::Fire() {
    try {
        // A timer without a repeating interval has no next firing; only a
        // repeating one is due again.
        mNextFireTime = mInterval > 0 ? GetCurrentEventTime() + mInterval : -1.0;
        if (mCallback) {
            mCallback();
        }
    } catch (const std::exception& e) {
        // A failing delegate must not stop the loop or the timer, but what
        // went wrong is logged, as the event loop logs its own timers' faults.
        std::fprintf(stderr, "Timer: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Timer: an exception escaped a timer's delegate\n");
    }
}

} // namespace MacFramework
