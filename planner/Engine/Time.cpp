/*
 * Does the arithmetic on a signed 32-bit count of minutes from 1601. Sums, differences and
 * products are worked out in 64 bits and pass through ClampedTime, so a result out of range stops
 * at the nearest limit instead of wrapping. The calendar parts use floored division, which keeps
 * negative values right: -1 is 23:59 of the day before day 0.
 */
#include "Time.h"

#include "Date.h"

#include <ctime>
#include <limits>

namespace {
Time ClampedTime(std::int64_t minutes) {
    if (minutes > std::numeric_limits<std::int32_t>::max())
        minutes = std::numeric_limits<std::int32_t>::max();
    if (minutes < std::numeric_limits<std::int32_t>::min())
        minutes = std::numeric_limits<std::int32_t>::min();
    // The 32-bit cast picks the constructor that takes minutes; the long long one takes seconds.
    return Time(static_cast<std::int32_t>(minutes));
}
} // namespace

Minutes operator*(std::int32_t factor, Minutes minutes) {
    return Minutes(ClampedTime(std::int64_t(factor) * minutes.GetValue()).GetValue());
}

Time::Time(long long longDateTimeSeconds)
    : mValue(ClampedTime(std::int64_t(kLongDateTimeBase.mValue) + FloorDiv(longDateTimeSeconds, 60))
                 .mValue) {}

Time Time::DateOnly() const {
    return ClampedTime(mValue - FloorMod(mValue, 1440));
}

Minutes Time::TimeOnly() const {
    return Minutes(static_cast<std::int32_t>(FloorMod(mValue, 1440)));
}

int Time::Hour() const {
    return static_cast<int>(FloorMod(FloorDiv(mValue, 60), 24));
}

int Time::Minute() const {
    return static_cast<int>(FloorMod(mValue, 60));
}

int Time::DayOfWeek() const {
    // Day 0, 1601-01-01, was a Monday and gives 1, so Sunday is 0.
    return static_cast<int>(FloorMod(FloorDiv(mValue, 1440) + 1, 7));
}

Minutes Time::MinutesIntoWeek() const {
    // The added day makes the week start at Sunday midnight, in step with DayOfWeek: value 0 gives
    // 1440.
    return Minutes(static_cast<std::int32_t>(FloorMod(std::int64_t(mValue) + 1440, 10080)));
}

long long Time::AsLongDateTime() const {
    return (std::int64_t(mValue) - kLongDateTimeBase.mValue) * 60;
}

Time Time::operator+(Minutes minutes) const {
    return ClampedTime(std::int64_t(mValue) + minutes.GetValue());
}

Time Time::operator-(Minutes minutes) const {
    return ClampedTime(std::int64_t(mValue) - minutes.GetValue());
}

Minutes Time::operator-(Time other) const {
    return Minutes(ClampedTime(std::int64_t(mValue) - other.mValue).GetValue());
}

Time Time::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}
