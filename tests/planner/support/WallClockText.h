// A planner time as the wall clock reads it, for tests that compare the
// planner's reading of a time with another's (the C library's, a file's).
#pragma once

#include "Engine/Date.h"
#include "Engine/Time.h"

#include <cstdio>
#include <string>

namespace TestSupport {

// "YYYY-MM-DD HH:MM".
inline std::string WallClockText(Time time) {
    const Date date(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return text;
}

} // namespace TestSupport
