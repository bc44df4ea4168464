// An event clock that moves on each time it is read, as the clock of long
// work does between one of its steps and the next: work that looks now and
// then (shows its progress after a moment) does so under a test whose
// driver's clock stands still.
#pragma once

#include <Carbon/EventClock.h>

#include <optional>

class ReadingClock final : public Carbon::EventClock {
public:
    explicit ReadingClock(EventTime start)
        : mNow(start) {}
    EventTime Now() const override { return mNow += 0.005; }
    std::optional<double> RealSecondsUntil(EventTime) const override { return std::nullopt; }

private:
    mutable EventTime mNow;
};

// While it lives, the event clock is a ReadingClock.
class ReadingTime {
public:
    ReadingTime()
        : mClock(GetCurrentEventTime())
        , mBefore(&Carbon::GetEventClock()) {
        Carbon::SetEventClock(&mClock);
    }
    ~ReadingTime() { Carbon::SetEventClock(mBefore); }
    ReadingTime(const ReadingTime&) = delete;
    ReadingTime& operator=(const ReadingTime&) = delete;

private:
    ReadingClock mClock;
    Carbon::EventClock* mBefore;
};
