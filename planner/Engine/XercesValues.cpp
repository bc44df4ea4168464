// The exchange file's date-time, time-of-day and duration texts.
#include "Engine/XercesValues.h"

#include "Engine/Date.h"
#include "Platform/ConvertUTF.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace VantPlatform {

namespace {

bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}

// Reads exactly count digits from position at. The result is stored only on success, so a failed
// call leaves the caller's variable as it was.
bool Digits(const VantXML::UnicodeString& text, std::size_t at, std::size_t count, int& value) {
    if (text.size() < at + count) {
        return false;
    }
    int result = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        result = result * 10 + (text[i] - '0');
    }
    value = result;
    return true;
}

// A position past the end simply does not match, so callers can test for optional characters
// without checking the length first.
bool At(const VantXML::UnicodeString& text, std::size_t at, char c) {
    return at < text.size() && text[at] == static_cast<unsigned short>(c);
}

} // namespace

// Takes the fields as a UTC clock reading and overwrites them with what the system time zone shows
// at that instant. The offset is the one in force on that date, so summer time is taken into
// account.
void UTCToLocal(int& year, int& month, int& day, int& hour, int& minute) {
    CFGregorianDate date{};
    date.year = year;
    date.month = static_cast<SInt8>(month);
    date.day = static_cast<SInt8>(day);
    date.hour = static_cast<SInt8>(hour);
    date.minute = static_cast<SInt8>(minute);
    // A null time zone makes Core Foundation read the fields as GMT.
    const CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(date, nullptr);
    CFTimeZoneRef zone = CFTimeZoneCopySystem();
    const CFGregorianDate local = CFAbsoluteTimeGetGregorianDate(at, zone);
    // The Copy in the function's name means the caller owns the zone and has to release it.
    CFRelease(zone);
    year = local.year;
    month = local.month;
    day = local.day;
    hour = local.hour;
    minute = local.minute;
}

// Adds up pairs of number and unit letter in minutes, counting a year as 365 days and a month as
// 30. P1DT2H gives 1440 + 120 = 1560, and -PT1H30M gives -90.
std::optional<Minutes> XercesParseDuration(const VantXML::UnicodeString& text) {
    std::size_t i = 0;
    bool negative = false;
    if (At(text, 0, '-') || At(text, 0, '+')) {
        negative = text[i++] == '-';
    }
    if (!At(text, i++, 'P')) {
        return std::nullopt;
    }
    // Past the range the total stops at its end: the least number is one
    // further from zero than the greatest.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t total = 0;
    bool timePart = false;
    bool any = false;
    while (i < text.size()) {
        // From here on M means minutes instead of months, and the date units are refused. A second
        // T falls through to the digit test and fails there.
        if (text[i] == 'T' && !timePart) {
            timePart = true;
            ++i;
            continue;
        }
        if (!IsDigit(text[i])) {
            return std::nullopt;
        }
        std::int64_t number = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            // Capping after each digit keeps a number of any length from overflowing. It also
            // bounds the product below: about 2^31 times 525600 is near 1.1e15, well within 64
            // bits.
            number = std::min(number * 10 + (text[i] - '0'), limit);
        }
        // Digits with no unit letter after them, as in P5, are refused; this also keeps the switch
        // from reading past the end.
        if (i == text.size()) {
            return std::nullopt;
        }
        std::int64_t factor = 0;
        switch (text[i++]) {
        case 'Y':
            factor = timePart ? -1 : 525600;
            break;
        case 'M':
            factor = timePart ? 1 : 43200;
            break;
        case 'W':
            factor = timePart ? -1 : 10080;
            break;
        case 'D':
            factor = timePart ? -1 : 1440;
            break;
        case 'H':
            factor = timePart ? 60 : -1;
            break;
        case 'S':
            // Seconds are accepted but add nothing, so PT90S is a valid duration of zero minutes.
            // The factor -1 marks a unit that is unknown or stands in the wrong half.
            factor = timePart ? 0 : -1;
            break;
        default:
            factor = -1;
            break;
        }
        if (factor < 0) {
            return std::nullopt;
        }
        total = std::min(total + number * factor, limit);
        any = true;
    }
    // P or PT alone has no component and is not a duration of zero.
    if (!any) {
        return std::nullopt;
    }
    // Negated while still 64 bits wide, since the negative limit, 2147483648, does not fit in 32
    // bits until its sign is changed.
    return Minutes(static_cast<std::int32_t>(negative ? -total : total));
}

// Takes HH:MM from the first five characters and does not look at the seconds. 24:00 is allowed as
// the end of the day and gives 1440.
std::optional<Minutes> XercesParseTime(const VantXML::UnicodeString& text) {
    int hour = 0, minute = 0;
    if (!Digits(text, 0, 2, hour) || !At(text, 2, ':') || !Digits(text, 3, 2, minute)) {
        return std::nullopt;
    }
    if (minute > 59 || hour > 24 || (hour == 24 && minute != 0)) {
        return std::nullopt;
    }
    return Minutes(hour * 60 + minute);
}

std::optional<Date> XercesParseDateTime(const VantXML::UnicodeString& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!Digits(text, 0, 4, year) || !At(text, 4, '-') || !Digits(text, 5, 2, month) ||
        !At(text, 7, '-') || !Digits(text, 8, 2, day) || !At(text, 10, 'T') ||
        !Digits(text, 11, 2, hour) || !At(text, 13, ':') || !Digits(text, 14, 2, minute)) {
        return std::nullopt;
    }
    // The month is checked before DaysInMonth is called, so that function gets only months from 1
    // to 12.
    if (month < 1 || month > 12 || day < 1 || day > Date::DaysInMonth(year, month) || hour > 23 ||
        minute > 59) {
        return std::nullopt;
    }
    // An offset from UTC after the time and its seconds (+05:30, -08:00,
    // +00:00) names the instant that the clock so far ahead of UTC shows:
    // the time back on UTC's clock first. One that is not an offset a
    // clock has (beyond 14 hours, not HH:MM, text after it) names none.
    std::size_t at = 16;
    int unused = 0;
    // Steps over the seconds and any fraction, whose values are dropped, so that at comes to rest
    // where an offset's sign would be.
    if (At(text, at, ':') && Digits(text, at + 1, 2, unused)) {
        at += 3;
        if (At(text, at, '.')) {
            for (++at; at < text.size() && IsDigit(text[at]); ++at) {
            }
        }
    }
    if (At(text, at, '+') || At(text, at, '-')) {
        int hours = 0, minutes = 0;
        if (text.size() != at + 6 || !Digits(text, at + 1, 2, hours) || !At(text, at + 3, ':') ||
            !Digits(text, at + 4, 2, minutes) || minutes > 59 || hours * 60 + minutes > 14 * 60) {
            return std::nullopt;
        }
        const int ahead = (text[at] == '-' ? -1 : 1) * (hours * 60 + minutes);
        // 2024-03-01T02:00+05:30 gives 120 - 330 = -210, which becomes 1230 on the day before; day
        // 0 turns into 29 February, so UTC shows 20:30. An offset is at most 840 minutes, so one
        // step of a day is enough.
        int inDay = hour * 60 + minute - ahead;
        if (inDay < 0) {
            inDay += 1440;
            if (--day < 1) {
                month = month == 1 ? 12 : month - 1;
                // The month has already been stepped back, so 12 here means that it was January.
                year -= month == 12 ? 1 : 0;
                day = Date::DaysInMonth(year, month);
            }
        } else if (inDay >= 1440) {
            inDay -= 1440;
            if (++day > Date::DaysInMonth(year, month)) {
                day = 1;
                month = month == 12 ? 1 : month + 1;
                // Again the month is the new one: 1 means that December has just ended.
                year += month == 1 ? 1 : 0;
            }
        }
        hour = inDay / 60;
        minute = inDay % 60;
        UTCToLocal(year, month, day, hour, minute);
    } else if (text.find('Z') != VantXML::UnicodeString::npos) {
        UTCToLocal(year, month, day, hour, minute);
    }
    // A text with neither an offset nor a Z gets here unconverted, its fields kept as the local
    // time.
    return Date(year, month, day, hour, minute);
}

// Parses without regard to the process locale. from_chars skips no leading white space and takes
// no plus sign, so both are stripped first.
std::optional<double> XercesParseDouble(const VantXML::UnicodeString& text) {
    std::string ascii;
    for (unsigned short c : text) {
        if (c >= 0x80) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    const auto first = ascii.find_first_not_of(" \t\r\n");
    const auto last = ascii.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const char* begin = ascii.data() + first;
    const char* end = ascii.data() + last + 1;
    if (*begin == '+') {
        ++begin;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // The end check refuses trailing text such as 1.5x, and the finite check refuses inf and nan,
    // which from_chars itself accepts.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// No offset is written, so XercesParseDateTime reads the fields back without converting them.
std::string XercesFormatDate(const Date& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", date.mYear, date.mMonth,
                  date.mDay, date.mHour, date.mMinute);
    return text;
}

std::string XercesFormatTime(Minutes minutes) {
    // Wraps any count into one day: -30 becomes 1410 and prints 23:30:00, while 1440 prints
    // 00:00:00. The second remainder is needed because % keeps the sign of a negative value.
    const int value = static_cast<int>(((std::int64_t(minutes.GetValue()) % 1440) + 1440) % 1440);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:00", value / 60, value % 60);
    return text;
}

std::string XercesQualifyName(const char* prefix, const char* localName) {
    return std::string(prefix) + ":" + localName;
}

VantXML::UnicodeString XercesString(const wchar_t* text) {
    VantXML::UnicodeString result;
    for (; *text; ++text) {
        Vantrell::AppendUTF16(result, static_cast<Vantrell::UTF32>(*text));
    }
    return result;
}

VantXML::UnicodeString XercesString(const char* ascii) {
    VantXML::UnicodeString result;
    for (; *ascii; ++ascii) {
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
        // different 16-bit unit.
        result.push_back(static_cast<unsigned char>(*ascii));
    }
    return result;
}

VantXML::UnicodeString XercesString(double value) {
    // Six decimals with "." whatever the process locale.
    char text[400];
    // The longest finite double takes 317 characters here: a sign, 309 digits, the point and six
    // decimals. to_chars writes no terminator, so one byte is held back for it.
    const auto result =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    *result.ptr = 0;
    return XercesString(text);
}

} // namespace VantPlatform
