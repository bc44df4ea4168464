// Whether the planner can hold an event's dates and length as a file or a
// calendar gives them. Every door an event comes in by (the exchange
// import, the calendar sync) asks these, so that the same value gets the
// same verdict wherever it comes from: held exactly, or reported and not
// read, never taken for another value.
#pragma once

#include "Engine/Time.h"
#include "Platform/String.h"
#include "STL/CalendarRange.h" // HeldLocalTime, the dates' own verdict

#include <cstdint>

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
