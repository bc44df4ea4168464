// The days the planner's calendar holds: its date fields take the years 1601
// to 5000. A time outside them names no day a person can pick, and past the
// last one the minute count soon wraps or meets the "never" value.
#pragma once

#include "Engine/Time.h"

#include <cstdint>

inline constexpr std::int32_t kFirstCalendarYear = 1601;
inline constexpr std::int32_t kLastCalendarYear = 5000;

// 31 December 5000, 23:59: no occurrence of a series falls later.
inline constexpr Time kLastCalendarMinute{1788226559};
// 1 January 5001, 00:00, where the calendar's last day ends: the latest end
// an event can have.
inline constexpr Time kCalendarEnd{1788226560};

inline constexpr bool IsCalendarYear(std::int32_t year) {
    return year >= kFirstCalendarYear && year <= kLastCalendarYear;
}
