#include "STL/CalendarRange.h"

#include "Engine/Date.h"
#include "Engine/xCalTimeZone.h"

#include <cmath>

std::optional<Time> HeldLocalTime(const xCal::TimeZone& zone, const xCal::Date& date,
                                  const xCal::Time& time) {
    if (!IsCalendarYear(date.year)) {
        return std::nullopt;
    }
    const Time local = zone.ToLocal(date, time);
    if (local.GetValue() <= 0 || local > kLastCalendarMinute) {
        return std::nullopt;
    }
    return local;
}

std::optional<Time> HeldLocalEnd(const xCal::TimeZone& zone, const xCal::Date& date,
                                 const xCal::Time& time) {
    // Of the year after the last, only its first two days can show, on a
    // clock ahead of the local one, an instant the calendar still holds.
    if (date.year < kFirstCalendarYear || date.year > kLastCalendarYear + 1 ||
        (date.year > kLastCalendarYear && (date.month != 1 || date.day > 2))) {
        return std::nullopt;
    }
    const Time local = zone.ToLocal(date, time);
    if (local.GetValue() <= 0 || local > kCalendarEnd) {
        return std::nullopt;
    }
    return local;
}

bool NamesInstant(Time local, const xCal::TimeZone& zone, const xCal::Date& date,
                  const xCal::Time& time) {
    const CFAbsoluteTime at =
        zone.AbsoluteTime(Date(date.year, date.month, date.day, time.hour, time.minute)) +
        time.second;
    // To the minute: an offset may hold seconds, which local times drop.
    return std::abs(local.AsAbsoluteTime() - at) < 60.0;
}
