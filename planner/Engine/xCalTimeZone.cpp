/*
 * Turns TZID names into zones and converts wall-clock times between them by way of the instant:
 * ToZone asks the source zone for the absolute time and the target zone for what its clock shows
 * then. The conversions get their CoreFoundation zone from Clock, which gives null for UTC, the
 * zone held in mZone, or a fresh copy of the system zone. A named zone holds its mZone from the
 * start, a local one only once pinned.
 */
#include "Engine/xCalTimeZone.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Platform/String.h"

#include <CoreFoundation/CFTimeZone.h>
#include <CoreFoundation/CFTimeZoneWindowsID.h>

namespace xCal {

TimeZone TimeZone::UTC() {
    TimeZone zone;
    zone.mKind = kUTC;
    return zone;
}

// The last argument keeps CoreFoundation from trying the name as an abbreviation such as "PDT".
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

std::optional<TimeZone> TimeZone::ForTZID(const std::string& tzid) {
    if (std::optional<TimeZone> zone = Named(tzid)) {
        return zone;
    }
    const MacFramework::String text = MacFramework::String::UTF8(tzid);
    if (const RetainedCFTypeRef<CFStringRef> name(CFTimeZoneCopyNameForWindowsID(text.Get()));
        name) {
        // The mapped name must itself be found in the database; otherwise the search goes on
        // below.
        if (std::optional<TimeZone> zone =
                Named(MacFramework::String::Retain(name.Get()).to_utf8())) {
            return zone;
        }
    }
    // The longest tail that names a zone: "America/Argentina/Cordoba"
    // before "Argentina/Cordoba".
    if (tzid.starts_with('/')) {
        // For "/mozilla.org/20050126_1/Europe/Berlin" the names tried are
        // "mozilla.org/20050126_1/Europe/Berlin", "20050126_1/Europe/Berlin" and then
        // "Europe/Berlin".
        for (std::size_t slash = 0; slash != std::string::npos; slash = tzid.find('/', slash + 1)) {
            if (std::optional<TimeZone> zone = Named(tzid.substr(slash + 1))) {
                return zone;
            }
        }
    }
    return std::nullopt;
}

// The kind stays kLocal, so the shortcuts for local time in ToZone and FromLocal still apply to
// the result.
TimeZone TimeZone::Pinned() const {
    TimeZone pinned = *this;
    if (mKind == kLocal && !mZone) {
        pinned.mZone = RetainedCFTypeRef<CFTimeZoneRef>(CFTimeZoneCopySystem());
    }
    return pinned;
}

bool TimeZone::IsSameClock(const TimeZone& other) const {
    if (mKind != other.mKind) {
        return false;
    }
    switch (mKind) {
    case kUTC:
        return true;
    case kLocal:
        return mZone && mZone.Get() == other.mZone.Get();
    case kNamed:
        break;
    }
    // Separately created zones match by name; zones with different names count as different clocks
    // even where their offsets agree.
    return mZone.Get() == other.mZone.Get() ||
           CFEqual(CFTimeZoneGetName(mZone.Get()), CFTimeZoneGetName(other.mZone.Get()));
}

// The result is borrowed: it is valid only while this zone and keep both live, so callers declare
// keep before the call and use the result within the same scope.
CFTimeZoneRef TimeZone::Clock(RetainedCFTypeRef<CFTimeZoneRef>& keep) const {
    if (mKind == kUTC) {
        return nullptr;
    }
    if (mZone) {
        return mZone.Get();
    }
    keep = RetainedCFTypeRef<CFTimeZoneRef>(CFTimeZoneCopySystem());
    return keep.Get();
}

::Time TimeZone::ToZone(const TimeZone& target, const Date& date, const xCal::Time& time) const {
    const ::Date wall(date.year, date.month, date.day, time.hour, time.minute);
    // Without the way through an instant, a local time that a clock change skips comes back as it
    // was given. The UTC flag of the time is not looked at here; a caller that wants it to count
    // picks the zone with For first.
    if (mKind == kLocal && target.mKind == kLocal) {
        return wall;
    }
    // The instant with its seconds, which the target's clock may show as a
    // whole minute where its offset holds seconds.
    return target.WallClockAt(AbsoluteTime(wall) + time.second);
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
    RetainedCFTypeRef<CFTimeZoneRef> keep;
    return wallClock.AsAbsoluteTime(Clock(keep));
}

::Time TimeZone::WallClockAt(CFAbsoluteTime at) const {
    RetainedCFTypeRef<CFTimeZoneRef> keep;
    return ::Time::AtAbsoluteTime(at, Clock(keep));
}

::Time TimeZone::FromLocal(::Time local) const {
    if (mKind == kLocal) {
        return local;
    }
    // The default zone is the unpinned local one, so the system zone is looked up at each call.
    return WallClockAt(TimeZone().AbsoluteTime(local));
}

std::optional<CFAbsoluteTime> TimeZone::NextChange(CFAbsoluteTime after) const {
    RetainedCFTypeRef<CFTimeZoneRef> keep;
    const CFTimeZoneRef clock = Clock(keep);
    if (!clock) {
        return std::nullopt;
    }
    const CFAbsoluteTime change = CFTimeZoneGetNextDaylightSavingTimeTransition(clock, after);
    // A result that is not later than the given instant counts as no change, so a caller that
    // passes each result back in moves strictly forward.
    if (change <= after) {
        return std::nullopt;
    }
    return change;
}

double TimeZone::SecondsFromGMT(CFAbsoluteTime at) const {
    RetainedCFTypeRef<CFTimeZoneRef> keep;
    const CFTimeZoneRef clock = Clock(keep);
    return clock ? CFTimeZoneGetSecondsFromGMT(clock, at) : 0.0;
}

} // namespace xCal
