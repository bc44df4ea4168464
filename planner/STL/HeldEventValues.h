// Whether the planner can hold an event's dates and length as a file or a
// calendar gives them. Every door an event comes in by (the exchange
// import, the calendar sync) asks these, so that the same value gets the
// same verdict wherever it comes from: held exactly, or reported and not
// read, never taken for another value.
#pragma once

#include "Engine/Time.h"
#include "Platform/String.h"
#include "STL/CalendarRange.h" // HeldLocalTime, the dates' own verdict

#include <CoreFoundation/CFDate.h>

#include <cstdint>
#include <optional>

// An event's length from its start, in minutes.
enum class EventLength {
    kHeld,
    // The end comes before the start: no calendar means such an event.
    kNegative,
    // The end falls outside the calendar's days.
    kOutsideTheCalendar,
};
EventLength CheckEventLength(Time start, std::int64_t minutes);
// Why a length is not read, and that the event comes in without one.
MacFramework::String EventLengthProblem(EventLength verdict);

// Where an event ends on the local clock, for the instant it ends at: the
// event keeps its length from the instant its start stands for, and the
// end is the local time of that instant, never a difference of two local
// readings.
struct LocalEnd {
    // The time the local clock shows at the instant; where it shows the
    // instant with seconds (a length given in seconds, or an old offset of
    // the clock that held seconds, as Monrovia's did before 1972), the
    // nearest minute, a half minute up.
    Time time;
    // Whether the time stands for the instant itself, to the second.
    bool exact = true;
};
// None where the local clock shows the instant as the second of two times,
// in the hour it repeats when it is put back: its local time stands for the
// first. An instant outside the calendar's days gives the minute the clock
// shows there, for CheckEventLength to refuse.
std::optional<LocalEnd> LocalEndAt(CFAbsoluteTime at);
// Why a length is held to the nearest minute, and that it is.
MacFramework::String LengthRoundedReason();
// Why a start is held at the beginning of the minute it falls in (given to
// the second, or on a clock whose offset held seconds then), and that it is.
MacFramework::String StartRoundedReason();
