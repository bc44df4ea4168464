// A series laid out on a zone's clock, held on the planner's own clock and
// back. The comparison of the two series, made where either clock changes
// and once for each stretch between changes, must give the verdict that a
// comparison of every occurrence gives: over a table of zones and rules
// whose verdicts are known (changes of clocks inside and outside the
// compared range, southern and northern summer time, half-hour offsets, the
// date line, zones that changed their rules), and over a seeded sweep of
// rules in such zones, both ways. A series held falls at the zone's
// instants by the C library's clocks.
#include "STL/LocalSeries.h"

#include "Engine/Date.h"
#include "Engine/xCalTimeZone.h"
#include "Support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Minutes kNoDefaultStart{0};

std::string Text(Time time) {
    if (!time.IsSet()) {
        return "none";
    }
    const Date date(time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return text;
}

Time Parse(const char* text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    EXPECT_EQ(std::sscanf(text, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute), 5) << text;
    return Date(year, month, day, hour, minute);
}

xCal::TimeZone ZoneNamed(const std::string& name) {
    if (name == "UTC") {
        return xCal::TimeZone::UTC();
    }
    const std::optional<xCal::TimeZone> zone = xCal::TimeZone::Named(name);
    EXPECT_TRUE(zone) << name;
    return zone.value_or(xCal::TimeZone::UTC());
}

// A timed series as the record keeps it once its setters ran.
AppointmentRepeatRule Series(Time start, AppointmentRepeatType type, int frequency,
                             std::uint8_t days, std::int8_t occurrence, Time lastDay) {
    AppointmentRepeatRule rule;
    rule.mStart = start;
    rule.mSpecificTime = true;
    rule.mRepeatType = type;
    rule.mRepeatFrequency = static_cast<std::uint16_t>(frequency);
    rule.mRepeatDaysOfWeek = days != 0 ? days : static_cast<std::uint8_t>(1 << start.DayOfWeek());
    rule.mRepeatOccurrence = occurrence;
    rule.mRepeatLastTime = lastDay.IsSet() ? lastDay.DateOnly() + Minutes(9 * 60) : Time();
    rule.NormalizeRepeatDetails();
    return rule;
}

// The comparison made occurrence by occurrence over 28 years times the
// series' interval, within which both the weekdays of the calendar's dates
// and the series come round (or the first 2,000 occurrences): the verdict
// to give.
bool EveryOccurrenceFallsTogether(const AppointmentRepeatRule& there,
                                  const AppointmentRepeatRule& here, const xCal::TimeZone& from,
                                  const xCal::TimeZone& to) {
    const Date first(there.mStart);
    const Time horizon = Date(first.mYear + 28 * there.mRepeatFrequency, first.mMonth, 1, 0, 0);
    Time theirs = there.NextOccurrence(Time(), false, kNoDefaultStart);
    Time ours = here.NextOccurrence(Time(), false, kNoDefaultStart);
    for (int checked = 0; theirs.IsSet() && theirs < horizon && checked < 2000; ++checked) {
        // The planner reads a time shown twice as the first of the two.
        if (!ours.IsSet() || std::abs(from.AbsoluteTime(theirs) - to.AbsoluteTime(ours)) >= 60.0) {
            return false;
        }
        theirs = there.NextOccurrence(theirs, false, kNoDefaultStart);
        ours = here.NextOccurrence(ours, false, kNoDefaultStart);
    }
    return !(!theirs.IsSet() && ours.IsSet());
}

// Whether the comparison at the changes gives the verdict of the one made
// occurrence by occurrence, for the series moved from one clock to the
// other; the verdict itself in `held`.
void ExpectSameVerdict(const AppointmentRepeatRule& there, const xCal::TimeZone& from,
                       const xCal::TimeZone& to, bool& held) {
    const std::optional<AppointmentRepeatRule> here = ShiftedSeries(there, from, to);
    held = here && EveryOccurrenceFallsTogether(there, *here, from, to);
    if (here) {
        EXPECT_EQ(SameInstants(there, *here, from, to), held)
            << Text(there.mStart) << " type " << there.mRepeatType << " every "
            << there.mRepeatFrequency << " days " << int(there.mRepeatDaysOfWeek) << " week "
            << int(there.mRepeatOccurrence) << " until " << Text(there.mRepeatLastTime);
    }
}

// The wall-clock times the C library's clock of the zone shows at the
// instants at which it shows the given ones.
std::vector<std::string> ReadOn(const char* zone, const char* other,
                                const std::vector<Time>& wallClock) {
    std::vector<std::time_t> instants;
    {
        const ScopedTimeZone clock(zone);
        for (const Time time : wallClock) {
            const Date date(time);
            std::tm fields{};
            fields.tm_year = date.mYear - 1900;
            fields.tm_mon = date.mMonth - 1;
            fields.tm_mday = date.mDay;
            fields.tm_hour = date.mHour;
            fields.tm_min = date.mMinute;
            fields.tm_isdst = -1;
            instants.push_back(std::mktime(&fields));
        }
    }
    const ScopedTimeZone clock(other);
    std::vector<std::string> texts;
    for (const std::time_t instant : instants) {
        std::tm fields{};
        localtime_r(&instant, &fields);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min);
        texts.push_back(text);
    }
    return texts;
}

struct Row {
    const char* name;
    const char* zone;
    const char* local;
    const char* start; // on the zone's clock
    AppointmentRepeatType type;
    int frequency;
    std::uint8_t days;   // 0: the start's weekday
    const char* lastDay; // "" for none
    const char* held;    // the start on the local clock; "" when refused
};

const Row kRows[] = {
    {"northern, changing together", "Europe/London", "Europe/Berlin", "2025-03-01 09:00",
     kRepeatDaily, 1, 0, "", "2025-03-01 10:00"},
    {"northern, changing weeks apart", "America/New_York", "Europe/Berlin", "2025-01-06 10:00",
     kRepeatDaily, 1, 0, "", ""},
    {"changes outside the series", "America/New_York", "Europe/Berlin", "2025-04-01 10:00",
     kRepeatDaily, 1, 0, "2025-10-20", "2025-04-01 16:00"},
    {"a change a day before its end", "America/New_York", "Europe/Berlin", "2025-04-01 10:00",
     kRepeatDaily, 1, 0, "2025-10-27", ""},
    {"changes between its days, three years", "America/New_York", "Europe/Berlin",
     "2025-01-05 10:00", kRepeatMonthlyByDate, 1, 0, "2027-10-31", "2025-01-05 16:00"},
    {"a change on its day in the third year", "America/New_York", "Europe/Berlin",
     "2025-01-05 10:00", kRepeatMonthlyByDate, 1, 0, "", ""},
    {"southern, changing together", "Australia/Sydney", "Australia/Melbourne", "2025-02-03 09:00",
     kRepeatWeekly, 1, 0, "", "2025-02-03 09:00"},
    {"southern against northern", "Australia/Sydney", "Europe/Berlin", "2025-02-03 09:00",
     kRepeatWeekly, 2, 0b0100010, "", ""},
    {"half hours, changing 30 minutes apart", "Australia/Adelaide", "Australia/Sydney",
     "2025-01-01 01:45", kRepeatDaily, 1, 0, "", "2025-01-01 02:15"},
    {"half-hour summer time", "Australia/Lord_Howe", "Australia/Sydney", "2025-01-01 09:00",
     kRepeatDaily, 1, 0, "", ""},
    {"quarter hours, no changes", "Asia/Kathmandu", "Asia/Kolkata", "2025-01-01 09:00",
     kRepeatWeekly, 1, 0b1111100, "", "2025-01-01 08:45"},
    {"the date line, a day earlier", "Pacific/Kiritimati", "Pacific/Honolulu", "2025-01-06 08:00",
     kRepeatWeekly, 1, 0, "", "2025-01-05 08:00"},
    {"the date line, the 31st becoming the 30th", "Pacific/Kiritimati", "Pacific/Honolulu",
     "2025-01-31 01:00", kRepeatMonthlyByDate, 1, 0, "", ""},
    {"the date line moved in 2011", "Pacific/Apia", "UTC", "2011-11-03 10:00", kRepeatWeekly, 1, 0,
     "2012-01-31", ""},
    {"a zone that left summer time, while the clocks agree", "America/Mexico_City",
     "America/Chicago", "2022-11-10 10:00", kRepeatWeekly, 1, 0, "2023-03-01", "2022-11-10 10:00"},
    {"a zone that left summer time, across its change", "America/Mexico_City", "America/Chicago",
     "2022-09-01 10:00", kRepeatWeekly, 1, 0, "2023-03-01", ""},
    {"a new offset after the 2,000th occurrence", "Asia/Almaty", "Asia/Bishkek", "2018-08-01 09:00",
     kRepeatDaily, 1, 0, "", "2018-08-01 09:00"},
    {"a new offset before the 2,000th occurrence", "Asia/Almaty", "Asia/Bishkek",
     "2018-10-01 09:00", kRepeatDaily, 1, 0, "", ""},
    {"from UTC to a zone without changes", "UTC", "Africa/Abidjan", "2025-03-01 12:00",
     kRepeatDaily, 3, 0, "", "2025-03-01 12:00"},
    // Sydney's clocks go back on the first Sunday of April: on the 1st in
    // 2029, a year a series of every fifth year from 2027 meets only in
    // 2057 (17:00 there is 09:00 here, not 08:00).
    {"every fifth year, meeting a change in its seventh occurrence", "Australia/Sydney",
     "Europe/Berlin", "2027-04-01 17:00", kRepeatYearly, 5, 0, "", ""},
    // Times the local clock skips or shows twice. London's 01:30 is Berlin's
    // 02:30 on both clocks' changes: skipped on both (the instant before the
    // change), shown twice on both (the first of the two).
    {"in the hour both clocks skip and repeat", "Europe/London", "Europe/Berlin",
     "2025-03-01 01:30", kRepeatDaily, 1, 0, "2025-11-30", "2025-03-01 02:30"},
    // UTC's 01:30 on 26 October is Berlin's second 02:30, which the planner's
    // 02:30 is not: no series; from the next day on, one.
    {"on the second of two local times", "UTC", "Europe/Berlin", "2025-10-26 01:30", kRepeatDaily,
     1, 0, "2025-11-10", ""},
    {"after the second of two local times", "UTC", "Europe/Berlin", "2025-10-27 01:30",
     kRepeatDaily, 1, 0, "2025-11-10", "2025-10-27 02:30"},
    {"on Nuuk's second 23:30", "UTC", "America/Nuuk", "2025-10-26 01:30", kRepeatDaily, 1, 0,
     "2025-11-10", ""},
};

} // namespace

TEST(LocalSeries, TableOfZonesAndRules) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.zone + " in " + row.local);
        const ScopedTimeZone local(row.local);
        const xCal::TimeZone zone = ZoneNamed(row.zone);
        const AppointmentRepeatRule there =
            Series(Parse(row.start), row.type, row.frequency, row.days, 0,
                   *row.lastDay ? Parse((std::string(row.lastDay) + " 00:00").c_str()) : Time());
        bool held = false;
        ExpectSameVerdict(there, zone, xCal::TimeZone(), held);
        const std::optional<AppointmentRepeatRule> series = LocalSeries(there, zone);
        EXPECT_EQ(series.has_value(), held);
        EXPECT_EQ(series ? Text(series->mStart) : std::string(), row.held);
        if (!series) {
            continue;
        }
        // Back on the zone's clock, the series the zone gave.
        const std::optional<AppointmentRepeatRule> back = ZoneSeries(*series, zone);
        ASSERT_TRUE(back);
        EXPECT_EQ(Text(back->mStart), Text(there.mStart));
        EXPECT_EQ(back->mRepeatDaysOfWeek, there.mRepeatDaysOfWeek);
        // Its end the day of its last occurrence.
        EXPECT_EQ(Text(back->mRepeatLastTime.DateOnly()),
                  Text(there.PrevOccurrence(Time(), kNoDefaultStart).DateOnly()));
        // Each compared occurrence at the zone's instant, by the C library;
        // a local time the local clock skips stands for the instant after.
        std::vector<Time> theirs, ours;
        const Date first(there.mStart);
        const Time horizon = Date(first.mYear + 28, first.mMonth, 1, 0, 0);
        for (Time t = there.NextOccurrence(Time(), false, kNoDefaultStart),
                  o = series->NextOccurrence(Time(), false, kNoDefaultStart);
             t.IsSet() && t < horizon && theirs.size() < 2000;
             t = there.NextOccurrence(t, false, kNoDefaultStart),
                  o = series->NextOccurrence(o, false, kNoDefaultStart)) {
            theirs.push_back(t);
            ours.push_back(o);
        }
        const std::vector<std::string> expected = ReadOn(row.zone, row.local, theirs);
        const std::vector<std::string> shown = ReadOn(row.local, row.local, ours);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (shown[i] == Text(ours[i])) {
                ASSERT_EQ(Text(ours[i]), expected[i]) << "occurrence " << i;
            }
        }
    }
}

// Rules of every kind in zones of every kind of change, from starts near the
// seasons' changes and near midnight, with and without ends, moved both
// ways between a zone and the planner's clock.
TEST(LocalSeries, SweepOfRulesGivesTheVerdictOfEveryOccurrence) {
    const char* const zones[] = {
        "Europe/Berlin",      "Europe/London",      "America/New_York",    "America/Santiago",
        "Australia/Sydney",   "Australia/Adelaide", "Australia/Lord_Howe", "Asia/Kolkata",
        "Asia/Kathmandu",     "America/St_Johns",   "Pacific/Chatham",     "Pacific/Apia",
        "Pacific/Kiritimati", "Pacific/Honolulu",   "America/Mexico_City", "Asia/Almaty",
        "Africa/Cairo",       "America/Nuuk",       "Asia/Tehran",         "UTC",
    };
    const char* const locals[] = {"Europe/Berlin", "Australia/Sydney", "America/New_York",
                                  "Asia/Kolkata", "Pacific/Auckland"};
    const AppointmentRepeatType types[] = {kRepeatDaily, kRepeatWeekly, kRepeatMonthlyByWeek,
                                           kRepeatMonthlyByDate, kRepeatYearly};
    const int changeMonths[] = {3, 4, 9, 10, 11};
    std::mt19937 random(20250707);
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    int held = 0, refused = 0;
    for (const char* localName : locals) {
        const ScopedTimeZone local(localName);
        for (int i = 0; i < 200; ++i) {
            const xCal::TimeZone zone = ZoneNamed(zones[pick(std::size(zones))]);
            // Months of the changes (March, April, September to November)
            // or any; hours near midnight and the changes, or any.
            const int month = pick(2) ? changeMonths[pick(5)] : 1 + pick(12);
            const int hour = pick(2) ? pick(4) : pick(24);
            const Time start = Date(1995 + pick(40), month, 1 + pick(31 - 3), hour, 15 * pick(4));
            const AppointmentRepeatType type = types[pick(std::size(types))];
            const int frequency = 1 + pick(type == kRepeatDaily ? 3 : 2);
            const auto days = static_cast<std::uint8_t>(1 + pick(127));
            const auto occurrence = static_cast<std::int8_t>(pick(6) - 1);
            const Time lastDay = pick(2) ? Time() : start + Minutes(1440 * (1 + pick(4000)));
            const AppointmentRepeatRule series =
                Series(start, type, frequency, days, occurrence, lastDay);
            bool isHeld = false;
            ExpectSameVerdict(series, zone, xCal::TimeZone(), isHeld);
            (isHeld ? held : refused)++;
            ExpectSameVerdict(series, xCal::TimeZone(), zone, isHeld);
            (isHeld ? held : refused)++;
        }
    }
    // Both verdicts are met often.
    EXPECT_GT(held, 60);
    EXPECT_GT(refused, 60);
}
