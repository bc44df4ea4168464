// The iCalendar value texts that xCal carries: dates, times, durations,
// weekdays and integer lists, scanned from and formatted to UTF-16. A
// scanner takes a position in zero-terminated text, returns whether the
// value was there and moves the position past it only then. Keywords are
// matched exactly, upper case only.
#pragma once

#include <VantXML/UnicodeString.h>

#include <cstdint>
#include <vector>

class Time;
class Minutes;

namespace xCal {

using Text = VantXML::UnicodeString;
using Position = const unsigned short*;

struct Date {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    bool operator==(const Date&) const = default;
};

struct Time {
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    bool hasTime = false;
    bool utc = false;
    bool operator==(const Time&) const = default;
};

enum Weekday : std::int32_t {
    kSunday = 0,
    kMonday,
    kTuesday,
    kWednesday,
    kThursday,
    kFriday,
    kSaturday,
    kNoWeekday = 7,
};

struct Duration {
    Duration() = default;
    // Splits |minutes| into days, hours and minutes.
    explicit Duration(Minutes minutes);
    std::int32_t days = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t weeks = 0;
    // Signed, in minutes; seconds do not count. Kept within 32 bits.
    std::int32_t total = 0;
};

bool StartsWith(Position text, const char* prefix);
bool ScanKeyword(Position& p, const char* keyword);
// An optional sign and one or more digits; a value beyond 32 bits fails.
bool ScanInteger(Position& p, std::int32_t& value);
bool ScanInteger(Position& p, std::int32_t& value, std::int32_t low, std::int32_t high);
bool ScanIntegerList(Position& p, std::vector<std::int32_t>& values, std::int32_t low,
                     std::int32_t high);
bool ScanWeekday(Position& p, Weekday& day);
bool ScanDate(Position& p, Date& date);
bool ScanTime(Position& p, Time& time);
// When the time fails, the date is already stored and p is past it.
bool ScanDateTime(Position& p, Date& date, Time& time);
bool ScanDateOptionalTime(Position& p, Date& date, Time& time);
bool ScanDateOptionalTime(const Text& text, Date& date, Time& time);
bool ScanDuration(Position& p, Duration& duration);
bool ScanDuration(const Text& text, Duration& duration);

Text FormatInteger(std::int32_t value);
Text FormatIntegerList(const std::vector<std::int32_t>& values);
Text FormatWeekday(Weekday day);
Text FormatDate(const Date& date);
Text FormatTime(const Time& time);
Text FormatDateOptionalTime(const Date& date, const Time& time);
Text FormatDuration(const Duration& duration);

// The local time of the date and time (seconds ignored); a UTC time is
// converted to the system's time zone first.
::Time ToVantTime(const Date& date, const Time& time);

// ASCII text as UTF-16 and back (other units become "?").
Text ToText(const char* ascii);
std::string ToASCII(const Text& text);

} // namespace xCal
