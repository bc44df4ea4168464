// A series whose rule runs on another zone's clock (a start with a TZID or in
// UTC), held on the local clock. The planner keeps local times only, so a
// weekly series from New York at 20:00 on Mondays is, in Berlin, a series
// on Tuesdays at 02:00: the start, the weekdays and the first day of the
// week all move with the date, and the rest of the rule stays. Where the two
// clocks drift apart (they change for summer time on other days), or where
// a shifted day falls otherwise on the local calendar (the first Monday's
// next day is not always the first Tuesday), the local series is not the
// zone's, and there is none.
#pragma once

#include "Engine/Time.h"
#include "STL/AppointmentRepeatRule.h"

#include <cstddef>
#include <optional>

namespace xCal {
class TimeZone;
}

// The series laid out on the zone's wall clock (a timed series, its end the
// date of its last occurrence there, no exceptions) as a series on the local
// clock, when each of its occurrences falls at the same instant as the
// zone's: every one of a series that ends, those before the horizon (on the
// zone's clock) of one that does not, and at most `most` of them. A local
// time that the local clock shows twice, or skips, counts as the instant
// the zone's occurrence is.
std::optional<AppointmentRepeatRule> LocalSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& zone, Time horizon,
                                                 std::size_t most);
