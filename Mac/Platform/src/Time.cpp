#include "Platform/Time.h"

#include "Platform/Date.h"
#include "Platform/DebugFormat.h"
#include "Platform/FixedClock.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {
Time ClampedTime(std::int64_t minutes) {
    if (minutes > std::numeric_limits<std::int32_t>::max()) {
        minutes = std::numeric_limits<std::int32_t>::max();
    }
    if (minutes < std::numeric_limits<std::int32_t>::min()) {
        minutes = std::numeric_limits<std::int32_t>::min();
    }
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
    return static_cast<int>(FloorMod(FloorDiv(mValue, 1440) + 1, 7));
}

Minutes Time::MinutesIntoWeek() const {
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

namespace {
// The system zone's offset from GMT, in seconds, at an absolute time.
double SecondsFromGMT(CFAbsoluteTime at) {
    CFTimeZoneRef zone = CFTimeZoneCopySystem();
    const double offset = CFTimeZoneGetSecondsFromGMT(zone, at);
    CFRelease(zone);
    return offset;
}
} // namespace

Time Time::Now() {
    Time fixed;
    if (FixedClock::Current(fixed)) {
        return fixed;
    }
    CFTimeZoneRef zone = CFTimeZoneCopySystem();
    const CFGregorianDate now = CFAbsoluteTimeGetGregorianDate(CFAbsoluteTimeGetCurrent(), zone);
    CFRelease(zone);
    return Date(now.year, now.month, now.day, now.hour, now.minute);
}

Time::Time(CFDateRef date) {
    const CFAbsoluteTime at = CFDateGetAbsoluteTime(date);
    const double minutes = std::floor((at + SecondsFromGMT(at)) / 60.0);
    *this = ClampedTime(std::int64_t(kCFDateTimeBase.mValue) +
                        static_cast<std::int64_t>(std::clamp(minutes, -1e12, 1e12)));
}

Time Time::FromGMTDateOnly(CFDateRef date) {
    const double minutes = std::round(CFDateGetAbsoluteTime(date) / 60.0);
    return ClampedTime(std::int64_t(kCFDateTimeBase.mValue) +
                       static_cast<std::int64_t>(std::clamp(minutes, -1e12, 1e12)))
        .DateOnly();
}

double Time::AsAbsoluteTime() const {
    const double seconds = (double(mValue) - double(kCFDateTimeBase.mValue)) * 60.0;
    return seconds - SecondsFromGMT(seconds);
}

const VantPlatform::DebugFormat& operator<<(const VantPlatform::DebugFormat& format, Time time) {
    if (!time.IsSet()) {
        return format;
    }
    const Date date(time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return format << std::string(text);
}
