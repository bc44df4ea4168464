// Vantrell::CalendarDate: an instant together with the time zone it is
// shown in. Dates compare by instant alone. The default date stands for no
// date at all (see IsNever).
#pragma once

#include "Platform/String.h"
#include "Platform/TimeZone.h"

#include <CoreFoundation/CFBase.h>

namespace Vantrell {

class CalendarDate {
public:
    // No date (the instant kNeverAbsoluteTime), in the default zone.
    CalendarDate();
    // The instant that many seconds after 2001-01-01 00:00:00 GMT, in the
    // zone (retained; the default zone for null).
    CalendarDate(double absoluteTime, CFTimeZoneRef zone);
    CalendarDate(CFDateRef date, CFTimeZoneRef zone);
    // The instant at which the zone's clock shows the date and time. Values
    // beyond their ranges carry into the larger units (month 13 is January
    // of the next year); a time a clock change skips or repeats is taken as
    // CFGregorianDateGetAbsoluteTime takes it.
    CalendarDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                 unsigned second, CFTimeZoneRef zone);
    // The current time in the default zone.
    static CalendarDate Now();

    double GetAbsoluteTime() const { return mAbsoluteTime; }
    const TimeZone& GetTimeZone() const { return mZone; }

    // Whether this is the default date, the absence of a date.
    bool IsNever() const;
    // "2001-01-01 01:00:00 +0100": the wall-clock time in the zone and the
    // zone's offset from GMT.
    MacFramework::String Description() const;

    friend bool operator==(const CalendarDate& a, const CalendarDate& b) {
        return a.mAbsoluteTime == b.mAbsoluteTime;
    }
    friend bool operator!=(const CalendarDate& a, const CalendarDate& b) { return !(a == b); }
    friend bool operator<(const CalendarDate& a, const CalendarDate& b) {
        return a.mAbsoluteTime < b.mAbsoluteTime;
    }
    friend bool operator<=(const CalendarDate& a, const CalendarDate& b) {
        return a.mAbsoluteTime <= b.mAbsoluteTime;
    }
    friend bool operator>(const CalendarDate& a, const CalendarDate& b) {
        return a.mAbsoluteTime > b.mAbsoluteTime;
    }
    friend bool operator>=(const CalendarDate& a, const CalendarDate& b) {
        return a.mAbsoluteTime >= b.mAbsoluteTime;
    }

private:
    double mAbsoluteTime;
    TimeZone mZone;
};

} // namespace Vantrell
