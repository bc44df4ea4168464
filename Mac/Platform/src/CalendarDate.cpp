/*
 * Converts between wall-clock fields in a time zone and an absolute instant in seconds. The
 * constructors end up with an instant and a zone, with null replaced by the no-date instant or the
 * default zone; the text form applies the zone's offset to get the fields back.
 */
#include "Platform/CalendarDate.h"

#include "Platform/CFDate.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Vantrell {
namespace {
TimeZone ZoneOrDefault(CFTimeZoneRef zone) {
    return zone ? TimeZone(static_cast<CFTimeZoneRef>(CFRetain(zone))) : TimeZone::Default();
}

// The instant of a wall-clock time of the zone. The fields are first
// brought into their ranges in GMT, so that large values cannot overflow
// CFGregorianDate's small fields.
double WallClockToAbsoluteTime(int year, unsigned month, unsigned day, unsigned hour,
                               unsigned minute, unsigned second, CFTimeZoneRef zone) {
    // Signed and zero-based: month 0 becomes -1 instead of wrapping around.
    long long monthIndex = static_cast<long long>(month) - 1;
    // Division in C++ rounds toward zero, so negative values are shifted by 11 to round down.
    // Month 0 gives -12 / 12 = -1, December of the year before; month 13 gives 12 / 12 = 1,
    // January of the next.
    long long yearCarry = (monthIndex >= 0 ? monthIndex : monthIndex - 11) / 12;
    CFGregorianDate first{};
    first.year = static_cast<SInt32>(year + yearCarry);
    first.month = static_cast<SInt8>(monthIndex - yearCarry * 12 + 1);
    first.day = 1;
    // Day and time are added as plain seconds, so April 31 lands on May 1, and day 0 on the last
    // day of the previous month.
    double wallClock = CFGregorianDateGetAbsoluteTime(first, nullptr) +
                       (static_cast<double>(day) - 1) * 86400.0 + hour * 3600.0 + minute * 60.0 +
                       second;
    CFGregorianDate normalized = CFAbsoluteTimeGetGregorianDate(wallClock, nullptr);
    return CFGregorianDateGetAbsoluteTime(normalized, zone);
}
} // namespace

CalendarDate::CalendarDate()
    : mAbsoluteTime(kNeverAbsoluteTime)
    , mZone(TimeZone::Default()) {}

CalendarDate::CalendarDate(double absoluteTime, CFTimeZoneRef zone)
    : mAbsoluteTime(absoluteTime)
    , mZone(ZoneOrDefault(zone)) {}

CalendarDate::CalendarDate(CFDateRef date, CFTimeZoneRef zone)
    : mAbsoluteTime(date ? CFDateGetAbsoluteTime(date) : kNeverAbsoluteTime)
    , mZone(ZoneOrDefault(zone)) {}

CalendarDate::CalendarDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                           unsigned second, CFTimeZoneRef zone)
    : mZone(ZoneOrDefault(zone)) {
    // Computed in the body because mAbsoluteTime is declared before mZone: in the initializer list
    // it would read a zone not yet constructed.
    mAbsoluteTime = WallClockToAbsoluteTime(year, month, day, hour, minute, second, mZone);
}

CalendarDate CalendarDate::Now() {
    return CalendarDate(CFAbsoluteTimeGetCurrent(), nullptr);
}

bool CalendarDate::IsNever() const {
    return mAbsoluteTime == kNeverAbsoluteTime;
}

MacFramework::String CalendarDate::Description() const {
    // The offset is taken at this instant, so daylight saving counts. Adding it and reading the
    // fields as GMT gives the local clock; an offset of -12600 seconds is -210 minutes and prints
    // as -0330.
    double offset = mZone ? CFTimeZoneGetSecondsFromGMT(mZone, mAbsoluteTime) : 0.0;
    CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(mAbsoluteTime + offset, nullptr);
    long offsetMinutes = std::lround(offset / 60.0);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld%02ld",
                  static_cast<int>(date.year), date.month, date.day, date.hour, date.minute,
                  static_cast<int>(std::floor(date.second)), offsetMinutes < 0 ? '-' : '+',
                  std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return MacFramework::String::UTF8(text);
}

} // namespace Vantrell
