// Dates and times of day as text in the user's current locale.
#pragma once

#include "Platform/String.h"

#include <cstdint>

class Time;

namespace MacFramework {

// The time with a date style and a time style (0 none, 1 short, 2 medium,
// 3 long, 4 full).
String FormatDate(Time t, std::int32_t dateStyle, std::int32_t timeStyle);
// The time of day in the locale's short style, or compact: without ":00"
// on the hour, on the locale's 12- or 24-hour clock.
String FormatTime(Time t, bool compact);

} // namespace MacFramework
