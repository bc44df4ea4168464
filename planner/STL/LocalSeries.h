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

#include <optional>

namespace xCal {
class TimeZone;
}

// The series laid out on the zone's wall clock (a timed series, its end the
// date of its last occurrence there, no exceptions) as a series on the local
// clock, when each of its occurrences falls at the same instant as the
// zone's. The clock changes of both zones fall on weekdays of their dates,
// which come round every 28 years, and the series with them after 28 years
// times its interval (less where the two share a factor): so many years of
// the series are compared (all of it when it ends sooner), or the first
// 2,000 occurrences of a dense one, which show every pattern of the clocks
// within their first years. A
// local time that the local clock shows twice stands for the first of the
// two, and one it skips for the instant it would have shown before the
// change, as the planner reads its times: where the zone's occurrence is
// the second of two, there is no such series.
std::optional<AppointmentRepeatRule> LocalSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& zone);
// The reverse: a series on the local clock as a series on the zone's clock,
// where each of its occurrences falls at the same instant as the local one's
// (the form in which a series held from a zone's rule goes back there).
std::optional<AppointmentRepeatRule> ZoneSeries(const AppointmentRepeatRule& local,
                                                const xCal::TimeZone& zone);

// The two steps of both. The series (without exceptions) laid out on the
// first clock, moved to the second: the start to where its first occurrence
// falls there, the days of the rule by as many days as the start's date
// moved, the end to the date of the last occurrence there; none where the
// start or the end falls outside the calendar.
std::optional<AppointmentRepeatRule> ShiftedSeries(const AppointmentRepeatRule& there,
                                                   const xCal::TimeZone& from,
                                                   const xCal::TimeZone& to);
// Whether each occurrence of `there` on the first clock, over the range
// described above, falls at the instant of the occurrence of `here` on the
// second clock that has its place in the series, and a series that ends
// within the range ends on both clocks. The clocks are compared where
// either changes, and once for each stretch between changes.
bool SameInstants(const AppointmentRepeatRule& there, const AppointmentRepeatRule& here,
                  const xCal::TimeZone& from, const xCal::TimeZone& to);
