// The iCalendar value texts: rules, durations, dates and times, and the
// exchange file's own date-time, time and duration texts.
#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Engine/XercesValues.h"
#include "Engine/xCalRecur.h"
#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using xCal::ToText;

namespace {

struct RuleRow {
    const char* text;
    bool parses;
    // The text Format gives back; null when it is the same text.
    const char* formatted;
};

class RuleTexts : public testing::TestWithParam<RuleRow> {};

TEST_P(RuleTexts, ParseAndFormat) {
    const RuleRow& row = GetParam();
    xCal::Recur recur;
    ASSERT_EQ(recur.Parse(ToText(row.text)), row.parses) << row.text;
    // A text can parse and still set no frequency, as the row "WEEKLY" does. Format throws for
    // such a rule, so there is nothing to compare.
    if (row.parses && recur.frequency != xCal::Recur::kUnset) {
        EXPECT_EQ(xCal::ToASCII(recur.Format()), row.formatted ? row.formatted : row.text);
    }
}

// Unknown parts are skipped only when their name starts with X-, in either case; FOO refuses the
// whole rule. INTERVAL=0 is accepted but not written back, 65536 shows that the value is not cut
// to 16 bits, and 4294967296, which is 2 to the 32nd, is refused. When COUNT and UNTIL are both
// given, only UNTIL is written. 20070229 fails because 2007 is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTexts,
    testing::Values(
        RuleRow{"FREQ=MONTHLY;BYDAY=1MO,-1FR;WKST=SU", true, nullptr},
        RuleRow{"FREQ=DAILY;X-NAME=abc;INTERVAL=2", true, "FREQ=DAILY;INTERVAL=2"},
        RuleRow{"FREQ=DAILY;X-NAME=abc", true, "FREQ=DAILY"},
        RuleRow{"FREQ=DAILY;FOO=1", false, nullptr},
        RuleRow{"FREQ=DAILY;BYHOUR=24", false, nullptr},
        RuleRow{"FREQ=DAILY;BYHOUR=0,23", true, nullptr}, RuleRow{"FREQ=daily", true, "FREQ=DAILY"},
        RuleRow{"freq=Daily;interval=2;x-Name=a", true, "FREQ=DAILY;INTERVAL=2"},
        RuleRow{"FREQ=YEARLY;UNTIL=20080229T120000Z", true, nullptr},
        RuleRow{"FREQ=YEARLY;UNTIL=20070229", false, nullptr},
        RuleRow{"FREQ=WEEKLY;INTERVAL=0", true, "FREQ=WEEKLY"},
        RuleRow{"FREQ=WEEKLY;INTERVAL=65536", true, nullptr},
        RuleRow{"FREQ=WEEKLY;INTERVAL=4294967296", false, nullptr},
        RuleRow{"FREQ=WEEKLY;COUNT=10;UNTIL=20080101", true, "FREQ=WEEKLY;UNTIL=20080101"},
        RuleRow{"FREQ=MONTHLY;BYMONTHDAY=-31,31;BYMONTH=12;BYSETPOS=-1", true, nullptr},
        RuleRow{"FREQ=MONTHLY;BYDAY=54MO", false, nullptr}, RuleRow{"WEEKLY", true, nullptr}));

// Both a rule never filled in and one marked kOnce throw, since neither has a frequency that could
// be written.
TEST(RuleFormat, RefusesRulesWithoutAFrequency) {
    xCal::Recur unset;
    EXPECT_THROW(unset.Format(), ErrorCodeException);
    xCal::Recur once;
    once.frequency = xCal::Recur::kOnce;
    EXPECT_THROW(once.Format(), ErrorCodeException);
}

// The second INTERVAL replaces the first, giving 3. The Z only sets the utc flag: the date stays
// 29 February as written, not moved to local time.
TEST(RuleParse, KeepsUTCAndTheLastOfARepeatedPart) {
    xCal::Recur recur;
    ASSERT_TRUE(recur.Parse(ToText("FREQ=YEARLY;INTERVAL=2;UNTIL=20080229T120000Z;INTERVAL=3")));
    EXPECT_TRUE(recur.untilTime.utc);
    EXPECT_EQ(recur.untilDate, (xCal::Date{2008, 2, 29}));
    EXPECT_EQ(recur.interval, 3);
}

struct DurationRow {
    const char* text;
    bool scans;
    // Signed whole minutes: -P1DT2H is -(1440 + 120) = -1560.
    std::int32_t total;
    const char* formatted; // null: not checked
};

class DurationTexts : public testing::TestWithParam<DurationRow> {};

TEST_P(DurationTexts, ScanAndFormat) {
    const DurationRow& row = GetParam();
    xCal::Duration duration;
    ASSERT_EQ(xCal::ScanDuration(ToText(row.text), duration), row.scans) << row.text;
    if (!row.scans) {
        return;
    }
    EXPECT_EQ(duration.total, row.total) << row.text;
    if (row.formatted) {
        // Formats a duration built from the minutes alone, not the scanned one, so the original
        // units are lost: P2W is 20160 minutes and comes back as P14D.
        EXPECT_EQ(xCal::ToASCII(xCal::FormatDuration(xCal::Duration(row.total))), row.formatted);
    }
}

// Seconds do not count towards the total, so PT30S gives 0. A lone P is accepted as zero, but a
// missing P or an unknown unit is refused. Too many hours stop at 2147483647, the largest 32-bit
// value, instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Durations, DurationTexts,
                         testing::Values(DurationRow{"-P1DT2H", true, -1560, "-P1DT2H"},
                                         DurationRow{"P2W", true, 20160, "P14D"},
                                         DurationRow{"PT30S", true, 0, "PT0M"},
                                         DurationRow{"PT1H30X", false, 0, nullptr},
                                         DurationRow{"-PT1H30M", true, -90, "-PT1H30M"},
                                         DurationRow{"P1D", true, 1440, "P1D"},
                                         DurationRow{"P", true, 0, "PT0M"},
                                         DurationRow{"PT99999999999H", true, 2147483647, nullptr},
                                         DurationRow{"T1H", false, 0, nullptr}));

// Seconds follow minutes in the form: after hours alone they take "0M".
TEST(DurationTexts, SecondsAreWrittenAfterMinutes) {
    auto written = [](std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
        xCal::Duration duration;
        duration.hours = hours;
        duration.minutes = minutes;
        duration.seconds = seconds;
        // Leaves the seconds out, as the scanner's total does, so the formatter can get them only
        // from their own field.
        duration.total = hours * 60 + minutes;
        return xCal::ToASCII(xCal::FormatDuration(duration));
    };
    EXPECT_EQ(written(2, 0, 30), "PT2H0M30S");
    EXPECT_EQ(written(2, 5, 30), "PT2H5M30S");
    EXPECT_EQ(written(0, 0, 30), "PT30S");
    EXPECT_EQ(written(2, 0, 0), "PT2H");
    xCal::Duration back;
    ASSERT_TRUE(xCal::ScanDuration(ToText("PT2H0M30S"), back));
    // Adds up the fields because the total holds whole minutes only: 2 * 3600 + 30 = 7230.
    EXPECT_EQ(back.hours * 3600 + back.minutes * 60 + back.seconds, 7230);
}

TEST(DateTexts, CheckTheCalendar) {
    // The refused rows have 29 February in a common year, month 13, day 0, a digit too few, hour
    // 24 and a time without seconds. Second 60 is accepted.
    struct Row {
        const char* text;
        bool scans;
    } rows[] = {{"20070229", false},        {"20080229", true},      {"20081301", false},
                {"20080001", false},        {"2008011", false},      {"20080115T093060", true},
                {"20080115T240000", false}, {"20080115T0930", false}};
    for (const Row& row : rows) {
        xCal::Date date;
        xCal::Time time;
        const xCal::Text text = ToText(row.text);
        // The position points into text's buffer, so text has to be a named local that outlives
        // the scan.
        xCal::Position p = text.c_str();
        EXPECT_EQ(xCal::ScanDateOptionalTime(p, date, time), row.scans) << row.text;
    }
}

TEST(DateTexts, FormatBack) {
    const xCal::Date date{2008, 1, 15};
    EXPECT_EQ(xCal::ToASCII(xCal::FormatDateOptionalTime(date, {})), "20080115");
    // The fourth value says that a time is present and the fifth that it is UTC. With the empty
    // time above, only the date is written.
    EXPECT_EQ(xCal::ToASCII(xCal::FormatDateOptionalTime(date, {9, 30, 0, true, false})),
              "20080115T093000");
}

TEST(XercesValues, Durations) {
    // A year counts as 365 days (525600 minutes) and a month as 30 (43200). Results beyond 32 bits
    // stop at the nearest limit. -PT35791394H8M lands exactly on the lower one: 35791394 * 60 + 8
    // = 2147483648, a magnitude that fits only as a negative number.
    struct Row {
        const char* text;
        std::optional<std::int32_t> minutes;
    } rows[] = {
        {"P1Y2M3DT4H5M", 525600 + 2 * 43200 + 3 * 1440 + 4 * 60 + 5},
        {"-PT5M", -5},
        {"PT8H", 480},
        {"P1W", 10080},
        {"P99999999999Y", 2147483647},
        {"-P99999999999Y", -2147483647 - 1},
        {"-PT35791394H8M", -2147483647 - 1},
        {"PT15", std::nullopt},
        {"5M", std::nullopt},
        {"P1.5D", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto value = VantPlatform::XercesParseDuration(VantPlatform::XercesString(row.text));
        EXPECT_EQ(value.has_value(), row.minutes.has_value()) << row.text;
        // The check above does not stop the test, so both sides are tested again before either is
        // dereferenced.
        if (value && row.minutes) {
            EXPECT_EQ(value->GetValue(), *row.minutes) << row.text;
        }
    }
}

TEST(XercesValues, TimesAndDateTimes) {
    // Minutes since midnight: 7 * 60 + 45 = 465. 24:00:00 is accepted as the end of the day, 1440,
    // but 24:30 below is not.
    EXPECT_EQ(VantPlatform::XercesParseTime(VantPlatform::XercesString("07:45"))->GetValue(), 465);
    EXPECT_EQ(VantPlatform::XercesParseTime(VantPlatform::XercesString("24:00:00"))->GetValue(),
              1440);
    for (const char* bad : {"7:45", "07:60", "0a:45", "07", "24:30"}) {
        EXPECT_FALSE(VantPlatform::XercesParseTime(VantPlatform::XercesString(bad))) << bad;
    }

    const auto date =
        VantPlatform::XercesParseDateTime(VantPlatform::XercesString("2008-03-14T09:30:00"));
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, Date(2008, 3, 14, 9, 30));
    // Unlike a time alone, a date-time refuses 24:00, and it needs its time part.
    for (const char* bad : {"2008-13-14T09:30:00", "2008-00-14T09:30", "2007-02-29T09:30",
                            "2008-03-14T24:00", "2008-03-14", "2008-03-1xT09:30"}) {
        EXPECT_FALSE(VantPlatform::XercesParseDateTime(VantPlatform::XercesString(bad))) << bad;
    }
    EXPECT_EQ(VantPlatform::XercesFormatDate(Date(2008, 3, 14, 9, 30)), "2008-03-14T09:30:00");
    // Formatting wraps into one day, so 1440 is written as midnight and does not come back as
    // 24:00. -30 becomes 1410, which is 23:30.
    EXPECT_EQ(VantPlatform::XercesFormatTime(1440), "00:00:00");
    EXPECT_EQ(VantPlatform::XercesFormatTime(-30), "23:30:00");
}

TEST(XercesValues, UTCDateTimesComeToLocalTime) {
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned; previous serves afterwards
    // only to tell an unset variable from an empty one.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "America/New_York", 1);
    // Core Foundation caches the system time zone, so a change of TZ must be followed by a reset,
    // here and after restoring.
    CFTimeZoneResetSystem();
    const auto date =
        VantPlatform::XercesParseDateTime(VantPlatform::XercesString("2008-01-15T14:30:00Z"));
    // A July date, to cover daylight time: New York is then four hours behind UTC, so 12:00
    // becomes 8:00. In January it is five hours, and 14:30 becomes 9:30.
    const Time converted = xCal::ToVantTime({2008, 7, 1}, {12, 0, 0, true, true});
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    CFTimeZoneResetSystem();
    // Stands after the restoring, since a failed ASSERT leaves the test at once and would hand the
    // changed zone to later tests.
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, Date(2008, 1, 15, 9, 30));
    EXPECT_EQ(Date(converted), Date(2008, 7, 1, 8, 0));
}

// An offset from UTC names the instant the clock that far ahead shows,
// across the day, the month and the year; a broken one names nothing.
TEST(XercesValues, DateTimesWithAnOffsetComeToTheInstantTheyName) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "America/New_York", 1);
    CFTimeZoneResetSystem();
    // Subtract the offset to get UTC, then five hours for New York in winter: 09:30+05:30 is 04:00
    // UTC, or 23:00 the day before. +14:00 is accepted and +14:15 is not. A fraction of a second
    // is dropped, and an offset needs its colon, minutes below 60 and no Z after it.
    const std::vector<std::pair<const char*, std::optional<Date>>> rows = {
        {"2025-01-17T09:30:00+05:30", Date(2025, 1, 16, 23, 0)},
        {"2025-01-17T09:30:00-08:00", Date(2025, 1, 17, 12, 30)},
        {"2025-01-17T09:30:00+14:00", Date(2025, 1, 16, 14, 30)},
        {"2025-01-17T09:30:00+00:00", Date(2025, 1, 17, 4, 30)},
        {"2025-01-17T09:30:00.250-00:00", Date(2025, 1, 17, 4, 30)},
        {"2025-01-17T09:30-05:00", Date(2025, 1, 17, 9, 30)},
        {"2025-01-01T03:00:00+05:30", Date(2024, 12, 31, 16, 30)},
        {"2024-12-31T20:00:00-12:00", Date(2025, 1, 1, 3, 0)},
        {"2024-02-28T23:00:00-12:00", Date(2024, 2, 29, 6, 0)},
        {"2025-01-17T09:30:00+14:15", std::nullopt},
        {"2025-01-17T09:30:00+0530", std::nullopt},
        {"2025-01-17T09:30:00+05:30Z", std::nullopt},
        {"2025-01-17T09:30:00+05:60", std::nullopt},
    };
    // Results are gathered while the New York zone is in force and compared once the old one is
    // back.
    std::vector<std::optional<Date>> read;
    for (const auto& [text, expected] : rows) {
        read.push_back(VantPlatform::XercesParseDateTime(VantPlatform::XercesString(text)));
    }
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    CFTimeZoneResetSystem();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(read[i], rows[i].second) << rows[i].first;
    }
}

TEST(XercesValues, RealNumbersIgnoreTheLocaleAndRefuseNonFiniteValues) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string returned, hence the copy.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a conversion that followed the locale would misread "1.5"
    // and write "1,500000".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(VantPlatform::XercesParseDouble(VantPlatform::XercesString("1.5")), 1.5);
    EXPECT_EQ(xCal::ToASCII(VantPlatform::XercesString(1.5)), "1.500000");
    std::setlocale(LC_NUMERIC, saved.c_str());
    // C's strtod would take nan, inf and 0x10, and turns 1e999 into infinity; the parser has to
    // refuse all four.
    for (const char* bad : {"nan", "inf", "1,5", "", "1e999", "0x10"}) {
        EXPECT_FALSE(VantPlatform::XercesParseDouble(VantPlatform::XercesString(bad))) << bad;
    }
}

// U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
// 0x200, to 0xDC00, so with the letter there are three units.
TEST(XercesValues, WideTextAboveTheBasicPlaneBecomesSurrogatePairs) {
    const auto text = VantPlatform::XercesString(L"a\U0001F600");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[1], 0xD83D);
    EXPECT_EQ(text[2], 0xDE00);
}

} // namespace
