// Scanning and formatting of the iCalendar value texts.
#include "Engine/xCalValues.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Engine/XercesValues.h"
#include "Platform/Minutes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace xCal {

namespace {

// In the order of Weekday from kSunday to kSaturday: ScanWeekday casts the index and FormatWeekday
// looks up by it.
const char* const kWeekdays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}

// Exactly count digits at p, as a number.
bool FixedDigits(Position p, int count, std::int32_t& value) {
    std::int32_t result = 0;
    for (int i = 0; i < count; ++i) {
        // The terminating zero is no digit either, so a text that is too short ends the loop
        // before anything past its end is read.
        if (!IsDigit(p[i])) {
            return false;
        }
        result = result * 10 + (p[i] - '0');
    }
    value = result;
    return true;
}

// Writes the magnitude only; the sign is up to the caller. Pads with zeros but does not cut: 7 at
// width 2 gives "07", 123 gives "123". The 64-bit parameter lets the lowest 32-bit value be
// negated.
void AppendDigits(Text& text, std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    for (char c : digits) {
        text.push_back(static_cast<unsigned short>(c));
    }
}

void Append(Text& text, const char* ascii) {
    while (*ascii) {
        text.push_back(static_cast<unsigned char>(*ascii++));
    }
}

// The lower bound is the negated maximum, one above the lowest 32-bit value, so that the result
// can be negated without overflow.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, -std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Only total carries the sign, the parts are magnitudes: -1530 minutes give total -1530 with 1
// day, 1 hour and 30 minutes. FormatDuration relies on this split.
Duration::Duration(Minutes m) {
    const std::int64_t value = m.GetValue();
    const std::int64_t magnitude = value < 0 ? -value : value;
    total = m.GetValue();
    days = static_cast<std::int32_t>(magnitude / 1440);
    hours = static_cast<std::int32_t>(magnitude % 1440 / 60);
    minutes = static_cast<std::int32_t>(magnitude % 60);
}

bool StartsWith(Position text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        if (*text != static_cast<unsigned char>(*prefix)) {
            return false;
        }
    }
    return true;
}

// Moves p only on a match, so callers can try one keyword after another from the same place. The
// comparison is case-sensitive; Recur::Parse makes its text upper-case first.
bool ScanKeyword(Position& p, const char* keyword) {
    if (!StartsWith(p, keyword)) {
        return false;
    }
    p += std::char_traits<char>::length(keyword);
    return true;
}

// Reads an optional sign and at least one digit. A number outside 32 bits fails rather than being
// cut to the limit, and on failure p and value stay as they were.
bool ScanInteger(Position& p, std::int32_t& value) {
    Position q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q++ == '-';
    }
    if (!IsDigit(*q)) {
        return false;
    }
    std::int64_t result = 0;
    for (; IsDigit(*q); ++q) {
        result = result * 10 + (*q - '0');
        // Stops before the 64-bit sum can overflow on a long run of digits. One more than the
        // maximum still passes, as 2147483648 is valid after a minus sign; without one the range
        // check below rejects it.
        if (result > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) {
            return false;
        }
    }
    if (negative) {
        result = -result;
    }
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    value = static_cast<std::int32_t>(result);
    p = q;
    return true;
}

// A number out of range is not consumed: p stays in front of it.
bool ScanInteger(Position& p, std::int32_t& value, std::int32_t low, std::int32_t high) {
    Position q = p;
    std::int32_t result = 0;
    if (!ScanInteger(q, result) || result < low || result > high) {
        return false;
    }
    value = result;
    p = q;
    return true;
}

// An empty item fails the whole list, as in "1,,2" or "1,", and values is replaced only when all
// items were read.
bool ScanIntegerList(Position& p, std::vector<std::int32_t>& values, std::int32_t low,
                     std::int32_t high) {
    Position q = p;
    std::vector<std::int32_t> result;
    do {
        std::int32_t value = 0;
        if (!ScanInteger(q, value, low, high)) {
            return false;
        }
        result.push_back(value);
    } while (ScanKeyword(q, ","));
    values = std::move(result);
    p = q;
    return true;
}

bool ScanWeekday(Position& p, Weekday& day) {
    for (int i = 0; i < 7; ++i) {
        if (ScanKeyword(p, kWeekdays[i])) {
            day = static_cast<Weekday>(i);
            return true;
        }
    }
    return false;
}

bool ScanDate(Position& p, Date& date) {
    std::int32_t year = 0, month = 0, day = 0;
    // Each check runs only if the digits before it were there, which keeps p + 4 and p + 6 within
    // the text.
    if (!FixedDigits(p, 4, year) || !FixedDigits(p + 4, 2, month) || !FixedDigits(p + 6, 2, day)) {
        return false;
    }
    // The month is checked first, so DaysInMonth is asked only about months 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > ::Date::DaysInMonth(year, month)) {
        return false;
    }
    date = Date{year, month, day};
    p += 8;
    return true;
}

bool ScanTime(Position& p, Time& time) {
    std::int32_t hour = 0, minute = 0, second = 0;
    if (!FixedDigits(p, 2, hour) || !FixedDigits(p + 2, 2, minute) ||
        !FixedDigits(p + 4, 2, second)) {
        return false;
    }
    // Second 60 is let through for a leap second, as in "235960"; hour 24 is not.
    if (hour >= 24 || minute >= 60 || second >= 61) {
        return false;
    }
    Position q = p + 6;
    const bool utc = ScanKeyword(q, "Z");
    time = Time{hour, minute, second, true, utc};
    p = q;
    return true;
}

// Works on p itself, unlike ScanTime: when the time part fails, p already stands behind the date
// and date is set. Callers should not scan on from p after a false result.
bool ScanDateTime(Position& p, Date& date, Time& time) {
    if (!ScanDate(p, date)) {
        return false;
    }
    if (!ScanKeyword(p, "T")) {
        return false;
    }
    return ScanTime(p, time);
}

bool ScanDateOptionalTime(Position& p, Date& date, Time& time) {
    if (!ScanDate(p, date)) {
        return false;
    }
    if (!ScanKeyword(p, "T")) {
        // A date alone succeeds and leaves time untouched, so the caller must pass in a time that
        // already means "none". Once a "T" is there, a full time must follow.
        return true;
    }
    return ScanTime(p, time);
}

bool ScanDateOptionalTime(const Text& text, Date& date, Time& time) {
    Position p = text.c_str();
    return ScanDateOptionalTime(p, date, time);
}

// The units may come in any order, a repeated one replaces the earlier, and "M" means minutes
// wherever it stands. "-P1DT2H30M" gives 1 day, 2 hours and 30 minutes as positive parts and a
// total of -(1440 + 120 + 30) = -1590.
bool ScanDuration(Position& p, Duration& duration) {
    Position q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q++ == '-';
    }
    if (!ScanKeyword(q, "P")) {
        return false;
    }
    Duration result;
    for (;;) {
        if (ScanKeyword(q, "T")) {
            continue;
        }
        // The first character that is neither "T" nor a digit ends the value and is left for the
        // caller; "P" with nothing behind it reads as a zero duration.
        if (!IsDigit(*q)) {
            break;
        }
        std::int64_t number = 0;
        for (; IsDigit(*q); ++q) {
            // Capped at each digit, so a very long number ends up as the 32-bit maximum instead of
            // overflowing or failing.
            number = std::min<std::int64_t>(number * 10 + (*q - '0'),
                                            std::numeric_limits<std::int32_t>::max());
        }
        const auto value = static_cast<std::int32_t>(number);
        // A number without a unit, as in "P5", meets the terminating zero here and fails; q has
        // then stepped past the end, but it is dropped.
        switch (*q++) {
        case 'D':
            result.days = value;
            break;
        case 'H':
            result.hours = value;
            break;
        case 'M':
            result.minutes = value;
            break;
        case 'S':
            result.seconds = value;
            break;
        case 'W':
            result.weeks = value;
            break;
        default:
            return false;
        }
    }
    // In whole minutes: the seconds are kept in their own field but left out of the total. The
    // products need 64 bits, as each part may be as large as the 32-bit maximum.
    const std::int64_t total = std::int64_t(result.days) * 1440 + std::int64_t(result.hours) * 60 +
                               result.minutes + std::int64_t(result.weeks) * 10080;
    result.total = Clamp32(negative ? -total : total);
    duration = result;
    p = q;
    return true;
}

bool ScanDuration(const Text& text, Duration& duration) {
    Position p = text.c_str();
    return ScanDuration(p, duration);
}

Text FormatInteger(std::int32_t value) {
    Text text;
    if (value < 0) {
        text.push_back('-');
    }
    AppendDigits(text, value, 1);
    return text;
}

Text FormatIntegerList(const std::vector<std::int32_t>& values) {
    Text text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) {
            text.push_back(',');
        }
        text += FormatInteger(values[i]);
    }
    return text;
}

Text FormatWeekday(Weekday day) {
    if (day < kSunday || day > kSaturday) {
        return Text();
    }
    return ToText(kWeekdays[day]);
}

Text FormatDate(const Date& date) {
    Text text;
    // Keeps the year at four digits, 12024 becoming 2024. The second modulo is for negative years,
    // where % gives a negative remainder: -1 becomes 9999.
    AppendDigits(text, ((date.year % 10000) + 10000) % 10000, 4);
    AppendDigits(text, date.month, 2);
    AppendDigits(text, date.day, 2);
    return text;
}

Text FormatTime(const Time& time) {
    Text text;
    AppendDigits(text, time.hour, 2);
    AppendDigits(text, time.minute, 2);
    AppendDigits(text, time.second, 2);
    if (time.utc) {
        text.push_back('Z');
    }
    return text;
}

Text FormatDateOptionalTime(const Date& date, const Time& time) {
    Text text = FormatDate(date);
    // The flag decides, not the hour, so midnight is still written as "T000000".
    if (time.hasTime) {
        text.push_back('T');
        text += FormatTime(time);
    }
    return text;
}

Text FormatDuration(const Duration& d) {
    Text text;
    if (d.total < 0) {
        text.push_back('-');
    }
    text.push_back('P');
    // At least one unit has to follow the "P", so a zero duration becomes "PT0M".
    if (d.days == 0 && d.hours == 0 && d.minutes == 0 && d.seconds == 0 && d.weeks == 0) {
        Append(text, "T0M");
        return text;
    }
    if (d.days) {
        AppendDigits(text, d.days, 1);
        text.push_back('D');
    }
    if (d.hours || d.minutes || d.seconds) {
        text.push_back('T');
    }
    // Hours and seconds take "0M" between them: the form gives seconds only
    // after minutes.
    const std::pair<std::int32_t, char> parts[] = {
        {d.hours, 'H'}, {d.minutes, 'M'}, {d.seconds, 'S'}};
    for (auto [value, unit] : parts) {
        // One hour and five seconds give "PT1H0M5S"; otherwise a part that is zero is left out.
        if (value || (unit == 'M' && d.hours && d.seconds)) {
            AppendDigits(text, value, 1);
            text.push_back(unit);
        }
    }
    if (d.weeks) {
        AppendDigits(text, d.weeks, 1);
        text.push_back('W');
    }
    return text;
}

::Time ToVantTime(const Date& date, const Time& time) {
    // Copies, because UTCToLocal changes its arguments in place and may move the time to another
    // day. The seconds are not carried over.
    int year = date.year, month = date.month, day = date.day;
    int hour = time.hour, minute = time.minute;
    if (time.utc) {
        VantPlatform::UTCToLocal(year, month, day, hour, minute);
    }
    return ::Date(year, month, day, hour, minute);
}

Text ToText(const char* ascii) {
    Text text;
    Append(text, ascii);
    return text;
}

std::string ToASCII(const Text& text) {
    std::string result;
    result.reserve(text.size());
    for (unsigned short c : text) {
        result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return result;
}

} // namespace xCal
