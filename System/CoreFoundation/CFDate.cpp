// Absolute time, CFDate and the Gregorian breakdown of an absolute time.
#include "CFRuntime.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFTimeZone.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Converts between absolute times, which are seconds from the start of 2001 in GMT, and calendar
// fields, and wraps such a time in an immutable date object. Two integer routines, inverse to each
// other, map day counts from 1970 to year, month and day; a constant shifts them to 2001. Breaking
// a time down adds the zone's offset first, and building one subtracts it last. A null zone means
// GMT in both directions.
struct CivilDate {
    long long year;
    int month;
    int day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01.
CivilDate CivilFromDays(long long days) {
    // Day 0 becomes 1 March of year 0. With years starting in March, the leap day falls at the end
    // and does not disturb the month arithmetic.
    days += 719468;
    // A 400-year era has 146097 days. The adjustment makes the division round down for negative
    // counts: -1 falls in era -1, as its day 146096.
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365: day 1460, a 29 February, still gives year 3,
    // and day 1461 gives year 4.
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, five of them spanning 153 days. Day 306 gives index 10, which
    // is January, and day 1.
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the March-based year, so they belong to the next civil year.
    return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The count of days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long year, long long month, long long day) {
    year -= month <= 2 ? 1 : 0;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yearOfEra = year - era * 400;
    // The month must be 1 to 12, but the day is simply added, so it may run past the month's end.
    long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// DaysFromCivil(2001, 1, 1) gives this: era 5 and day 306 make 730485 + 306 - 719468.
constexpr long long kDaysFrom1970To2001 = 11323;

} // namespace

struct __CFDate : CFRuntime::Object {
    explicit __CFDate(CFAbsoluteTime at)
        : Object(CFRuntime::kDateTypeID)
        , mTime(at) {}

    bool Equal(const Object& other) const override {
        return mTime == static_cast<const __CFDate&>(other).mTime;
    }
    // Equal instants round alike, as hashing needs; instants within the same second may collide.
    CFHashCode Hash() const override { return static_cast<CFHashCode>(std::llround(mTime)); }
    // "2001-01-01 00:00:00 +0000": the instant in GMT.
    std::u16string Description() const override {
        CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(mTime, nullptr);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000",
                      static_cast<int>(date.year), date.month, date.day, date.hour, date.minute,
                      static_cast<int>(date.second));
        return CFRuntime::FromUTF8(text);
    }

    const CFAbsoluteTime mTime;
};

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFDateGetTypeID() {
    return CFRuntime::kDateTypeID;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
    return new __CFDate(at);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
    return CFRuntime::Checked<const __CFDate>(theDate, CFRuntime::kDateTypeID,
                                              "CFDateGetAbsoluteTime")
        ->mTime;
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void*) {
    CFAbsoluteTime a = CFDateGetAbsoluteTime(theDate);
    CFAbsoluteTime b = CFDateGetAbsoluteTime(otherDate);
    // When either time is not a number, both tests fail and the result is equal.
    return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz) {
    double local = at + (tz ? CFTimeZoneGetSecondsFromGMT(tz, at) : 0.0);
    // Instants beyond some 300 million years either way (and non-numbers)
    // are held to that range, so the year and the day count stay integers.
    constexpr double kLimit = 1e16;
    local = std::isnan(local) ? 0.0 : std::clamp(local, -kLimit, kLimit);
    // Rounding down keeps the seconds non-negative: -1 gives day -1 and 86399 seconds, which is
    // 2000-12-31 23:59:59.
    double days = std::floor(local / 86400.0);
    double seconds = local - days * 86400.0;
    CivilDate civil = CivilFromDays(static_cast<long long>(days) + kDaysFrom1970To2001);
    double hours = std::floor(seconds / 3600.0);
    double minutes = std::floor((seconds - hours * 3600.0) / 60.0);
    CFGregorianDate date;
    date.year = static_cast<SInt32>(civil.year);
    date.month = static_cast<SInt8>(civil.month);
    date.day = static_cast<SInt8>(civil.day);
    date.hour = static_cast<SInt8>(hours);
    date.minute = static_cast<SInt8>(minutes);
    // The second keeps its fraction; the descriptions cut it off.
    date.second = seconds - hours * 3600.0 - minutes * 60.0;
    return date;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz) {
    // Carry whole years out of the month, then count the rest linearly.
    long long monthIndex = gdate.month - 1LL;
    // The division rounds down, so month 0 becomes December of the year before and month 14
    // February of the next.
    long long yearCarry = (monthIndex >= 0 ? monthIndex : monthIndex - 11) / 12;
    long long year = gdate.year + yearCarry;
    long long month = monthIndex - yearCarry * 12 + 1;
    // Counting from the month's first day lets other days roll over: 31 April is 1 May, and day 0
    // the last day of the previous month.
    double days =
        static_cast<double>(DaysFromCivil(year, month, 1) - kDaysFrom1970To2001) + (gdate.day - 1);
    double wallClock = days * 86400.0 + gdate.hour * 3600.0 + gdate.minute * 60.0 + gdate.second;
    // The instant is not known yet, so the offset is looked up by wall-clock time.
    return tz ? wallClock - CFRuntime::SecondsFromGMTAtWallClock(tz, wallClock) : wallClock;
}
