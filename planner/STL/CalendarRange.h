// The days the planner's calendar holds: its date fields take the years 1601
// to 5000. A time outside them names no day a person can pick, and past the
// last one the minute count soon wraps or meets the "never" value.
#pragma once

#include "Engine/Time.h"

#include <cstdint>
#include <optional>

namespace xCal {
class TimeZone;
struct Date;
struct Time;
} // namespace xCal

inline constexpr std::int32_t kFirstCalendarYear = 1601;
inline constexpr std::int32_t kLastCalendarYear = 5000;

// 31 December 5000, 23:59: no occurrence of a series falls later.
inline constexpr Time kLastCalendarMinute{1788226559};
// 1 January 5001, 00:00, where the calendar's last day ends: the latest end
// an event can have.
inline constexpr Time kCalendarEnd{1788226560};

inline constexpr bool IsCalendarYear(std::int32_t year) {
    return year >= kFirstCalendarYear && year <= kLastCalendarYear;
}

// The local time at which the zone's clock shows the date and time, or none
// where the planner cannot hold it: outside the calendar's years, or on the
// first minute of 1601 or before (the value 0 there means "unset"). Every
// door a date comes in by (an exchange file, the desktop calendar) asks this.
std::optional<Time> HeldLocalTime(const xCal::TimeZone& zone, const xCal::Date& date,
                                  const xCal::Time& time);
// Whether the local time names the instant at which the zone's clock shows
// the date and time. A local time the local clock shows twice, in the hour
// it repeats when it goes back, names the first of the two: an instant at
// the second has no local time of its own, and the local time the planner
// would hold for it names another instant.
bool NamesInstant(Time local, const xCal::TimeZone& zone, const xCal::Date& date,
                  const xCal::Time& time);
// The same for the end of an event, which may fall at the end of the
// calendar's last day: an event on 31 December 5000 ends at 00:00 on
// 1 January 5001 (the value kCalendarEnd), and is wholly in the calendar.
std::optional<Time> HeldLocalEnd(const xCal::TimeZone& zone, const xCal::Date& date,
                                 const xCal::Time& time);
