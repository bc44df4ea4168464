// Wall-clock dates to instants, and date formatters in fixed locales and
// zones.
#include "Support/ScopedTimeZone.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {
// Fixed tables drive these tests: calendar fields are turned into absolute times and back, and
// formatters built for a given locale, pattern and zone must print exact text. Zone and Formatter
// return references the caller must release, so call sites wrap them in Owned. Text brings a
// formatter's answer into a UTF-8 std::string that can be compared directly. Instants are seconds
// from 2001-01-01 00:00:00 GMT, so 0 in a table means that moment. Only the last test leans on the
// process's default zone, which it sets for its own scope.
CFTimeZoneRef Zone(const char* name) {
    Owned<CFStringRef> text(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    // The last argument lets the name be looked up as an abbreviation too, not just as a full zone
    // name.
    return CFTimeZoneCreateWithName(nullptr, text, true);
}

// Builds a formatter whose pattern and zone are both fixed by the caller. The full styles are only
// needed to create it: CFDateFormatterSetFormat replaces the pattern they gave. The locale,
// pattern and zone objects made here are released on return, while the formatter itself goes to
// the caller to release.
CFDateFormatterRef Formatter(const char* locale, const char* pattern, const char* zone) {
    Owned<CFStringRef> identifier(
        CFStringCreateWithCString(nullptr, locale, kCFStringEncodingUTF8));
    Owned<CFLocaleRef> theLocale(CFLocaleCreate(nullptr, identifier));
    CFDateFormatterRef formatter = CFDateFormatterCreate(
        nullptr, theLocale, kCFDateFormatterFullStyle, kCFDateFormatterFullStyle);
    Owned<CFStringRef> format(CFStringCreateWithCString(nullptr, pattern, kCFStringEncodingUTF8));
    CFDateFormatterSetFormat(formatter, format);
    Owned<CFTimeZoneRef> theZone(Zone(zone));
    CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, theZone.get());
    return formatter;
}

std::string Text(CFDateFormatterRef formatter, CFAbsoluteTime at) {
    Owned<CFStringRef> text(CFDateFormatterCreateStringWithAbsoluteTime(nullptr, formatter, at));
    // A missing string must be caught before BytesOf reads it. "(null)" also keeps a refusal apart
    // from an empty result, which the no-style row in StylesAndBadArguments expects as "".
    return text.get() ? BytesOf(text, kCFStringEncodingUTF8) : "(null)";
}

} // namespace

TEST(CFGregorianDate, WallClockToInstant) {
    struct Row {
        const char* zone; // null: GMT
        CFGregorianDate date;
        CFAbsoluteTime expected;
    };
    // Absolute time has no leap seconds, so a GMT day is 86400 seconds throughout.
    const double day = 86400.0;
    // March 1 comes 31 + 28 = 59 days after the reference date, and 01:02:03.5 adds 3600 + 120 +
    // 3.5 = 3723.5 seconds. July 1 is day 181; midnight in New York is then 04:00 GMT because of
    // daylight time, hence the extra 4 hours. For March 11, 2007, six years make 2191 days (one
    // leap day) and 69 more reach 2260.
    const Row rows[] = {
        {nullptr, {2001, 1, 1, 0, 0, 0}, 0},
        {nullptr, {2001, 3, 1, 1, 2, 3.5}, 59 * day + 3723.5},
        {nullptr, {2000, 13, 1, 0, 0, 0}, 0},        // month 13 carries into the year
        {nullptr, {2001, 0, 1, 0, 0, 0}, -31 * day}, // month 0 is December before
        {nullptr, {2001, 3, 0, 0, 0, 0}, 58 * day},  // day 0 is the last of February
        {nullptr, {1904, 1, 1, 0, 0, 0}, -kCFAbsoluteTimeIntervalSince1904},
        {"Europe/Berlin", {2001, 1, 1, 1, 0, 0}, 0},
        {"America/New_York", {2001, 7, 1, 0, 0, 0}, 181 * day + 4 * 3600},
        // 02:30 does not exist on 2007-03-11 in New York: it counts from
        // before the change, 07:30 GMT (03:30 daylight time).
        {"America/New_York", {2007, 3, 11, 2, 30, 0}, 2260 * day + 7.5 * 3600},
        // 01:30 happens twice on 2007-11-04: the first, in daylight time.
        {"America/New_York", {2007, 11, 4, 1, 30, 0}, 2498 * day + 5.5 * 3600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone ? row.zone : "GMT") + " " +
                     std::to_string(row.date.year) + "-" + std::to_string(row.date.month) + "-" +
                     std::to_string(row.date.day));
        // A null zone name leaves the Owned empty, and the conversion takes a null zone as GMT.
        Owned<CFTimeZoneRef> zone(row.zone ? Zone(row.zone) : nullptr);
        CFAbsoluteTime at = CFGregorianDateGetAbsoluteTime(row.date, zone);
        EXPECT_DOUBLE_EQ(at, row.expected);
    }
    // The breakdown of an instant in a zone gives the instant back.
    Owned<CFTimeZoneRef> kolkata(Zone("Asia/Kolkata"));
    // One instant before the reference date, one just after it and one years later. Kolkata is
    // 5:30 ahead of GMT, so an offset cut to whole hours would show, and none of the three falls
    // in a repeated or skipped hour.
    for (CFAbsoluteTime at : {-1e9, 12345.0, 4e8}) {
        CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(at, kolkata);
        EXPECT_DOUBLE_EQ(CFGregorianDateGetAbsoluteTime(date, kolkata), at);
    }
    // Far and non-numeric instants still break down (into the limit).
    CFGregorianDate far = CFAbsoluteTimeGetGregorianDate(1e300, nullptr);
    // The year field is a 32-bit integer and cannot hold the year of 1e300 seconds, so the check
    // asks only for a very large year, not an exact one.
    EXPECT_GT(far.year, 300000000);
    // No field is checked for NaN; the call only has to return.
    CFAbsoluteTimeGetGregorianDate(std::numeric_limits<double>::quiet_NaN(), nullptr);
}

TEST(CFDateFormatter, PatternsInLocalesAndZones) {
    struct Row {
        const char* locale;
        const char* pattern;
        const char* zone;
        CFAbsoluteTime at;
        const char* expected;
    };
    // Instant 0 is still the evening before in New York: 00:00 GMT less 5 hours gives 19:00 EST.
    // Day 181 is July 1, when the offset is 4 hours, so the same midnight reads 20:00. Letters in
    // single quotes are literal text, which keeps 'at' from being read as pattern fields.
    const Row rows[] = {
        {"en_US", "yyyy-MM-dd HH:mm:ss EEEE MMMM", "GMT", 0, "2001-01-01 00:00:00 Monday January"},
        {"en_US", "yyyy-MM-dd HH:mm zzz", "America/New_York", 0, "2000-12-31 19:00 EST"},
        {"en_US", "HH:mm", "America/New_York", 181 * 86400.0, "20:00"},
        {"de_DE", "d. MMMM y", "Europe/Berlin", 0, "1. Januar 2001"},
        {"fr_FR", "EEEE d MMMM", "GMT", 0, "lundi 1 janvier"},
        {"en_US", "'at' h a", "GMT", 13 * 3600.0, "at 1 PM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.pattern);
        Owned<CFDateFormatterRef> formatter(Formatter(row.locale, row.pattern, row.zone));
        ASSERT_NE(formatter.get(), nullptr);
        // The pattern has to come back exactly as it was set, not in a rewritten form.
        EXPECT_EQ(BytesOf(CFDateFormatterGetFormat(formatter), kCFStringEncodingUTF8), row.pattern);
        EXPECT_EQ(Text(formatter, row.at), row.expected);
        // The same instant wrapped in a CFDate must print the same text as the plain number did.
        Owned<CFDateRef> date(CFDateCreate(nullptr, row.at));
        Owned<CFStringRef> viaDate(CFDateFormatterCreateStringWithDate(nullptr, formatter, date));
        EXPECT_EQ(BytesOf(viaDate, kCFStringEncodingUTF8), row.expected);
    }
}

TEST(CFDateFormatter, StylesAndBadArguments) {
    Owned<CFLocaleRef> english(CFLocaleCreate(nullptr, CFSTR("en_US")));
    Owned<CFTimeZoneRef> gmt(Zone("GMT"));
    struct Row {
        CFDateFormatterStyle date, time;
        const char* pattern;
        const char* text;
    };
    const Row rows[] = {
        {kCFDateFormatterShortStyle, kCFDateFormatterNoStyle, "M/d/yy", "1/1/01"},
        {kCFDateFormatterFullStyle, kCFDateFormatterNoStyle, "EEEE, MMMM d, y",
         "Monday, January 1, 2001"},
        {kCFDateFormatterNoStyle, kCFDateFormatterNoStyle, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        Owned<CFDateFormatterRef> formatter(
            CFDateFormatterCreate(nullptr, english, row.date, row.time));
        ASSERT_NE(formatter.get(), nullptr);
        // Without a fixed zone the machine's own would choose the day: west of GMT, instant 0 is
        // still December 31.
        CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, gmt.get());
        EXPECT_EQ(BytesOf(CFDateFormatterGetFormat(formatter), kCFStringEncodingUTF8), row.pattern);
        EXPECT_EQ(Text(formatter, 0), row.text);
    }
    Owned<CFDateFormatterRef> withTime(CFDateFormatterCreate(
        nullptr, english, kCFDateFormatterNoStyle, kCFDateFormatterShortStyle));
    // Looks for the minutes alone, so the test does not depend on the rest of the locale's short
    // time pattern.
    EXPECT_NE(BytesOf(CFDateFormatterGetFormat(withTime), kCFStringEncodingUTF8).find("mm"),
              std::string::npos);

    // Styles run from 0 (none) to 4 (full), so 5 and -1 lie just outside at either end.
    EXPECT_EQ(CFDateFormatterCreate(nullptr, english, 5, kCFDateFormatterNoStyle), nullptr);
    EXPECT_EQ(CFDateFormatterCreate(nullptr, english, kCFDateFormatterNoStyle, -1), nullptr);
    EXPECT_EQ(CFDateFormatterCreate(nullptr, nullptr, 1, 1), nullptr);

    // Other keys and values of another type leave the zone alone.
    Owned<CFDateFormatterRef> formatter(Formatter("en_US", "HH:mm", "Asia/Tokyo"));
    CFDateFormatterSetProperty(formatter, CFSTR("kCFDateFormatterCalendar"), gmt.get());
    CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, CFSTR("GMT"));
    // Tokyo is 9 hours ahead of GMT. Had either call above taken effect, this would read 00:00.
    EXPECT_EQ(Text(formatter, 0), "09:00");
    // Instants with no millisecond count give no text.
    for (double at : {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN(), 1e308}) {
        // 1e308 is finite, but counted in milliseconds it overflows a double, so it ends like the
        // other two.
        EXPECT_EQ(Text(formatter, at), "(null)");
    }
}

TEST(CFDateFormatter, NewFormattersUseTheDefaultZone) {
    // Has to come before the formatter is created. No zone is ever set on that formatter, so the
    // 09:00 below can come only from the default.
    ScopedTimeZone tokyo("Asia/Tokyo");
    Owned<CFLocaleRef> english(CFLocaleCreate(nullptr, CFSTR("en_US")));
    Owned<CFDateFormatterRef> formatter(
        CFDateFormatterCreate(nullptr, english, kCFDateFormatterNoStyle, kCFDateFormatterNoStyle));
    CFDateFormatterSetFormat(formatter, CFSTR("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(Text(formatter, 0), "2001-01-01 09:00");
}
