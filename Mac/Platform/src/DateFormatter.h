// Vantrell::CFLocale::DateFormatter: an owned CFDateFormatter for the
// user's current locale, and the date texts built on it (times in a pattern
// or in styles, and the names of months and weekdays). Copies share the
// formatter.
#pragma once

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace Vantrell::CFLocale {

class DateFormatter {
public:
    // The CoreFoundation date and time styles (kCFDateFormatterNoStyle to
    // kCFDateFormatterFullStyle).
    DateFormatter(std::int32_t dateStyle, std::int32_t timeStyle);
    // Full styles, then the Unicode date pattern (such as "d MMM y") as the
    // format.
    explicit DateFormatter(CFStringRef pattern);
    // The same, showing times in the zone.
    DateFormatter(CFStringRef pattern, CFTimeZoneRef zone);

    // The instant (seconds after 2001-01-01 00:00:00 GMT) as text; a
    // formatter that could not be made, or an instant that cannot be
    // formatted, throws "nil CFStringRef passed to String::AlreadyRetained".
    MacFramework::String Format(double absoluteTime) const;
    MacFramework::String Format(CFDateRef date) const;
    // The pattern in use.
    MacFramework::String GetFormat() const;

    operator CFDateFormatterRef() const { return mFormatter.Get(); }

private:
    RetainedCFTypeRef<CFDateFormatterRef> mFormatter;
};

// The instant formatted with a temporary formatter of the pattern, or of
// the styles.
MacFramework::String FormatTime(double absoluteTime, CFStringRef pattern);
MacFramework::String FormatTime(double absoluteTime, std::int32_t dateStyle,
                                std::int32_t timeStyle);

// The locale's name of the month, 1 (January) to 12, in full ("MMMM") and
// abbreviated ("MMM"). Names come from a day in the middle of the month
// formatted in GMT, so the user's time zone cannot shift them. Other months
// throw ErrorCodeException with code -50.
MacFramework::String GetFullMonthName(int month);
MacFramework::String GetAbbreviatedMonthName(int month);
// The locale's name of the weekday, 0 (Sunday) to 6 (Saturday), in full
// ("EEEE") and abbreviated ("EEE"); other days throw code -50.
MacFramework::String GetFullDayName(int day);
MacFramework::String GetAbbreviatedDayName(int day);

} // namespace Vantrell::CFLocale
