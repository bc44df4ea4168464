/*
 * Converts between a count of minutes since 1601-01-01 and calendar fields, and steps those fields
 * by months and years. Both directions go through a day number: YearStartInDays gives the first
 * day of a year, and the cumulative month tables give the offset within it. The stepping methods
 * change the fields directly, and those that keep the day end in ClampDay so that it fits the new
 * month.
 */
#include "Platform/Date.h"

#include "Platform/Time.h"

#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <cstdio>

const std::int32_t Date::kMonthOffsets[13] = {0,   31,  59,  90,  120, 151, 181,
                                              212, 243, 273, 304, 334, 365};
const std::int32_t Date::kLeapMonthOffsets[13] = {0,   31,  60,  91,  121, 152, 182,
                                                  213, 244, 274, 305, 335, 366};

namespace {
const std::int32_t* Offsets(std::int32_t year) {
    return Date::IsLeapYear(year) ? Date::kLeapMonthOffsets : Date::kMonthOffsets;
}
} // namespace

Date::Date(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
           std::int32_t minute)
    : mYear(year)
    , mMonth(month)
    , mDay(day)
    , mHour(hour)
    , mMinute(minute) {}

Date::Date(Time time) {
    const std::int64_t t = time.GetValue();
    const std::int64_t d = FloorDiv(t, 1440);
    // These three steps even out the leap days so that each year spans 365 numbers: one day is
    // taken out per 400 years, one added per century, and one taken out per four years. Day 1460,
    // 1604-12-31, becomes 1459, and 1459 / 365 = 3 gives 1604; undivided by these steps it would
    // give 1605.
    const std::int64_t a = d - FloorDiv(d + 1, 146097);
    const std::int64_t b = a + FloorDiv(a, 36524);
    const std::int64_t c = b - FloorDiv(b + 1, 1461);
    mYear = static_cast<std::int32_t>(FloorDiv(c, 365) + 1601);
    const std::int64_t r = d - YearStartInDays(mYear);
    const std::int32_t* offsets = Offsets(mYear);
    // A low first guess, which the loop raises to the 1-based month. For r = 59 in a leap year it
    // starts at 1, passes 31, stops at 60 with month 2, and the day is 59 - 31 + 1 = 29.
    std::int32_t month = static_cast<std::int32_t>(r / 30);
    while (month < 12 && r >= offsets[month]) {
        ++month;
    }
    mMonth = month;
    mDay = static_cast<std::int32_t>(r - offsets[month - 1] + 1);
    mHour = time.Hour();
    mMinute = time.Minute();
}

Date::operator Time() const {
    // Computed in 64 bits; values beyond the Time range are kept at its ends.
    const std::int32_t* offsets = Offsets(mYear);
    // The clamp keeps the index inside the 13-entry table. Month 13 reads the last entry and so
    // means January of the next year; the day is not clamped and simply adds its days.
    const std::int32_t monthIndex = std::clamp(mMonth - 1, 0, 12);
    const std::int64_t days = YearStartInDays(mYear) + offsets[monthIndex] + mDay - 1;
    const std::int64_t minutes = days * 1440 + std::int64_t(mHour) * 60 + mMinute;
    return Time(static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, INT32_MIN, INT32_MAX)));
}

std::int64_t Date::YearStartInDays(std::int32_t year) {
    const std::int64_t y = std::int64_t(year) - 1601;
    // Floor division keeps the leap count right before 1601: for 1600, y is -1 and the sum is -365
    // - 1 + 1 - 1 = -366.
    return 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

bool Date::IsLeapYear(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t Date::DaysInMonth(std::int32_t year, std::int32_t month) {
    const std::int32_t* offsets = Offsets(year);
    month = std::clamp(month, 1, 12);
    return offsets[month] - offsets[month - 1];
}

void Date::ClampDay() {
    // Only lowers the day; a value below 1 stays.
    mDay = std::min(mDay, DaysInMonth(mYear, mMonth));
}

void Date::AdvanceToFirstOfNextMonth() {
    if (mMonth == 12) {
        ++mYear;
    }
    mMonth = (mMonth % 12) + 1;
    mDay = 1;
    mHour = 0;
    mMinute = 0;
}

void Date::BackUpToFirstOfThisMonth() {
    mDay = 1;
    mHour = 0;
    mMinute = 0;
}

void Date::BackUpToFirstOfPreviousMonth() {
    if (mMonth == 1) {
        mMonth = 12;
        --mYear;
    } else {
        --mMonth;
    }
    mDay = 1;
    mHour = 0;
    mMinute = 0;
}

void Date::AdvanceMonths(std::int32_t n) {
    // Zero-based, so that division yields the years: November plus 3 gives 13, one year on and
    // month 2.
    const std::int32_t m = mMonth + n - 1;
    mYear += m / 12;
    mMonth = (m % 12) + 1;
    ClampDay();
}

void Date::BackUpMonths(std::int32_t n) {
    // Uses the old month, so it must run before mMonth changes. March back 14 months: (14 + 12 -
    // 3) / 12 = 1 year, then month 1.
    mYear -= (n + 12 - mMonth) / 12;
    mMonth = ((mMonth - (n % 12) + 11) % 12) + 1;
    ClampDay();
}

void Date::AdvanceYears(std::int32_t n) {
    mYear += n;
    ClampDay();
}

VantXML::XMLWriter& operator<<(VantXML::XMLWriter& writer, const Date& date) {
    // Five fields of up to 11 characters, 7 fixed ones and the terminator need 63 bytes at most.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", date.mYear, date.mMonth,
                  date.mDay, date.mHour, date.mMinute);
    return writer << text;
}
