// The clock of the event loop, which tests replace with a clock that moves
// only when told to.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <atomic>
#include <optional>

namespace Carbon {

class EventClock {
public:
    virtual ~EventClock() = default;
    // Seconds; any thread may ask.
    virtual EventTime Now() const = 0;
    // How long, in real seconds, the loop waits for a time on this clock to
    // come; nothing when only this clock's owner moves it (the loop then
    // waits until the clock is moved or an event arrives).
    virtual std::optional<double> RealSecondsUntil(EventTime time) const = 0;
    // Moves a clock that only its owner moves; false for a clock that runs
    // by itself.
    virtual bool Advance(EventTime) { return false; }
};

// The system's monotonic clock: seconds since the machine started.
class SystemEventClock final : public EventClock {
public:
    EventTime Now() const override;
    std::optional<double> RealSecondsUntil(EventTime time) const override;
};

// A clock that stands still until it is moved. Moving it wakes the loop.
class ManualEventClock final : public EventClock {
public:
    explicit ManualEventClock(EventTime start = 0.0)
        : mNow(start) {}
    EventTime Now() const override { return mNow.load(); }
    std::optional<double> RealSecondsUntil(EventTime) const override { return std::nullopt; }
    void Set(EventTime now);
    bool Advance(EventTime seconds) override {
        Set(Now() + seconds);
        return true;
    }

private:
    std::atomic<EventTime> mNow;
};

// Input that moves a manual clock in its turn among the queued input: the
// application's standard handler, or a mouse-tracking loop that meets it,
// advances the clock by the seconds ('secs', typeIEEE64BitFloatingPoint).
enum : UInt32 { kEventClassClock = 'Clck', kEventClockAdvance = 1 };
enum : OSType { kEventParamClockSeconds = 'secs' };

// The clock the loop and GetCurrentEventTime use; null restores the system
// clock. The caller keeps the clock alive while it is in use.
void SetEventClock(EventClock* clock);
EventClock& GetEventClock();
// Wakes a waiting loop so that it looks at its clock and queue again.
void WakeEventLoop();
// Makes the state the event loop shares with other threads (its queue, its
// timers), unless it is made already. An object of static storage whose
// own thread posts to the loop until its destructor has joined that thread
// calls this before starting the thread: statics end in the reverse order
// of their making, so the loop's state then outlives the thread.
void PrepareEventLoop();

} // namespace Carbon
