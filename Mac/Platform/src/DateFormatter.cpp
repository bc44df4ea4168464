/*
 * Builds CoreFoundation date formatters for the user's locale and turns instants into text with
 * them. The constructors share CreateFormatter, and a formatter that could not be made is kept as
 * null until a method uses it. The FormatTime functions make a temporary DateFormatter for each
 * call. Month and weekday names come from formatting a known date with a name-only pattern,
 * computed and shown in GMT.
 */
#include "Platform/DateFormatter.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/Locale.h"
#include "Platform/TimeZone.h"

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFString.h>
#include <MacErrors.h>

namespace Vantrell::CFLocale {
namespace {

CFDateFormatterRef CreateFormatter(CFIndex dateStyle, CFIndex timeStyle, CFStringRef pattern,
                                   CFTimeZoneRef zone) {
    CFDateFormatterRef formatter = CFDateFormatterCreate(nullptr, Locale(), dateStyle, timeStyle);
    // The pattern replaces the format that the styles chose, so the styles passed with it do not
    // shape the text. A null pattern keeps the style's format, and a null zone keeps the
    // formatter's default time zone.
    if (formatter && pattern) {
        CFDateFormatterSetFormat(formatter, pattern);
    }
    if (formatter && zone) {
        CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, zone);
    }
    return formatter;
}

// The instant at midnight GMT of the day.
double MidnightGMT(SInt32 year, SInt8 month, SInt8 day) {
    // Zero-initialized, so hour, minute and second stay 0; the null zone below means GMT.
    CFGregorianDate date{};
    date.year = year;
    date.month = month;
    date.day = day;
    return CFGregorianDateGetAbsoluteTime(date, nullptr);
}

MacFramework::String FormatInGMT(double absoluteTime, CFStringRef pattern) {
    return DateFormatter(pattern, TimeZone::GMT()).Format(absoluteTime);
}

MacFramework::String MonthName(int month, CFStringRef pattern) {
    // Tested while month is still an int, because the narrowing to SInt8 below could turn a large
    // bad value into a valid month.
    if (month < 1 || month > 12) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return FormatInGMT(MidnightGMT(2000, static_cast<SInt8>(month), 15), pattern);
}

// 2007-06-10 was a Sunday.
MacFramework::String DayName(int day, CFStringRef pattern) {
    if (day < 0 || day > 6) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    // Day 3 gives June 13, a Wednesday. The accepted range of 0 to 6 keeps the date within June 10
    // to 16.
    return FormatInGMT(MidnightGMT(2007, 6, static_cast<SInt8>(10 + day)), pattern);
}
} // namespace

DateFormatter::DateFormatter(std::int32_t dateStyle, std::int32_t timeStyle)
    : mFormatter(CreateFormatter(dateStyle, timeStyle, nullptr, nullptr)) {}

DateFormatter::DateFormatter(CFStringRef pattern)
    : mFormatter(CreateFormatter(kCFDateFormatterFullStyle, kCFDateFormatterFullStyle, pattern,
                                 nullptr)) {}

DateFormatter::DateFormatter(CFStringRef pattern, CFTimeZoneRef zone)
    : mFormatter(
          CreateFormatter(kCFDateFormatterFullStyle, kCFDateFormatterFullStyle, pattern, zone)) {}

MacFramework::String DateFormatter::Format(double absoluteTime) const {
    CFDateFormatterRef formatter = *this;
    // The Create function returns a string the caller owns, so it is adopted without another
    // retain, which would leak it. A null formatter hands on null, and AlreadyRetained then
    // throws.
    return MacFramework::String::AlreadyRetained(
        formatter ? CFDateFormatterCreateStringWithAbsoluteTime(nullptr, formatter, absoluteTime)
                  : nullptr);
}

MacFramework::String DateFormatter::Format(CFDateRef date) const {
    CFDateFormatterRef formatter = *this;
    // A null date takes the same route as a null formatter, so CoreFoundation is not called with
    // it.
    return MacFramework::String::AlreadyRetained(
        formatter && date ? CFDateFormatterCreateStringWithDate(nullptr, formatter, date)
                          : nullptr);
}

MacFramework::String DateFormatter::GetFormat() const {
    CFDateFormatterRef formatter = *this;
    // A Get function returns a string that the formatter still owns, hence Retain here rather than
    // AlreadyRetained. Unlike Format, a null formatter yields an empty string and no exception.
    return formatter ? MacFramework::String::Retain(CFDateFormatterGetFormat(formatter))
                     : MacFramework::String();
}

MacFramework::String FormatTime(double absoluteTime, CFStringRef pattern) {
    // The formatter is created and released within the call; a loop over many instants does less
    // work with one DateFormatter kept outside it.
    return DateFormatter(pattern).Format(absoluteTime);
}

MacFramework::String FormatTime(double absoluteTime, std::int32_t dateStyle,
                                std::int32_t timeStyle) {
    return DateFormatter(dateStyle, timeStyle).Format(absoluteTime);
}

MacFramework::String GetFullMonthName(int month) {
    return MonthName(month, CFSTR("MMMM"));
}

MacFramework::String GetAbbreviatedMonthName(int month) {
    return MonthName(month, CFSTR("MMM"));
}

MacFramework::String GetFullDayName(int day) {
    // Days count from 0 but months from 1, so 0 is valid here and rejected by the month functions.
    return DayName(day, CFSTR("EEEE"));
}

MacFramework::String GetAbbreviatedDayName(int day) {
    return DayName(day, CFSTR("EEE"));
}

} // namespace Vantrell::CFLocale
