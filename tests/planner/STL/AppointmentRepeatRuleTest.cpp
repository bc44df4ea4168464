// Repeat rules: the table of rules against their occurrences in a window
// (data/repeat-rules.txt), the walks forward and back, normalisation, the
// start adjustments, and stored rules the setters never produce.
#include "STL/AppointmentRepeatRule.h"
#include "Engine/Date.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
// 09:00 in minutes. The rules take it as the time at which an all-day series counts as starting,
// so expected times of all-day series read 09:00.
const Minutes kNine(540);

Time At(int y, int mo, int d, int h = 0, int mi = 0) {
    return Date(y, mo, d, h, mi);
}

// Turns a time into fixed-width text, so a failed comparison prints readable dates. An unset time
// becomes "0", which the tables use where no further occurrence is expected.
std::string Text(Time t) {
    if (!t.IsSet()) {
        return "0";
    }
    const Date d(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.mYear, d.mMonth, d.mDay, d.mHour,
                  d.mMinute);
    return text;
}

// Takes a date with or without a time: a bare date leaves hour and minute at 0. Text with fewer
// than three numbers is reported but does not stop the test; the time is then built from whatever
// was read and zeros.
Time ParseTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    EXPECT_GE(n, 3) << text;
    return At(y, mo, d, h, mi);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// getline gives no part for empty text and no empty last part after a trailing separator. A row
// that stops right after its last separator therefore comes out one field short, and an empty list
// gives no entries.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(Trim(part));
    }
    return parts;
}

// Sunday is 0, as in DayOfWeek, and weekday n is bit n of a day mask: MO,WE makes 0x02 | 0x08 =
// 0x0A. An unknown code fails the test and goes on as Sunday.
int Weekday(const std::string& code) {
    static const char* const kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 7; ++i) {
        if (code == kCodes[i]) {
            return i;
        }
    }
    ADD_FAILURE() << "weekday " << code;
    return 0;
}

AppointmentRepeatType Type(const std::string& name) {
    if (name == "daily") {
        return kRepeatDaily;
    }
    if (name == "weekly") {
        return kRepeatWeekly;
    }
    if (name == "monthly-week") {
        return kRepeatMonthlyByWeek;
    }
    if (name == "monthly-date") {
        return kRepeatMonthlyByDate;
    }
    if (name == "yearly") {
        return kRepeatYearly;
    }
    return kRepeatNone;
}

struct Row {
    std::string name;
    AppointmentRepeatRule rule;
    Time from;
    Time to;
    std::vector<std::string> expected;
};

std::vector<Row> ReadRows() {
    std::ifstream file(TestDataPath("repeat-rules.txt"));
    EXPECT_TRUE(file) << "repeat-rules.txt not found";
    std::vector<Row> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The 13 fields in order: name, start, timed or not, type, frequency, days, start of week,
        // week of the month, end, exceptions, window start, window end and expected times. A dash
        // leaves the days, the end or the exceptions empty and makes the week 0.
        const auto f = Split(line, '|');
        if (f.size() != 13) {
            ADD_FAILURE() << "bad row: " << line;
            continue;
        }
        Row row;
        row.name = f[0];
        row.rule.mStart = ParseTime(f[1]);
        row.rule.mSpecificTime = f[2] == "timed";
        row.rule.mRepeatType = Type(f[3]);
        row.rule.mRepeatFrequency = static_cast<std::uint16_t>(std::stoi(f[4]));
        if (f[5] != "-") {
            for (const auto& day : Split(f[5], ',')) {
                row.rule.mRepeatDaysOfWeek |= static_cast<std::uint8_t>(1 << Weekday(day));
            }
        }
        row.rule.mRepeatStartOfWeek = static_cast<std::uint8_t>(Weekday(f[6]));
        row.rule.mRepeatOccurrence = static_cast<std::int8_t>(f[7] == "-" ? 0 : std::stoi(f[7]));
        if (f[8] != "-") {
            row.rule.mRepeatLastTime = ParseTime(f[8]);
        }
        if (f[9] != "-") {
            for (const auto& day : Split(f[9], ',')) {
                // Kept in the order of the file. Rows must list their exceptions in ascending
                // order, since lookups search a sorted list and this assignment goes past the
                // record's setters, which sort.
                row.rule.mExceptions.push_back(ParseTime(day));
            }
        }
        row.from = ParseTime(f[10]);
        row.to = ParseTime(f[11]);
        // The list follows a label that ends at the first colon; later colons belong to the times.
        // The label's colon is needed for that reason: without it the cut would fall between the
        // hour and the minute of the first time.
        const auto colon = f[12].find(':');
        for (const auto& t : Split(f[12].substr(colon + 1), ',')) {
            if (!t.empty()) {
                row.expected.push_back(t);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// NextOccurrence looks strictly after its argument, so starting one minute before the window lets
// an occurrence at its first minute count. The window's end is exclusive, and the cap of 1000
// keeps a rule that does not end from hanging the test.
std::vector<std::string> WalkForward(const AppointmentRepeatRule& rule, Time from, Time to) {
    std::vector<std::string> found;
    for (Time t = rule.NextOccurrence(from - Minutes(1), true, kNine);
         t.IsSet() && t < to && found.size() < 1000; t = rule.NextOccurrence(t, true, kNine)) {
        found.push_back(Text(t));
    }
    return found;
}

// The mirror of WalkForward. PrevOccurrence looks strictly before its argument, so the window's
// end is already left out, while its first minute is let in. Inserting at the front gives
// ascending order, which makes the two results directly comparable.
std::vector<std::string> WalkBack(const AppointmentRepeatRule& rule, Time from, Time to) {
    std::vector<std::string> found;
    for (Time t = rule.PrevOccurrence(to, kNine); t.IsSet() && t >= from && found.size() < 1000;
         t = rule.PrevOccurrence(t, kNine)) {
        found.insert(found.begin(), Text(t));
    }
    return found;
}
} // namespace

// Each row is checked in several ways that must agree: the walk forward, the walk back, and
// OccursAt and OccursBetween asked day by day.
TEST(AppointmentRepeatRule, TableOfRules) {
    const auto rows = ReadRows();
    // Guards against an empty or badly cut file, with which the loop would pass without checking
    // anything.
    ASSERT_GE(rows.size(), 20u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto& rule = row.rule;
        EXPECT_EQ(WalkForward(rule, row.from, row.to), row.expected);
        EXPECT_EQ(WalkBack(rule, row.from, row.to), row.expected);
        // A window that reaches past the series' end: walking back from no
        // time at all starts at the last occurrence.
        if (rule.mRepeatLastTime.IsSet() && !row.expected.empty() &&
            row.to >= rule.GetEffectiveRepeatLastTime(kNine)) {
            EXPECT_EQ(Text(rule.PrevOccurrence(Time(), kNine)), row.expected.back());
        }

        // Every day of the window at the series' time of day (any time of the
        // day for an all-day series) occurs exactly when it is expected.
        const Minutes timeOfDay = rule.GetEffectiveStartTime(kNine).TimeOnly();
        // The loop asks about the whole of the first and last day. A row's window must therefore
        // not begin after the series' time of day, nor end at or before it, on a day with an
        // occurrence: that occurrence would be missing from the list and yet be found here.
        for (Time day = row.from.DateOnly(); day < row.to; day += Minutes(1440)) {
            const Time t = day + timeOfDay;
            const bool expected =
                std::find(row.expected.begin(), row.expected.end(), Text(t)) != row.expected.end();
            // An all-day series occurs at any time of its day, so it is asked at 15:20, well away
            // from the 09:00 it counts as starting. A timed one must be hit to the minute, which
            // the check one minute later confirms.
            const Time asked = rule.mSpecificTime ? t : day + Minutes(15 * 60 + 20);
            ASSERT_EQ(rule.OccursAt(asked, kNine), expected) << Text(asked);
            ASSERT_EQ(rule.OccursBetween(t, t + Minutes(1), Minutes(0), kNine), expected);
            if (rule.mSpecificTime) {
                ASSERT_FALSE(rule.OccursAt(t + Minutes(1), kNine)) << Text(t);
            }
        }
        // Without the effective flag an all-day series gives midnights.
        if (!rule.mSpecificTime && !row.expected.empty()) {
            EXPECT_EQ(rule.NextOccurrence(row.from - Minutes(1), false, kNine),
                      ParseTime(row.expected.front()).DateOnly());
        }
    }
}

TEST(AppointmentRepeatRule, WorkedExamples) {
    AppointmentRepeatRule daily;
    daily.mStart = At(2024, 1, 1, 9); // a Monday
    daily.mSpecificTime = true;
    daily.mRepeatType = kRepeatDaily;
    daily.mRepeatFrequency = 2;
    EXPECT_EQ(daily.NextOccurrence(At(2024, 1, 1, 9), true, kNine), At(2024, 1, 3, 9));
    EXPECT_EQ(daily.NextOccurrence(At(2024, 1, 2, 12), true, kNine), At(2024, 1, 3, 9));
    EXPECT_EQ(daily.PrevOccurrence(At(2024, 1, 3, 9), kNine), At(2024, 1, 1, 9));
    EXPECT_EQ(daily.PrevOccurrence(Time(), kNine), Time()); // endless

    // Every 2 months on the first Monday: after 20 January comes March, and
    // before the end of March's first week comes March, not January.
    AppointmentRepeatRule monthly;
    monthly.mStart = At(2024, 1, 1, 9);
    monthly.mSpecificTime = true;
    monthly.mRepeatType = kRepeatMonthlyByWeek;
    monthly.mRepeatFrequency = 2;
    monthly.mRepeatDaysOfWeek = 1 << 1;
    EXPECT_EQ(monthly.NextOccurrence(At(2024, 1, 20), true, kNine), At(2024, 3, 4, 9));
    EXPECT_EQ(monthly.PrevOccurrence(At(2024, 3, 8), kNine), At(2024, 3, 4, 9));

    // Weekly on Mondays until a Friday: the last is the Monday before it.
    AppointmentRepeatRule weekly;
    weekly.mStart = At(2024, 1, 1, 9);
    weekly.mSpecificTime = true;
    weekly.mRepeatType = kRepeatWeekly;
    weekly.mRepeatDaysOfWeek = 1 << 1;
    weekly.mRepeatLastTime = At(2024, 1, 26, 13, 45);
    EXPECT_EQ(weekly.PrevOccurrence(Time(), kNine), At(2024, 1, 22, 9));
    EXPECT_EQ(weekly.NextOccurrence(At(2024, 1, 22, 9), true, kNine), Time());

    // A first occurrence that is an exception: the series begins with the
    // second.
    weekly.mExceptions = {At(2024, 1, 1)};
    EXPECT_EQ(weekly.NextOccurrence(Time(), true, kNine), At(2024, 1, 8, 9));
    EXPECT_FALSE(weekly.OccursAt(At(2024, 1, 1, 9), kNine));

    // A single appointment: its start both ways, nothing after it.
    AppointmentRepeatRule single;
    // mSpecificTime is left off, so the 17:20 is ignored: the occurrence is at 09:00 with the
    // effective flag and at midnight without it.
    single.mStart = At(2024, 5, 5, 17, 20);
    EXPECT_EQ(single.NextOccurrence(Time(), true, kNine), At(2024, 5, 5, 9));
    EXPECT_EQ(single.NextOccurrence(Time(), false, kNine), At(2024, 5, 5));
    EXPECT_EQ(single.PrevOccurrence(Time(), kNine), At(2024, 5, 5, 9));
    EXPECT_EQ(single.NextOccurrence(At(2024, 5, 5, 9), true, kNine), Time());
    EXPECT_EQ(single.PrevOccurrence(At(2024, 5, 5, 9), kNine), Time());
}

TEST(AppointmentRepeatRule, OccursBetweenOverlapsTheWindow) {
    AppointmentRepeatRule rule;
    rule.mStart = At(2024, 1, 1, 9);
    rule.mSpecificTime = true;
    rule.mRepeatType = kRepeatDaily;
    const Minutes hour(60);
    // A window that starts inside an occurrence, and one that starts where it
    // ends.
    EXPECT_TRUE(rule.OccursBetween(At(2024, 1, 2, 9, 30), At(2024, 1, 2, 9, 45), hour, kNine));
    EXPECT_FALSE(rule.OccursBetween(At(2024, 1, 2, 10), At(2024, 1, 2, 12), hour, kNine));
    // The occurrence, 09:00 to 10:00, and the window both leave out their end, so a window that
    // stops at 09:00 does not touch it.
    EXPECT_FALSE(rule.OccursBetween(At(2024, 1, 2, 8), At(2024, 1, 2, 9), hour, kNine));
    // A duration of 0 counts as one minute.
    EXPECT_TRUE(rule.OccursBetween(At(2024, 1, 2, 9), At(2024, 1, 2, 9, 1), Minutes(0), kNine));
    EXPECT_FALSE(rule.OccursBetween(At(2024, 1, 2, 9, 1), At(2024, 1, 2, 10), Minutes(0), kNine));
}

TEST(AppointmentRepeatRule, StoredRulesTheSettersNeverProduceStillEnd) {
    struct Case {
        const char* name;
        AppointmentRepeatType type;
        std::uint16_t frequency;
        std::uint8_t days;
        std::uint8_t startOfWeek;
        std::int8_t occurrence;
        const char* second; // the occurrence after the start (a Monday)
    };
    // What each odd value is taken for: a frequency of 0 counts as 1; a mask that is empty or
    // holds only bit 7 counts as the start's weekday; a start of week past 6 still lets every
    // second week land on 15 January; week 100 counts as the fifth and -100 as the last, both on
    // 29 January. An unknown repeat type gives a single occurrence, so its second is "0".
    const Case cases[] = {
        {"daily, frequency 0", kRepeatDaily, 0, 0, 0, 0, "2024-01-02 09:00"},
        {"weekly, frequency 0", kRepeatWeekly, 0, 1 << 1, 0, 0, "2024-01-08 09:00"},
        {"weekly, empty mask", kRepeatWeekly, 1, 0, 0, 0, "2024-01-08 09:00"},
        {"weekly, only bit 7", kRepeatWeekly, 1, 0x80, 0, 0, "2024-01-08 09:00"},
        {"weekly, start of week 9", kRepeatWeekly, 2, 1 << 1, 9, 0, "2024-01-15 09:00"},
        {"monthly by week, frequency 0", kRepeatMonthlyByWeek, 0, 1 << 1, 0, 0, "2024-02-05 09:00"},
        {"monthly by week, empty mask", kRepeatMonthlyByWeek, 1, 0, 0, 0, "2024-02-05 09:00"},
        {"monthly by week, week 100 (the fifth)", kRepeatMonthlyByWeek, 1, 1 << 1, 0, 100,
         "2024-01-29 09:00"},
        {"monthly by week, week -100 (the last)", kRepeatMonthlyByWeek, 1, 1 << 1, 0, -100,
         "2024-01-29 09:00"},
        {"monthly by date, frequency 0", kRepeatMonthlyByDate, 0, 0, 0, 0, "2024-02-01 09:00"},
        {"yearly, frequency 0", kRepeatYearly, 0, 0, 0, 0, "2025-01-01 09:00"},
        {"repeat type 9", static_cast<AppointmentRepeatType>(9), 1, 0, 0, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppointmentRepeatRule rule;
        rule.mStart = At(2024, 1, 1, 9);
        rule.mSpecificTime = true;
        rule.mRepeatType = c.type;
        rule.mRepeatFrequency = c.frequency;
        rule.mRepeatDaysOfWeek = c.days;
        rule.mRepeatStartOfWeek = c.startOfWeek;
        rule.mRepeatOccurrence = c.occurrence;
        EXPECT_EQ(Text(rule.NextOccurrence(Time(), true, kNine)), "2024-01-01 09:00");
        const Time second = rule.NextOccurrence(rule.mStart, true, kNine);
        EXPECT_EQ(Text(second), c.second);
        // Before the second lies the start, whether or not the stored rule
        // hits the start itself: the walk forward counts it.
        if (second.IsSet()) {
            EXPECT_EQ(rule.PrevOccurrence(second, kNine), rule.mStart);
        }
        // A long walk each way ends.
        Time t = rule.mStart;
        // Each step must move strictly on. That is what lets code which walks a stored rule rely
        // on getting somewhere, whatever the rule's fields hold.
        for (int i = 0; i < 200 && t.IsSet(); ++i) {
            const Time next = rule.NextOccurrence(t, true, kNine);
            ASSERT_TRUE(!next.IsSet() || next > t);
            t = next;
        }
        // Goes back from where the walk forward stopped. If that walk ran off the series' end, t
        // is unset and this loop does nothing.
        for (int i = 0; i < 200 && t.IsSet(); ++i) {
            const Time prev = rule.PrevOccurrence(t, kNine);
            ASSERT_TRUE(!prev.IsSet() || prev < t);
            t = prev;
        }
    }
}

TEST(AppointmentRepeatRule, SeriesEndWithTheCalendarsLastDay) {
    // No occurrence follows 31 December 5000, the last day a person can see
    // or pick: the minute count goes on to 0x7FFFFFFF (24 January 5684,
    // 02:07), but those days are no calendar's.
    struct Case {
        const char* name;
        AppointmentRepeatType type;
        Time start;
        std::vector<std::string> occurrences;
    };
    // Each start lies close to the end of the year 5000, so the last entry shows where the series
    // has to stop. Monthly by date on the 31st falls back to 30 November and returns to 31
    // December: the day comes from the start every month, not from the occurrence before.
    const Case cases[] = {
        {"yearly", kRepeatYearly, At(4999, 6, 1, 9), {"4999-06-01 09:00", "5000-06-01 09:00"}},
        {"yearly on its last day",
         kRepeatYearly,
         At(4998, 12, 31, 23, 59),
         {"4998-12-31 23:59", "4999-12-31 23:59", "5000-12-31 23:59"}},
        {"daily", kRepeatDaily, At(5000, 12, 30, 9), {"5000-12-30 09:00", "5000-12-31 09:00"}},
        {"weekly",
         kRepeatWeekly,
         At(5000, 12, 17, 9),
         {"5000-12-17 09:00", "5000-12-24 09:00", "5000-12-31 09:00"}},
        {"monthly by date",
         kRepeatMonthlyByDate,
         At(5000, 10, 31, 9),
         {"5000-10-31 09:00", "5000-11-30 09:00", "5000-12-31 09:00"}},
        {"monthly by week",
         kRepeatMonthlyByWeek,
         At(5000, 11, 1, 9),
         {"5000-11-01 09:00", "5000-12-06 09:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppointmentRepeatRule rule;
        rule.mStart = c.start;
        rule.mSpecificTime = true;
        rule.mRepeatType = c.type;
        rule.mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << c.start.DayOfWeek());
        EXPECT_EQ(WalkForward(rule, rule.mStart, Time::DistantFuture()), c.occurrences);
        EXPECT_EQ(Text(rule.PrevOccurrence(Time::DistantFuture(), kNine)), c.occurrences.back());
        EXPECT_TRUE(rule.OccursAt(At(5000, 12, 31, 9), kNine) ==
                    (c.occurrences.back() == "5000-12-31 09:00"));
        // An end past the calendar ends with it too.
        rule.mRepeatLastTime = Time::DistantFuture();
        EXPECT_EQ(WalkForward(rule, rule.mStart, Time::DistantFuture()), c.occurrences);
        EXPECT_EQ(Text(rule.PrevOccurrence(Time(), kNine)), c.occurrences.back());
    }

    // A start stored past the calendar is its series' only occurrence.
    const AppointmentRepeatType kinds[] = {kRepeatDaily, kRepeatWeekly, kRepeatMonthlyByWeek,
                                           kRepeatMonthlyByDate, kRepeatYearly};
    for (const auto kind : kinds) {
        SCOPED_TRACE(kind);
        AppointmentRepeatRule far;
        far.mStart = At(5684, 1, 20, 1);
        far.mSpecificTime = true;
        far.mRepeatType = kind;
        // For the daily series the next day, 21 January 5684, would still fit the minute count and
        // is refused only because it is past the calendar. For the others 65535 steps go beyond
        // the count itself: 65535 weeks are about 660 million minutes, with only days left before
        // 0x7FFFFFFF.
        far.mRepeatFrequency = kind == kRepeatDaily ? 1 : 65535;
        far.mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << far.mStart.DayOfWeek());
        EXPECT_EQ(far.NextOccurrence(Time(), true, kNine), far.mStart);
        EXPECT_EQ(far.NextOccurrence(far.mStart, true, kNine), Time());
        EXPECT_EQ(far.NextOccurrence(Time::DistantFuture(), true, kNine), Time());
        EXPECT_EQ(far.PrevOccurrence(Time::DistantFuture(), kNine), far.mStart);
    }
}

TEST(AppointmentRepeatRule, ManyExceptionsAreSteppedOver) {
    AppointmentRepeatRule rule;
    rule.mStart = At(2024, 1, 1, 9);
    rule.mSpecificTime = true;
    rule.mRepeatType = kRepeatDaily;
    for (int day = 0; day < 500; ++day) {
        // Days 0 to 499 are all exceptions, pushed in the ascending order that lookups need. The
        // first real occurrence is day 500, 15 May 2025; before it there is none, so
        // PrevOccurrence gives an unset time and not the excluded start.
        rule.mExceptions.push_back(At(2024, 1, 1) + Minutes(day * 1440));
    }
    const Time first = At(2024, 1, 1, 9) + Minutes(500 * 1440);
    EXPECT_EQ(rule.NextOccurrence(Time(), true, kNine), first);
    EXPECT_EQ(rule.PrevOccurrence(first + Minutes(1440), kNine), first);
    EXPECT_EQ(rule.PrevOccurrence(first, kNine), Time());
}

TEST(AppointmentRepeatRule, Normalisation) {
    struct Case {
        const char* name;
        AppointmentRepeatType type;
        Time start;
        std::uint16_t frequency;
        std::uint8_t days;
        std::uint8_t startOfWeek;
        std::int8_t occurrence;
        std::uint16_t wantFrequency;
        std::uint8_t wantDays;
        std::uint8_t wantStartOfWeek;
        std::int8_t wantOccurrence;
    };
    // Normalising fits the rule to the start and leaves the start alone. The week of the month is
    // (day - 1) / 7: the 22nd and 24th give 3, the 10th gives 1. In the month's last seven days it
    // becomes -1, from the 25th on when the month has 31. A stored week that already matches is
    // kept, as 4 is for the 29th, although -1 would fit as well.
    const Case cases[] = {
        {"frequency 0, start of week 9", kRepeatDaily, At(2024, 1, 1, 9), 0, 0, 9, 0, 1, 0, 0, 0},
        {"weekly mask without the start", kRepeatWeekly, At(2024, 1, 1, 9), 1, 0x14, 0, 0, 1,
         1 << 1, 0, 0},
        {"weekly mask with the start", kRepeatWeekly, At(2024, 1, 1, 9), 1, 0x16, 0, 0, 1, 0x16, 0,
         0},
        {"monthly by week: mask is the start's day", kRepeatMonthlyByWeek, At(2024, 1, 1, 9), 1,
         0x16, 0, 0, 1, 1 << 1, 0, 0},
        {"monthly by week on the 22nd of a 31-day month", kRepeatMonthlyByWeek, At(2024, 1, 22), 1,
         0, 0, 0, 1, 1 << 1, 0, 3},
        {"monthly by week on the 24th", kRepeatMonthlyByWeek, At(2024, 1, 24), 1, 0, 0, 0, 1,
         1 << 3, 0, 3},
        {"monthly by week on the 25th", kRepeatMonthlyByWeek, At(2024, 1, 25), 1, 0, 0, 0, 1,
         1 << 4, 0, -1},
        {"monthly by week on the 8th of February", kRepeatMonthlyByWeek, At(2024, 2, 8), 1, 0, 0,
         -1, 1, 1 << 4, 0, 1},
        {"monthly by week, stored week 100", kRepeatMonthlyByWeek, At(2024, 1, 10), 1, 0, 0, 100, 1,
         1 << 3, 0, 1},
        {"monthly by week already right", kRepeatMonthlyByWeek, At(2024, 1, 29), 1, 0, 0, 4, 1,
         1 << 1, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppointmentRepeatRule rule;
        rule.mStart = c.start;
        rule.mRepeatType = c.type;
        rule.mRepeatFrequency = c.frequency;
        rule.mRepeatDaysOfWeek = c.days;
        rule.mRepeatStartOfWeek = c.startOfWeek;
        rule.mRepeatOccurrence = c.occurrence;
        rule.NormalizeRepeatDetails();
        EXPECT_EQ(rule.mRepeatFrequency, c.wantFrequency);
        EXPECT_EQ(rule.mRepeatDaysOfWeek, c.wantDays);
        EXPECT_EQ(rule.mRepeatStartOfWeek, c.wantStartOfWeek);
        EXPECT_EQ(rule.mRepeatOccurrence, c.wantOccurrence);
        EXPECT_EQ(rule.mStart, c.start);
    }
}

TEST(AppointmentRepeatRule, StartFollowsTheDayMaskAndTheWeek) {
    AppointmentRepeatRule weekly;
    weekly.mStart = At(2024, 1, 1, 9, 30); // a Monday
    weekly.mRepeatType = kRepeatWeekly;
    weekly.mRepeatDaysOfWeek = (1 << 3) | (1 << 5); // Wednesday, Friday
    // The result tells whether the start moved. The search runs forward from the start and keeps
    // the time of day: Monday 1 January to Wednesday 3 January, then on to Sunday 7 January. An
    // empty mask names no day to move to, so there the mask changes instead.
    EXPECT_TRUE(weekly.AdjustStartForDaysOfWeek());
    EXPECT_EQ(weekly.mStart, At(2024, 1, 3, 9, 30));
    weekly.mRepeatDaysOfWeek = 1 << 0; // Sunday: the next one after Wednesday
    EXPECT_TRUE(weekly.AdjustStartForDaysOfWeek());
    EXPECT_EQ(weekly.mStart, At(2024, 1, 7, 9, 30));
    weekly.mRepeatDaysOfWeek = 0;
    EXPECT_FALSE(weekly.AdjustStartForDaysOfWeek());
    EXPECT_EQ(weekly.mRepeatDaysOfWeek, 1 << 0);
    EXPECT_EQ(weekly.mStart, At(2024, 1, 7, 9, 30));

    AppointmentRepeatRule monthly;
    monthly.mStart = At(2024, 1, 1, 9, 30); // the first Monday
    monthly.mRepeatType = kRepeatMonthlyByWeek;
    monthly.mRepeatDaysOfWeek = 1 << 4; // Thursday
    EXPECT_TRUE(monthly.AdjustStartForDaysOfWeek());
    EXPECT_EQ(monthly.mStart, At(2024, 1, 4, 9, 30));
    monthly.mRepeatOccurrence = 2; // the third Thursday
    // January's third week is the 15th to the 21st, which puts the third Thursday on the 18th.
    // Week -1 is the last seven days, the 25th to the 31st, and a second call finds the start
    // already right.
    EXPECT_TRUE(monthly.AdjustStartForOccurrence());
    EXPECT_EQ(monthly.mStart, At(2024, 1, 18, 9, 30));
    monthly.mRepeatOccurrence = -1; // the last Thursday
    EXPECT_TRUE(monthly.AdjustStartForOccurrence());
    EXPECT_EQ(monthly.mStart, At(2024, 1, 25, 9, 30));
    EXPECT_FALSE(monthly.AdjustStartForOccurrence());
    monthly.mRepeatDaysOfWeek = 0;
    EXPECT_FALSE(monthly.AdjustStartForOccurrence());
    EXPECT_EQ(monthly.mStart, At(2024, 1, 25, 9, 30));

    // The week of the month means nothing to other series.
    weekly.mRepeatOccurrence = 3;
    EXPECT_FALSE(weekly.AdjustStartForOccurrence());
}

TEST(AppointmentRepeatRule, WeekOfMonthHelpers) {
    // The mask is turned so that bit 0 is the given first weekday. Counted from Monday, Monday's
    // 0x02 becomes 0x01 and Sunday's 0x01 becomes 0x40. Bit 7 stands for no day and is dropped, so
    // 0xFF gives 0x7F.
    EXPECT_EQ(AppointmentRepeatRule::RelativeDaysOfWeek(0x02, 1), 0x01);
    EXPECT_EQ(AppointmentRepeatRule::RelativeDaysOfWeek(0x01, 1), 0x40);
    EXPECT_EQ(AppointmentRepeatRule::RelativeDaysOfWeek(0x41, 0), 0x41);
    EXPECT_EQ(AppointmentRepeatRule::RelativeDaysOfWeek(0xFF, 3), 0x7F);
    EXPECT_EQ(AppointmentRepeatRule::StartOfWeekInMonth(Date(2024, 2, 1, 0, 0), 1), At(2024, 2, 8));
    // For week -1 the function steps back seven days from the date it gets, so the first of the
    // following month has to be passed: 1 March less 7 days is 23 February. The variant by time
    // finds the month itself from a moment in it, 17 February 13:00 in both checks below.
    EXPECT_EQ(AppointmentRepeatRule::StartOfWeekInMonth(Date(2024, 3, 1, 0, 0), -1),
              At(2024, 2, 23));
    EXPECT_EQ(AppointmentRepeatRule::StartOfWeekInMonthByTime(At(2024, 2, 17, 13), -1),
              At(2024, 2, 23));
    EXPECT_EQ(AppointmentRepeatRule::StartOfWeekInMonthByTime(At(2024, 2, 17, 13), 4),
              At(2024, 2, 29));
    // 25 January 2024 is a Thursday in the last seven days and the fourth week.
    EXPECT_TRUE(AppointmentRepeatRule::RepeatHitsStartTime(kRepeatMonthlyByWeek, At(2024, 1, 25),
                                                           1 << 4, -1));
    EXPECT_TRUE(AppointmentRepeatRule::RepeatHitsStartTime(kRepeatMonthlyByWeek, At(2024, 1, 25),
                                                           1 << 4, 3));
    EXPECT_FALSE(AppointmentRepeatRule::RepeatHitsStartTime(kRepeatMonthlyByWeek, At(2024, 1, 25),
                                                            1 << 4, 2));
    EXPECT_FALSE(AppointmentRepeatRule::RepeatHitsStartTime(kRepeatMonthlyByWeek, At(2024, 1, 25),
                                                            1 << 3, -1));
    EXPECT_FALSE(
        AppointmentRepeatRule::RepeatHitsStartTime(kRepeatWeekly, At(2024, 1, 25), 1 << 3, 0));
    EXPECT_TRUE(AppointmentRepeatRule::RepeatHitsStartTime(kRepeatDaily, At(2024, 1, 25), 0, 0));
}

TEST(AppointmentRepeatRule, StartMovedIntoTheFifthWeekBeforeItsMonth) {
    // February's fifth week lies wholly in March in a common year. A start
    // set on 27 February and moved there by the week-of-month setter counts
    // the series from its own month, March: after the start, the chosen days
    // of March's fifth week (29 March to 4 April) follow, then those of
    // August's, and both walks find the same ones. One row per weekday on
    // which the window begins, each under every start of week.
    struct Row {
        const char* name;
        int year;
        int windowWeekday;
    };
    const Row rows[] = {
        {"Sunday", 1953, 0},   {"Monday", 1954, 1}, {"Tuesday", 1949, 2},  {"Wednesday", 1950, 3},
        {"Thursday", 1951, 4}, {"Friday", 1957, 5}, {"Saturday", 1958, 6},
    };
    const std::uint8_t sundayMondayThursday = (1 << 0) | (1 << 1) | (1 << 4);
    for (const auto& row : rows) {
        ASSERT_EQ(At(row.year, 3, 1).DayOfWeek(), row.windowWeekday) << row.name;
        for (std::uint8_t startOfWeek = 0; startOfWeek < 7; ++startOfWeek) {
            SCOPED_TRACE(std::string(row.name) + ", week from day " + std::to_string(startOfWeek));
            AppointmentRepeatRule rule;
            rule.mStart = At(row.year, 2, 27);
            rule.mRepeatType = kRepeatMonthlyByWeek;
            // Five months from March lead to August; counted from February they would lead to July
            // and miss the second window listed below.
            rule.mRepeatFrequency = 5;
            rule.mRepeatDaysOfWeek = sundayMondayThursday;
            rule.mRepeatStartOfWeek = startOfWeek;
            rule.mRepeatOccurrence = 4;
            ASSERT_TRUE(rule.AdjustStartForOccurrence());
            ASSERT_EQ(Date(rule.mStart).mMonth, 3);

            std::vector<std::string> expected{Text(rule.GetEffectiveStartTime(kNine))};
            // Each window is seven days long, so each chosen weekday falls in it once, and 540
            // minutes put the all-day occurrences at 09:00. The end below, 5 September, is the
            // first day after the second window.
            for (const Time window : {At(row.year, 3, 29), At(row.year, 8, 29)}) {
                for (int day = 0; day < 7; ++day) {
                    const Time t = window + Minutes(day * 1440 + 540);
                    if ((sundayMondayThursday >> t.DayOfWeek()) & 1) {
                        expected.push_back(Text(t));
                    }
                }
            }
            const Time end = At(row.year, 9, 5);
            EXPECT_EQ(WalkForward(rule, rule.mStart, end), expected);
            EXPECT_EQ(WalkBack(rule, rule.mStart, end), expected);
        }
    }
}

namespace {

// The week-of-month rule's next occurrence after a as the model states it,
// transcribed with plain day counts: the month m of a + 1 minute, counted
// from the start's own month, rounded up to the series' frequency; that
// month's window, or the next one of the series once a has passed it; the
// first chosen weekday of the window after a.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is made to begin in March, so that the leap day comes last and the days before each
    // month do not depend on the year. January and February count with the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within that shifted year, 0 for 1 March. For 1 February the shifted month is 11, and
    // (153 * 11 + 2) / 5 = 337. The -3 wraps in unsigned arithmetic and still gives m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe);
}

// A second calculation to hold the rule against. It looks at neither exceptions nor a series end,
// so it suits only rules without them. It needs a frequency of at least 1, by which it divides,
// and a mask with at least one of the seven days, or the search for a set bit at the end would not
// stop. For an unset time, or one before the start, it gives the start.
Time ModelNextOccurrence(const AppointmentRepeatRule& rule, Time after) {
    const Time b = rule.GetEffectiveStartTime(kNine);
    if (!after.IsSet() || after < b) {
        return b;
    }
    const Date A(after + Minutes(1));
    const Date B(b);
    const int f = rule.mRepeatFrequency;
    const int m = 12 * (A.mYear - B.mYear) + (A.mMonth - B.mMonth);
    // Rounds the month distance up to a multiple of f. For a series from September every 2 months,
    // asked after 1 October: m is 1, (1 + 1) / 2 is 1, times 2 is 2, which leads to November,
    // whose fifth week reaches into December.
    int month = B.mYear * 12 + (B.mMonth - 1) + f * ((m + f - 1) / f);
    // The window's first day at 00:00, in minutes of the data model.
    const std::int64_t epoch = DaysFromCivil(1601, 1, 1);
    // index counts months as year * 12 + month - 1, so adding f carries over the year's end by
    // itself. Week -1 starts seven days before the first of the next month, with December leading
    // to January of the next year.
    auto window = [&](int index) {
        const int y = index / 12;
        const unsigned mo = static_cast<unsigned>(index % 12 + 1);
        const std::int64_t days = rule.mRepeatOccurrence == -1
                                      ? DaysFromCivil(y + (mo == 12), mo == 12 ? 1 : mo + 1, 1) - 7
                                      : DaysFromCivil(y, mo, 1) + 7 * rule.mRepeatOccurrence;
        return Time(static_cast<std::int32_t>((days - epoch) * 1440));
    };
    Time ws = window(month);
    if (after >= ws + Minutes(7 * 1440)) {
        month += f;
        ws = window(month);
    }
    std::uint8_t r =
        AppointmentRepeatRule::RelativeDaysOfWeek(rule.mRepeatDaysOfWeek, ws.DayOfWeek());
    if (after >= ws) {
        const int p = (after.DayOfWeek() - ws.DayOfWeek() + 7) % 7;
        // p is the place of the given time's day in the window. Earlier days are masked off, for p
        // = 2 leaving places 2 to 6, and the day itself goes too unless the series' time of day is
        // still to come on it.
        r &= static_cast<std::uint8_t>(0x7F << p);
        if (b.TimeOnly() <= after.TimeOnly()) {
            r &= static_cast<std::uint8_t>(~(1 << p));
        }
        // No chosen day is left in this window. In the series' next one all seven days count, so a
        // usable mask gives at least one bit.
        if (r == 0) {
            month += f;
            ws = window(month);
            r = AppointmentRepeatRule::RelativeDaysOfWeek(rule.mRepeatDaysOfWeek, ws.DayOfWeek());
        }
    }
    int i = 0;
    while (((r >> i) & 1) == 0) {
        ++i;
    }
    return ws + Minutes(i * 1440) + b.TimeOnly();
}

// A rule of the fifth week as the setters make it: the series set to the
// start's week of the month, its weekday chosen, then the fifth week.
AppointmentRepeatRule FifthWeekRule(Time start, bool specificTime, int weekday, int frequency) {
    AppointmentRepeatRule rule;
    rule.mStart = start;
    rule.mSpecificTime = specificTime;
    rule.mRepeatType = kRepeatMonthlyByWeek;
    rule.mRepeatFrequency = static_cast<std::uint16_t>(frequency);
    // Normalising first sets the week of the month that belongs to the start, so the weekday step
    // works on a rule that fits it. Week 4 comes last because it may push the start into the next
    // month.
    rule.NormalizeRepeatDetails();
    rule.mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << weekday);
    rule.AdjustStartForDaysOfWeek();
    rule.mRepeatOccurrence = 4;
    rule.AdjustStartForOccurrence();
    return rule;
}

} // namespace

// Where the week-of-month setter moves the start into the next month, the
// series counts its months from the start's own month, as the model does.
TEST(AppointmentRepeatRule, FifthWeekWithAMovedStartFollowsTheModel) {
    // Wednesday of the fifth week, every 2 months, set on 22 August.
    const AppointmentRepeatRule example = FifthWeekRule(At(2025, 8, 22, 23, 52), true, 3, 2);
    // August 2025 has its fifth week from 29 August to 4 September, with the Wednesday on 3
    // September. The series then counts from September, so the next occurrence is in September's
    // own fifth week, on 1 October, and only then do the steps of two months begin.
    EXPECT_EQ(Text(example.mStart), "2025-09-03 23:52");
    EXPECT_EQ(WalkForward(example, example.mStart, At(2026, 3, 31)),
              (std::vector<std::string>{"2025-09-03 23:52", "2025-10-01 23:52", "2025-12-03 23:52",
                                        "2026-02-04 23:52"}));

    // Seeded random rules whose start moved into the next month: the model's
    // occurrences, and the walk back and OccursAt naming the same ones.
    std::mt19937 random(70);
    // The engine gives the same numbers for a seed everywhere, the distribution only within one
    // standard library, so a failing round repeats with the same build.
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int moved = 0;
    int mismatches = 0;
    for (int round = 0; round < 4000 && mismatches < 10; ++round) {
        const bool specificTime = pick(0, 1) == 1;
        const Time start = At(pick(1950, 2060), pick(1, 12), pick(20, 28),
                              specificTime ? pick(0, 23) : 0, specificTime ? pick(0, 59) : 0);
        const AppointmentRepeatRule rule =
            FifthWeekRule(start, specificTime, pick(0, 6), pick(1, 12));
        if (Date(rule.mStart).mMonth == Date(start).mMonth) {
            continue;
        }
        ++moved;
        std::vector<std::string> model;
        for (Time t; model.size() < 12;) {
            t = ModelNextOccurrence(rule, t);
            model.push_back(Text(t));
        }
        // One minute past the twelfth occurrence: both walks treat the end as exclusive, so they
        // take in the twelfth and stop before a thirteenth.
        const Time end = ParseTime(model.back()) + Minutes(1);
        const std::vector<std::string> forward = WalkForward(rule, rule.mStart, end);
        const std::vector<std::string> back = WalkBack(rule, rule.mStart, end);
        bool occurs = true;
        for (const std::string& text : model) {
            occurs = occurs && rule.OccursAt(ParseTime(text), kNine);
        }
        if (forward != model || back != model || !occurs) {
            ++mismatches;
            ADD_FAILURE() << "start " << Text(start) << (specificTime ? "" : " all day")
                          << ", days " << int(rule.mRepeatDaysOfWeek) << ", every "
                          << rule.mRepeatFrequency << " months: model "
                          << testing::PrintToString(model) << ", forward "
                          << testing::PrintToString(forward) << ", back "
                          << testing::PrintToString(back);
        }
    }
    // Rounds whose start stayed in its month are skipped, so this makes sure that enough of the
    // 4000 were really compared.
    EXPECT_GT(moved, 500);
}

// Stored rules as a damaged file or another program may leave them (a start
// off the rule's days or week, an empty or odd day mask, a frequency of 0,
// odd starts of week and weeks of the month, ends and exceptions): the walk
// forward, the walk back and OccursAt name the same occurrences. Seeded, so
// a failure repeats.
TEST(AppointmentRepeatRule, UnnormalisedRulesWalkTheSameOccurrencesBothWays) {
    std::mt19937 random(58);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int mismatches = 0;
    for (int round = 0; round < 3000 && mismatches < 10; ++round) {
        AppointmentRepeatRule rule;
        rule.mSpecificTime = pick(0, 1) == 1;
        rule.mStart = At(2024, 1, 1, rule.mSpecificTime ? pick(0, 23) : 0,
                         rule.mSpecificTime ? pick(0, 59) : 0) +
                      Minutes(pick(0, 800) * 1440);
        rule.mRepeatType = static_cast<AppointmentRepeatType>(pick(1, 5));
        rule.mRepeatFrequency = static_cast<std::uint16_t>(pick(0, 3));
        rule.mRepeatDaysOfWeek = static_cast<std::uint8_t>(pick(0, 255));
        rule.mRepeatStartOfWeek = static_cast<std::uint8_t>(pick(0, 8));
        rule.mRepeatOccurrence = static_cast<std::int8_t>(pick(-3, 6));
        if (pick(0, 2) == 0) {
            // The end can lie up to three days before the start, which covers a series that is
            // over before it begins.
            rule.mRepeatLastTime = rule.mStart.DateOnly() + Minutes(pick(-3, 400) * 1440);
        }
        for (int i = pick(0, 3); i > 0; --i) {
            rule.mExceptions.push_back(rule.mStart.DateOnly() + Minutes(pick(0, 60) * 1440));
        }
        std::sort(rule.mExceptions.begin(), rule.mExceptions.end());
        rule.mExceptions.erase(std::unique(rule.mExceptions.begin(), rule.mExceptions.end()),
                               rule.mExceptions.end());

        std::vector<Time> forward;
        bool ended = false;
        for (Time t = rule.NextOccurrence(Time(), true, kNine);;
             t = rule.NextOccurrence(t, true, kNine)) {
            if (!t.IsSet()) {
                ended = true;
                break;
            }
            // An unset time is tested before the count, so ended means that the series is really
            // over, even after exactly 12 occurrences. Otherwise the loop stops once a thirteenth
            // is known to exist.
            if (forward.size() == 12) {
                break;
            }
            forward.push_back(t);
        }
        std::vector<Time> back;
        // A series that ended is walked back from its end by way of the unset time; a longer one
        // from a minute after the twelfth, so that the strict search takes it in. In that second
        // case forward holds 12 entries, so back() has one to return.
        const Time from = ended ? Time() : forward.back() + Minutes(1);
        // The cap is one more than the 12 collected, so an occurrence found only on the way back
        // shows up as a difference.
        for (Time t = rule.PrevOccurrence(from, kNine); t.IsSet() && back.size() < 13;
             t = rule.PrevOccurrence(t, kNine)) {
            back.insert(back.begin(), t);
        }
        const bool endless = !ended && !rule.mRepeatLastTime.IsSet();
        bool same = back == forward || (endless && forward.empty() && back.empty());
        for (const Time t : forward) {
            same = same && rule.OccursAt(t, kNine);
        }
        // Between two occurrences there is none.
        for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
            const Time mid = forward[i] + Minutes((forward[i + 1] - forward[i]) / 2);
            // An all-day series occurs at any time of its day, so a midpoint that falls on a
            // neighbour's day says nothing and is left out.
            if (mid.DateOnly() != forward[i].DateOnly() &&
                mid.DateOnly() != forward[i + 1].DateOnly()) {
                same = same && !rule.OccursAt(mid, kNine);
            }
        }
        if (!same) {
            ++mismatches;
            std::string walked;
            for (const Time t : forward) {
                walked += " " + Text(t);
            }
            walked += " | back:";
            for (const Time t : back) {
                walked += " " + Text(t);
            }
            ADD_FAILURE() << "round " << round << ": type " << rule.mRepeatType << ", start "
                          << Text(rule.mStart) << (rule.mSpecificTime ? "" : " all day")
                          << ", frequency " << rule.mRepeatFrequency << ", days "
                          << int(rule.mRepeatDaysOfWeek) << ", week start "
                          << int(rule.mRepeatStartOfWeek) << ", occurrence "
                          << int(rule.mRepeatOccurrence) << ", end " << Text(rule.mRepeatLastTime)
                          << "; forward:" << walked;
        }
    }
}
