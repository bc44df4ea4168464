// A broken-down Gregorian calendar value (year, month, day, hour, minute),
// used to convert between Time and calendar fields and to step by months and
// years. Fields are not validated: out-of-range values add their minutes.
#pragma once

#include <cstdint>

class Time;

namespace VantXML {
class XMLWriter;
}

class Date {
public:
    Date(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
         std::int32_t minute);
    explicit Date(Time time);

    operator Time() const;

    static const std::int32_t kMonthOffsets[13];
    static const std::int32_t kLeapMonthOffsets[13];

    // Days from 1601-01-01 to January 1 of the year (negative before 1601).
    static std::int64_t YearStartInDays(std::int32_t year);
    static bool IsLeapYear(std::int32_t year);
    static std::int32_t DaysInMonth(std::int32_t year, std::int32_t month);

    bool operator==(const Date& other) const = default;

    void AdvanceToFirstOfNextMonth();
    void BackUpToFirstOfThisMonth();
    void BackUpToFirstOfPreviousMonth();
    // The day is clamped to the new month's length; n is 0 or more.
    void AdvanceMonths(std::int32_t n);
    void BackUpMonths(std::int32_t n);
    void AdvanceYears(std::int32_t n);

    std::int32_t mYear;
    std::int32_t mMonth;
    std::int32_t mDay;
    std::int32_t mHour;
    std::int32_t mMinute;

private:
    void ClampDay();
};

// Writes "YYYY-MM-DDTHH:MM:00" as escaped text.
VantXML::XMLWriter& operator<<(VantXML::XMLWriter& writer, const Date& date);
