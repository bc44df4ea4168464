// Times of day and dates in the current locale, compact on the hour.
#include "Interface/Text/DateTimeFormat.h"

#include "Platform/Time.h"
#include "Support/ScopedTimeZone.h"

#include <CoreFoundation/CFLocale.h>

#include <gtest/gtest.h>

namespace {

// Sets the current locale for the length of a scope. The destructor passes null rather than the
// identifier that was set before, so an inner scope does not bring back the outer one's locale.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* identifier) { CFLocaleSetCurrentIdentifier(identifier); }
    ~ScopedLocale() { CFLocaleSetCurrentIdentifier(nullptr); }
};

// A day in 2023 at the given hour and minute, in local minutes since 1601.
Time At(int hour, int minute) {
    // DateOnly drops the time of the chosen moment, leaving the day's midnight to count from:
    // 14:05 adds 14 * 60 + 5 = 845 minutes.
    return Time(Time(std::int32_t{222'000'000}).DateOnly().GetValue() + hour * 60 + minute);
}

std::string Text(const MacFramework::String& s) {
    // ICU may put a narrow no-break space before the AM/PM marker.
    std::string text = s.to_utf8();
    // Both are several bytes long in UTF-8, so the whole sequence is replaced. The plain space put
    // in matches neither, which lets the inner loop end.
    for (std::string nbsp : {"\u202f", "\u00a0"}) {
        for (auto at = text.find(nbsp); at != std::string::npos; at = text.find(nbsp)) {
            text.replace(at, nbsp.size(), " ");
        }
    }
    return text;
}

} // namespace

TEST(DateTimeFormat, CompactTimesOnTheLocalesClock) {
    ScopedTimeZone zone("UTC");
    struct Case {
        const char* locale;
        int hour, minute;
        const char* compact;
    };
    const Case cases[] = {
        {"en_US", 14, 0, "2PM"}, {"en_US", 14, 5, "2:05PM"}, {"en_US", 0, 0, "12AM"},
        {"de_DE", 14, 0, "14"},  {"de_DE", 14, 5, "14:05"},  {"de_DE", 0, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        ScopedLocale locale(c.locale);
        EXPECT_EQ(Text(MacFramework::FormatTime(At(c.hour, c.minute), true)), c.compact);
    }
    ScopedLocale us("en_US");
    EXPECT_EQ(Text(MacFramework::FormatTime(At(14, 5), false)), "2:05 PM");
    // Declared while us is still alive; the later call wins, so the same time now reads in German
    // style.
    ScopedLocale de("de_DE");
    EXPECT_EQ(Text(MacFramework::FormatTime(At(14, 5), false)), "14:05");
}

TEST(DateTimeFormat, TimesBefore1601KeepTheirMinute) {
    ScopedTimeZone zone("UTC");
    ScopedLocale locale("de_DE");
    // 1600-12-31 23:55 and 23:00: negative counts.
    EXPECT_EQ(Text(MacFramework::FormatTime(Time(-5), true)), "23:55");
    // Minutes count back from midnight: -60 is 1440 - 60 = 1380, or 23:00, and the compact form
    // drops the zero minutes.
    EXPECT_EQ(Text(MacFramework::FormatTime(Time(-60), true)), "23");
}

TEST(DateTimeFormat, DatesInTheLocalesStyles) {
    ScopedTimeZone zone("UTC");
    ScopedLocale locale("en_US");
    Time t = At(14, 5);
    // With a last argument of 0 the text has no time of day; with 1, below, the time follows the
    // date.
    std::string shortDate = Text(MacFramework::FormatDate(t, 1, 0));
    EXPECT_NE(shortDate.find('/'), std::string::npos) << shortDate;
    EXPECT_EQ(shortDate.find("PM"), std::string::npos) << shortDate;
    EXPECT_NE(Text(MacFramework::FormatDate(t, 2, 1)).find("2:05 PM"), std::string::npos);
}
