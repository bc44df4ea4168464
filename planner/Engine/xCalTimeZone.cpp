#include "Engine/xCalTimeZone.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Platform/String.h"

#include <CoreFoundation/CFTimeZone.h>

namespace xCal {

namespace {

CFGregorianDate GregorianOf(const ::Date& date) {
    CFGregorianDate gregorian{};
    gregorian.year = date.mYear;
    gregorian.month = static_cast<SInt8>(date.mMonth);
    gregorian.day = static_cast<SInt8>(date.mDay);
    gregorian.hour = static_cast<SInt8>(date.mHour);
    gregorian.minute = static_cast<SInt8>(date.mMinute);
    return gregorian;
}

} // namespace

TimeZone TimeZone::UTC() {
    TimeZone zone;
    zone.mKind = kUTC;
    return zone;
}

std::optional<TimeZone> TimeZone::Named(const std::string& name) {
    const MacFramework::String text = MacFramework::String::UTF8(name);
    CFTimeZoneRef found = CFTimeZoneCreateWithName(nullptr, text.Get(), false);
    if (found == nullptr) {
        return std::nullopt;
    }
    TimeZone zone;
    zone.mKind = kNamed;
    zone.mZone = RetainedCFTypeRef<CFTimeZoneRef>(found);
    return zone;
}

RetainedCFTypeRef<CFTimeZoneRef> TimeZone::Clock() const {
    switch (mKind) {
    case kLocal:
        return RetainedCFTypeRef<CFTimeZoneRef>(CFTimeZoneCopySystem());
    case kUTC:
        return {};
    case kNamed:
        break;
    }
    return mZone;
}

::Time TimeZone::ToZone(const TimeZone& target, const Date& date, const xCal::Time& time) const {
    const ::Date wall(date.year, date.month, date.day, time.hour, time.minute);
    if (mKind == kLocal && target.mKind == kLocal) {
        return wall;
    }
    return target.WallClockAt(CFGregorianDateGetAbsoluteTime(GregorianOf(wall), Clock().Get()));
}

::Time TimeZone::ToLocal(const Date& date, const xCal::Time& time) const {
    return ToZone(TimeZone(), date, time);
}

::Time TimeZone::ToLocal(::Time wallClock) const {
    const ::Date wall(wallClock);
    return ToLocal(Date{wall.mYear, wall.mMonth, wall.mDay},
                   xCal::Time{wall.mHour, wall.mMinute, 0, true, false});
}

CFAbsoluteTime TimeZone::AbsoluteTime(::Time wallClock) const {
    return CFGregorianDateGetAbsoluteTime(GregorianOf(::Date(wallClock)), Clock().Get());
}

::Time TimeZone::WallClockAt(CFAbsoluteTime at) const {
    const CFGregorianDate here = CFAbsoluteTimeGetGregorianDate(at, Clock().Get());
    return ::Date(here.year, here.month, here.day, here.hour, here.minute);
}

::Time TimeZone::FromLocal(::Time local) const {
    if (mKind == kLocal) {
        return local;
    }
    return WallClockAt(TimeZone().AbsoluteTime(local));
}

} // namespace xCal
