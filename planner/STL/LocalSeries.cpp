#include "STL/LocalSeries.h"

#include "Engine/Date.h"
#include "Engine/xCalTimeZone.h"
#include "STL/CalendarRange.h"

#include <cstddef>

namespace {

constexpr std::int32_t kMinutesPerDay = 1440;

// An all-day series has no clock; only timed occurrences are compared, so
// the default start time of all-day series never counts.
constexpr Minutes kNoDefaultStart{0};

constexpr std::int32_t kYearsCompared = 28;
constexpr std::size_t kMostCompared = 2000;

// The series laid out on one clock as a series on another, where each of
// its occurrences falls at the same instant.
std::optional<AppointmentRepeatRule> MovedSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& from,
                                                 const xCal::TimeZone& to) {
    auto moved = [&](Time wallClock) {
        const Date wall(wallClock);
        return from.ToZone(to, xCal::Date{wall.mYear, wall.mMonth, wall.mDay},
                           xCal::Time{wall.mHour, wall.mMinute, 0, true, false});
    };
    AppointmentRepeatRule there = own;
    there.mExceptions.clear();
    const Time start = moved(there.mStart);
    if (start.GetValue() <= 0 || start > kLastCalendarMinute) {
        return std::nullopt;
    }

    // The series on the other clock: the start where the first one falls,
    // the days of the rule moved by as many days as the date moved.
    AppointmentRepeatRule here = there;
    here.mStart = start;
    const auto days =
        static_cast<int>((start.DateOnly() - there.mStart.DateOnly()).GetValue() / kMinutesPerDay);
    switch (there.mRepeatType) {
    case kRepeatWeekly:
        // The week begins a day later too, so that each day keeps its week.
        here.mRepeatDaysOfWeek =
            AppointmentRepeatRule::RelativeDaysOfWeek(there.mRepeatDaysOfWeek, -days);
        here.mRepeatStartOfWeek =
            static_cast<std::uint8_t>(((there.mRepeatStartOfWeek % 7 + days) % 7 + 7) % 7);
        break;
    case kRepeatMonthlyByWeek:
        // The start's weekday, in the start's week of the month where the
        // first clock's week no longer holds it.
        here.mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << start.DayOfWeek());
        break;
    default:
        break;
    }
    here.mRepeatLastTime = Time();
    if (there.mRepeatLastTime.IsSet()) {
        const Time last = there.PrevOccurrence(Time(), kNoDefaultStart);
        if (!last.IsSet()) {
            return std::nullopt;
        }
        const Date end(moved(last));
        here.mRepeatLastTime = Date(end.mYear, end.mMonth, end.mDay, 9, 0);
    }
    here.NormalizeRepeatDetails();

    // Each occurrence at the instant of the first clock's, one for one.
    const Date first(there.mStart);
    const Time horizon = Date(first.mYear + kYearsCompared, first.mMonth, 1, 0, 0);
    Time theirs = there.NextOccurrence(Time(), false, kNoDefaultStart);
    Time ours = here.NextOccurrence(Time(), false, kNoDefaultStart);
    for (std::size_t checked = 0; theirs.IsSet() && theirs < horizon && checked < kMostCompared;
         ++checked) {
        if (!ours.IsSet() ||
            (moved(theirs) != ours && from.AbsoluteTime(theirs) != to.AbsoluteTime(ours))) {
            return std::nullopt;
        }
        theirs = there.NextOccurrence(theirs, false, kNoDefaultStart);
        ours = here.NextOccurrence(ours, false, kNoDefaultStart);
    }
    // A series that ends has no occurrence more on the other clock.
    if (!theirs.IsSet() && ours.IsSet()) {
        return std::nullopt;
    }
    return here;
}

} // namespace

std::optional<AppointmentRepeatRule> LocalSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& zone) {
    return MovedSeries(own, zone, xCal::TimeZone());
}

std::optional<AppointmentRepeatRule> ZoneSeries(const AppointmentRepeatRule& local,
                                                const xCal::TimeZone& zone) {
    return MovedSeries(local, xCal::TimeZone(), zone);
}
