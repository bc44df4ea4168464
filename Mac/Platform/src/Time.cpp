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
// The system zone, held for one conversion.
class SystemZone {
public:
    SystemZone()
        : mZone(CFTimeZoneCopySystem()) {}
    ~SystemZone() { CFRelease(mZone); }
    SystemZone(const SystemZone&) = delete;
    SystemZone& operator=(const SystemZone&) = delete;
    operator CFTimeZoneRef() const { return mZone; }

private:
    CFTimeZoneRef mZone;
};
} // namespace

Time Time::Now() {
    Time fixed;
    if (FixedClock::Current(fixed)) {
        return fixed;
    }
    return AtAbsoluteTime(CFAbsoluteTimeGetCurrent());
}

Time::Time(CFDateRef date)
    : Time(AtAbsoluteTime(CFDateGetAbsoluteTime(date))) {}

Time Time::FromGMTDateOnly(CFDateRef date) {
    const double minutes = std::round(CFDateGetAbsoluteTime(date) / 60.0);
    return ClampedTime(std::int64_t(kCFDateTimeBase.mValue) +
                       static_cast<std::int64_t>(std::clamp(minutes, -1e12, 1e12)))
        .DateOnly();
}

double Time::AsAbsoluteTime() const {
    return AsAbsoluteTime(SystemZone());
}

double Time::AsAbsoluteTime(CFTimeZoneRef zone) const {
    // The zone's own rules settle skipped and repeated times; the fields of
    // a Time always fit a Gregorian date's.
    const Date wall(*this);
    CFGregorianDate gregorian{};
    gregorian.year = wall.mYear;
    gregorian.month = static_cast<SInt8>(wall.mMonth);
    gregorian.day = static_cast<SInt8>(wall.mDay);
    gregorian.hour = static_cast<SInt8>(wall.mHour);
    gregorian.minute = static_cast<SInt8>(wall.mMinute);
    return CFGregorianDateGetAbsoluteTime(gregorian, zone);
}

Time Time::AtAbsoluteTime(double at) {
    return AtAbsoluteTime(at, SystemZone());
}

Time Time::AtAbsoluteTime(double at, CFTimeZoneRef zone) {
    const double offset = zone ? CFTimeZoneGetSecondsFromGMT(zone, at) : 0.0;
    double minutes = std::floor((at + offset) / 60.0);
    if (std::isnan(minutes)) {
        return kCFDateTimeBase;
    }
    // A clock put forward by a span of whole minutes and some seconds (an
    // offset of old that held seconds, as Monrovia's did until 1972) skips
    // the first seconds of the minute it shows after the change: that
    // minute counts with the offset before, at an instant after this one.
    // The instant's minute is the next, the first the clock shows whole.
    const double seconds = at + offset - minutes * 60.0;
    if (zone && seconds > 0 && CFTimeZoneGetSecondsFromGMT(zone, at - seconds) < offset) {
        minutes += 1;
    }
    return ClampedTime(std::int64_t(kCFDateTimeBase.mValue) +
                       static_cast<std::int64_t>(std::clamp(minutes, -1e12, 1e12)));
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
