// A point in time: a signed count of local wall-clock minutes since
// 1601-01-01 00:00 (a Monday), with no seconds and no time zone. 0 means
// unset and 0x7FFFFFFF means never.
#pragma once

#include "Platform/Minutes.h"

#include <CoreFoundation/CFBase.h>

#include <compare>
#include <cstdint>

namespace VantPlatform {
class DebugFormat;
}

class Time {
public:
    constexpr Time() = default;
    constexpr explicit Time(std::int32_t minutes)
        : mValue(minutes) {}
    // From Mac LongDateTime seconds since 1904-01-01 00:00 local.
    explicit Time(long long longDateTimeSeconds);
    // The time the system zone's clock shows at a CoreFoundation date.
    explicit Time(CFDateRef date);

    static Time Now();
    static constexpr Time DistantFuture() { return Time(0x7FFFFFFF); }
    // A date-only value stored at GMT midnight, as a local midnight.
    static Time FromGMTDateOnly(CFDateRef date);

    constexpr std::int32_t GetValue() const { return mValue; }
    constexpr bool IsSet() const { return mValue != 0; }
    constexpr bool IsNever() const { return mValue == 0x7FFFFFFF; }

    // The midnight that begins this time's day.
    Time DateOnly() const;
    // Minutes since midnight.
    Minutes TimeOnly() const;
    int Hour() const;
    int Minute() const;
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    // Minutes since the Sunday 00:00 that begins this time's week.
    Minutes MinutesIntoWeek() const;

    // The conversions between a wall-clock time and an instant (CoreFoundation
    // seconds since 2001-01-01 00:00 GMT), on the clock of the system zone or
    // of a given zone (GMT's for null). Every caller goes through these.
    //
    // The instant at which the clock shows this time. A time the clock skips
    // at a change counts with the offset from before the change (it is read
    // as that clock would have gone on: 02:30 on the night Berlin's clocks go
    // forward is 03:30 summer time); one the clock shows twice is the first
    // of the two.
    double AsAbsoluteTime() const;
    double AsAbsoluteTime(CFTimeZoneRef zone) const;
    // The time the clock shows at the instant, seconds dropped.
    static Time AtAbsoluteTime(double at);
    static Time AtAbsoluteTime(double at, CFTimeZoneRef zone);
    // Seconds since 1904-01-01 00:00 local.
    long long AsLongDateTime() const;

    // Sums and differences are taken in 64 bits and kept within the 32-bit
    // range, so "never" plus a lead time stays "never".
    Time operator+(Minutes minutes) const;
    Time operator-(Minutes minutes) const;
    Time& operator+=(Minutes minutes) { return *this = *this + minutes; }
    Time& operator-=(Minutes minutes) { return *this = *this - minutes; }
    Minutes operator-(Time other) const;

    constexpr auto operator<=>(const Time&) const = default;

private:
    std::int32_t mValue = 0;
};

// Time of 1904-01-01 00:00, the origin of LongDateTime seconds, and of
// 2001-01-01 00:00, the origin of CoreFoundation absolute time. Constants
// rather than start-up computations, so that other start-up code may use
// them; the tests check them against the calendar.
inline constexpr Time kLongDateTimeBase{159360480};
inline constexpr Time kCFDateTimeBase{210379680};

// Floor division and modulo: negative times behave like positive ones.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// "YYYY-MM-DD HH:MM" for the debug log; an unset time gives nothing.
const VantPlatform::DebugFormat& operator<<(const VantPlatform::DebugFormat& format, Time time);
