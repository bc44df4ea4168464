// The planner's Time of what the C library's clock shows at an instant in
// the zone the test runs in (TZ): the reference for tests of the planner's
// clocks, which follows the system's tz database as the distribution
// updates it.
#pragma once

#include "Engine/Date.h"
#include "Engine/Time.h"

#include <ctime>

inline Time LibcLocalTime(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return Date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}
