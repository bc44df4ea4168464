// Where the clock of an iCalendar date and time runs: the local time of the
// system (a floating time, without "Z" or TZID), UTC ("Z"), or a zone that
// a TZID names, looked up in the system's time-zone database. The data
// model keeps local times only; this turns the others into local times, and
// a zone's wall-clock times into instants, so that a series laid out on one
// clock can be compared with the same series on another.
#pragma once

#include "Engine/xCalValues.h"
#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>

#include <cstdint>
#include <optional>
#include <string>

class Time;

namespace xCal {

class TimeZone {
public:
    // Local time; UTC when the time carries the UTC flag.
    TimeZone() = default;
    static TimeZone UTC();
    // The zone of that name; none when the database does not know it.
    static std::optional<TimeZone> Named(const std::string& name);
    // The zone a TZID parameter names: a name of the database; a Windows
    // name ("W. Europe Standard Time"), as calendar programs on Windows
    // write it, through the standard mapping; or a globally unique name, a
    // "/" and its maker's prefix before a name of the database
    // ("/mozilla.org/20050126_1/Europe/Berlin"). None for any other name:
    // a zone the file describes only by its own VTIMEZONE is not read.
    static std::optional<TimeZone> ForTZID(const std::string& tzid);
    // The zone the value's own UTC flag or this zone gives.
    TimeZone For(const xCal::Time& time) const { return time.utc ? UTC() : *this; }

    bool IsLocal() const { return mKind == kLocal; }
    // Whether both run the same clock: UTC, the same named zone, or the
    // local clock pinned to the same system zone (an unpinned one looks it
    // up each time, and matches none).
    bool IsSameClock(const TimeZone& other) const;
    // The same clock, the local one looked up once now rather than at each
    // use: for many conversions in a row, during which the system's zone
    // stays as it is.
    TimeZone Pinned() const;

    // The time at which the target zone's clock shows the instant that this
    // zone's clock shows as the date and time, in whole minutes (the seconds
    // the target's clock shows dropped).
    ::Time ToZone(const TimeZone& target, const Date& date, const xCal::Time& time) const;
    // The same with the local clock as the target.
    ::Time ToLocal(const Date& date, const xCal::Time& time) const;
    ::Time ToLocal(::Time wallClock) const;
    // The instant at which this zone's clock shows the time. A time a clock
    // change skips counts with the offset before the change.
    CFAbsoluteTime AbsoluteTime(::Time wallClock) const;
    // The time this zone's clock shows at the instant (seconds dropped).
    ::Time WallClockAt(CFAbsoluteTime at) const;
    // The time this zone's clock shows when the local clock shows the time.
    ::Time FromLocal(::Time local) const;
    // The first instant after the given one at which this zone's clock is
    // changed (for summer time, or to a new standard offset); none when no
    // change follows, and never for UTC.
    std::optional<CFAbsoluteTime> NextChange(CFAbsoluteTime after) const;
    // How far this zone's clock runs ahead of GMT at the instant, in seconds.
    double SecondsFromGMT(CFAbsoluteTime at) const;

private:
    enum Kind { kLocal, kUTC, kNamed };
    // The CoreFoundation zone of the clock, held by the zone or else in
    // `keep`; null for UTC.
    CFTimeZoneRef Clock(RetainedCFTypeRef<CFTimeZoneRef>& keep) const;

    Kind mKind = kLocal;
    // The named zone, or the local one once pinned.
    RetainedCFTypeRef<CFTimeZoneRef> mZone;
};

} // namespace xCal
