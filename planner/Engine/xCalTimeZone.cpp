#include "Engine/xCalTimeZone.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Platform/String.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <cmath>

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

RetainedCFTypeRef<CFTimeZoneRef> SystemZone() {
    return RetainedCFTypeRef<CFTimeZoneRef>(CFTimeZoneCopySystem());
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

::Time TimeZone::ToLocal(const Date& date, const xCal::Time& time) const {
    const ::Date wall(date.year, date.month, date.day, time.hour, time.minute);
    if (mKind == kLocal) {
        return wall;
    }
    const CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(GregorianOf(wall), mZone.Get());
    const CFGregorianDate local = CFAbsoluteTimeGetGregorianDate(at, SystemZone().Get());
    return ::Date(local.year, local.month, local.day, local.hour, local.minute);
}

std::int32_t TimeZone::SecondsBehindLocal(::Time local) const {
    if (mKind == kLocal) {
        return 0;
    }
    const RetainedCFTypeRef<CFTimeZoneRef> system = SystemZone();
    const CFAbsoluteTime at =
        CFGregorianDateGetAbsoluteTime(GregorianOf(::Date(local)), system.Get());
    const double own = mZone.Get() != nullptr ? CFTimeZoneGetSecondsFromGMT(mZone.Get(), at) : 0.0;
    return static_cast<std::int32_t>(
        std::lround(CFTimeZoneGetSecondsFromGMT(system.Get(), at) - own));
}

} // namespace xCal
