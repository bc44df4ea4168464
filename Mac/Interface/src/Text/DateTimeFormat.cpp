/*
 * Turns a Time into text for the user's locale by passing its absolute time to Vantrell::CFLocale,
 * with either a pair of style numbers or a pattern. The compact form reads the locale's own short
 * pattern to learn its clock, then picks one of four localized patterns by that and by whether the
 * minute is zero.
 */
#include "Interface/Text/DateTimeFormat.h"

#include "Platform/DateFormatter.h"
#include "Platform/Time.h"

namespace MacFramework {

String FormatDate(Time t, std::int32_t dateStyle, std::int32_t timeStyle) {
    return Vantrell::CFLocale::FormatTime(t.AsAbsoluteTime(), dateStyle, timeStyle);
}

String FormatTime(Time t, bool compact) {
    if (!compact) {
        return Vantrell::CFLocale::FormatTime(t.AsAbsoluteTime(), 0, 1);
    }
    // The AM/PM marker's symbol in the short pattern means a 12-hour clock.
    std::basic_string<UniChar> pattern(Vantrell::CFLocale::DateFormatter(0, 1).GetFormat());
    bool twelveHour = pattern.rfind(UniChar('a')) != std::basic_string<UniChar>::npos;
    // Times before 1601 count negative minutes; the remainder still lies in 0..59.
    std::int32_t minute = ((t.GetValue() % 60) + 60) % 60;
    String format;
    // With the patterns as written here, 15:00 gives 3PM or 15, and 15:30 gives 3:30PM or 15:30.
    if (twelveHour) {
        format = minute != 0
                     ? String::Localized("h:mma", "compact ICU 12-hour time format with minutes")
                     : String::Localized("ha", "compact ICU 12-hour time format without minutes");
    } else {
        format = minute != 0
                     ? String::Localized("H:mm", "compact ICU 24-hour time format with minutes")
                     : String::Localized("H", "compact ICU 24-hour time format without minutes");
    }
    return Vantrell::CFLocale::FormatTime(t.AsAbsoluteTime(), format.Get());
}

} // namespace MacFramework
