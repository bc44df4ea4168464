// Absolute time (seconds since 2001-01-01 00:00:00 GMT), CFDate and the
// Gregorian breakdown of an absolute time in a time zone.
#pragma once

#include <CoreFoundation/CFBase.h>

using CFTimeInterval = double;
using CFAbsoluteTime = CFTimeInterval;

// Seconds from 1970-01-01 to 2001-01-01, and from 1904-01-01 to 2001-01-01.
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();

CFTypeID CFDateGetTypeID();
CFDateRef CFDateCreate(CFAllocatorRef alloc, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context);

struct CFGregorianDate {
    SInt32 year;
    SInt8 month;
    SInt8 day;
    SInt8 hour;
    SInt8 minute;
    double second;
};

// The wall-clock date and time of the instant in the zone (GMT for null).
// Instants beyond 1e16 seconds either way count as that limit.
CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);

// The instant at which the wall clock of the zone (GMT for null) shows the
// date and time. Months outside 1 to 12 and days, hours, minutes and seconds
// beyond their ranges carry into the larger units (month 13 is January of
// the next year, day 0 the last day of the month before). A time that a
// forward clock change skips counts from before the change (02:30 on the day
// clocks go from 02:00 to 03:00 is 03:30 daylight time); a time that a
// backward change repeats is its first occurrence.
CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
