#include "STL/CalendarRange.h"

#include "Engine/xCalTimeZone.h"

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
