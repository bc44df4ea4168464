#include "STL/HeldEventValues.h"

EventLength CheckEventLength(Time start, std::int64_t minutes) {
    if (minutes < 0) {
        return EventLength::kNegative;
    }
    const std::int64_t ends = std::int64_t(start.GetValue()) + minutes;
    if (ends <= 0 || ends > kCalendarEnd.GetValue()) {
        return EventLength::kOutsideTheCalendar;
    }
    return EventLength::kHeld;
}

MacFramework::String EventLengthProblem(EventLength verdict) {
    switch (verdict) {
    case EventLength::kNegative:
        return MacFramework::String::Localized(
            "LENGTH_NEGATIVE",
            "an event's end lies before its start; it comes in without a length");
    case EventLength::kOutsideTheCalendar:
        return MacFramework::String::Localized(
            "DURATION_NOT_HELD", "an event's end lies outside the days the calendar holds");
    case EventLength::kHeld:
        break;
    }
    return MacFramework::String();
}
