// Date formatters of the user's locale and the month and weekday names.
#include "Platform/DateFormatter.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/Locale.h"
#include "Platform/TimeZone.h"
#include "Support/ScopedTimeZone.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using MacFramework::String;
namespace CFLocale = Vantrell::CFLocale;

namespace {
// Whether the user's locale is an English one, whose names the tests know.
bool LocaleIsEnglish() {
    CFLocale::Locale locale;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "en", as in "en_US". The identifier is not owned by the caller, hence Retain.
    return String::Retain(CFLocaleGetIdentifier(locale)).to_utf8().rfind("en", 0) == 0;
}

// Passes only when the call throws an ErrorCodeException with this code. No exception is reported
// as a failure, and one of another type leaves the helper and fails the test.
template <typename Call>
void ExpectErrorCode(Call call, std::int32_t code) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), code);
    }
}
} // namespace

TEST(DateFormatter, PatternsZonesAndStyles) {
    // The default zone is nine hours ahead of GMT, so the checks below can tell a formatter's own
    // zone from the default one.
    ScopedTimeZone zone("Asia/Tokyo");
    const CFLocale::DateFormatter inGMT(CFSTR("yyyy-MM-dd HH:mm:ss"), Vantrell::TimeZone::GMT());
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. Had the default zone been used, the hour
    // would read 10.
    EXPECT_EQ(inGMT.Format(3723.0).to_utf8(), "2001-01-01 01:02:03");
    EXPECT_EQ(inGMT.GetFormat().to_utf8(), "yyyy-MM-dd HH:mm:ss");
    CFDateRef date = CFDateCreate(nullptr, 86400.0);
    EXPECT_EQ(inGMT.Format(date).to_utf8(), "2001-01-02 00:00:00");
    CFRelease(date);

    // Without a zone, times show in the default zone.
    const CFLocale::DateFormatter local(CFSTR("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(local.Format(0.0).to_utf8(), "2001-01-01 09:00");
    EXPECT_EQ(CFLocale::FormatTime(0.0, CFSTR("HH:mm")).to_utf8(), "09:00");

    // Styles: a shorter style gives a shorter text of the same date.
    const String shortDate = CFLocale::FormatTime(0.0, kCFDateFormatterShortStyle, 0);
    const String fullDate = CFLocale::FormatTime(0.0, kCFDateFormatterFullStyle, 0);
    EXPECT_FALSE(shortDate.empty());
    // The texts depend on the user's locale, so only their lengths are compared here.
    EXPECT_LT(shortDate.size(), fullDate.size());
    const CFLocale::DateFormatter styled(kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
    CFDateRef start = CFDateCreate(nullptr, 0.0);
    // A date object and a plain number of seconds for the same instant must give the same text.
    EXPECT_EQ(styled.Format(start).to_utf8(), styled.Format(0.0).to_utf8());
    CFRelease(start);
    if (LocaleIsEnglish()) {
        EXPECT_EQ(fullDate.to_utf8(), "Monday, January 1, 2001");
    }

    // Copies share the formatter.
    const CFLocale::DateFormatter copy = inGMT;
    // Equal pointers show that the copy did not create a second formatter.
    EXPECT_EQ(static_cast<CFDateFormatterRef>(copy), static_cast<CFDateFormatterRef>(inGMT));
}

TEST(DateFormatter, TextThatCannotBeMadeThrows) {
    const CFLocale::DateFormatter formatter(CFSTR("yyyy"));
    try {
        // An infinite time yields no string, and the failure surfaces as an exception when the
        // null result is wrapped.
        formatter.Format(std::numeric_limits<double>::infinity());
        FAIL() << "formatted an infinite time";
    } catch (const ErrorCodeException& e) {
        // Only the beginning of the message is compared, so whatever follows it may vary.
        EXPECT_EQ(
            std::string(e.what()).rfind("nil CFStringRef passed to String::AlreadyRetained", 0),
            0u);
    }
    // A style the formatter does not know makes no formatter.
    const CFLocale::DateFormatter unknown(9, 9);
    // Construction does not throw; the wrapper simply holds null. Formatting with it then throws,
    // while asking for its pattern gives an empty string.
    EXPECT_EQ(static_cast<CFDateFormatterRef>(unknown), nullptr);
    EXPECT_THROW(unknown.Format(0.0), ErrorCodeException);
    EXPECT_TRUE(unknown.GetFormat().empty());
}

TEST(DateFormatter, MonthAndDayNamesIgnoreTheUsersZone) {
    // Far east and far west of GMT, local midnight is on another day.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        // Lives for one pass, so each zone is in force only for its own checks. The two zones are
        // 14 hours ahead of GMT and 11 behind, so a name taken from a GMT midnight but shown in
        // local time would be a day off in the second.
        ScopedTimeZone scoped(zone);
        std::set<std::string> names;
        for (int month = 1; month <= 12; ++month) {
            names.insert(CFLocale::GetFullMonthName(month).to_utf8());
            names.insert(CFLocale::GetAbbreviatedMonthName(month).to_utf8());
        }
        // Days count from 0 for Sunday to 6 for Saturday, while months count from 1.
        for (int day = 0; day <= 6; ++day) {
            names.insert(CFLocale::GetFullDayName(day).to_utf8());
            names.insert(CFLocale::GetAbbreviatedDayName(day).to_utf8());
        }
        // There are 12 + 12 + 7 + 7 = 38 names. A shared "May" leaves 37, and the bound allows one
        // more coincidence. Names shifted onto their neighbours could still be distinct, which
        // only the English checks below would notice.
        EXPECT_GE(names.size(), 36u); // "May" may be both full and short
        EXPECT_EQ(names.count(""), 0u);
        if (LocaleIsEnglish()) {
            EXPECT_EQ(CFLocale::GetFullMonthName(1).to_utf8(), "January");
            EXPECT_EQ(CFLocale::GetAbbreviatedMonthName(12).to_utf8(), "Dec");
            EXPECT_EQ(CFLocale::GetFullDayName(0).to_utf8(), "Sunday");
            EXPECT_EQ(CFLocale::GetAbbreviatedDayName(0).to_utf8(), "Sun");
            EXPECT_EQ(CFLocale::GetAbbreviatedDayName(6).to_utf8(), "Sat");
        }
    }
    // The values just outside the valid range on either side must be refused, not wrapped around
    // to December or January.
    for (int month : {0, 13}) {
        ExpectErrorCode([month] { CFLocale::GetFullMonthName(month); }, -50);
    }
    for (int day : {-1, 7}) {
        ExpectErrorCode([day] { CFLocale::GetAbbreviatedDayName(day); }, -50);
    }
}
