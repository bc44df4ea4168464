#include "STL/HeldEventValues.h"

#include <cmath>

namespace {

constexpr double kSecondsPerMinute = 60.0;
// Instants from a calendar may carry fractions of a second, which no clock
// shows.
constexpr double kWithinASecond = 0.5;

} // namespace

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

std::optional<LocalEnd> LocalEndAt(CFAbsoluteTime at) {
    const Time shown = Time::AtAbsoluteTime(at);
    if (shown.GetValue() <= 0 || shown > kCalendarEnd) {
        return LocalEnd{shown, true};
    }
    if (std::abs(shown.AsAbsoluteTime() - at) < kWithinASecond) {
        return LocalEnd{shown, true};
    }
    // Between two minutes of the local clock. The later one where the
    // instant is half a minute or more past the earlier; a minute that
    // stands for another instant (the first of two, or one the clock
    // skips) is not taken.
    const Time later = Time::AtAbsoluteTime(at + kSecondsPerMinute / 2);
    if (std::abs(later.AsAbsoluteTime() - at) <= kSecondsPerMinute / 2) {
        return LocalEnd{later, false};
    }
    const double past = at - shown.AsAbsoluteTime();
    if (past > 0 && past < kSecondsPerMinute) {
        return LocalEnd{shown, false};
    }
    return std::nullopt;
}

MacFramework::String LengthRoundedReason() {
    return MacFramework::String::Localized(
        "LENGTH_NOT_WHOLE_MINUTES",
        "an event's length does not end on a whole minute of the local clock; it ends at the "
        "nearest");
}

MacFramework::String StartRoundedReason() {
    return MacFramework::String::Localized(
        "START_NOT_WHOLE_MINUTES",
        "an event's start falls within a minute of the local clock; it starts at the beginning "
        "of that minute");
}
