// Where the clock of an iCalendar date and time runs: the local time of the
// system (a floating time, without "Z" or TZID), UTC ("Z"), or a zone that
// a TZID names, looked up in the system's time-zone database. The data
// model keeps local times only; this turns the others into local times and
// tells whether the two clocks keep the same distance.
#pragma once

#include "Engine/xCalValues.h"
#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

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
    // The zone the value's own UTC flag or this zone gives.
    TimeZone For(const xCal::Time& time) const { return time.utc ? UTC() : *this; }

    bool IsLocal() const { return mKind == kLocal; }

    // The local time at which this zone's clock shows the date and time
    // (seconds dropped).
    ::Time ToLocal(const Date& date, const xCal::Time& time) const;
    // How many seconds this zone's clock is behind the local clock at the
    // local time: constant for every occurrence of a series that the local
    // clock repeats as this zone's clock does.
    std::int32_t SecondsBehindLocal(::Time local) const;

private:
    enum Kind { kLocal, kUTC, kNamed };
    Kind mKind = kLocal;
    RetainedCFTypeRef<CFTimeZoneRef> mZone;
};

} // namespace xCal
