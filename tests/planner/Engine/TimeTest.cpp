// Time, Date and Hours: calendar arithmetic, its ends and opening hours.
#include "Engine/Time.h"
#include "Engine/Date.h"
#include "Engine/Hours.h"
#include "Support/LibcLocalTime.h"
#include "Support/ScopedTimeZone.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTimeZone.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLWriter.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {
// Builds a Time from calendar fields; the Date is converted to Time implicitly on return.
Time At(int y, int mo, int d, int h = 0, int mi = 0) {
    return Date(y, mo, d, h, mi);
}

// Compares whole dates but prints the single fields, so a failure shows the date that was
// computed.
void ExpectDate(const Date& date, int y, int mo, int d, int h, int mi) {
    EXPECT_EQ(date, Date(y, mo, d, h, mi)) << date.mYear << "-" << date.mMonth << "-" << date.mDay
                                           << " " << date.mHour << ":" << date.mMinute;
}
} // namespace

TEST(Time, EpochsAndEnds) {
    EXPECT_EQ(At(1904, 1, 1), kLongDateTimeBase);
    EXPECT_EQ(At(2001, 1, 1), kCFDateTimeBase);
    // Time counts minutes from 1601-01-01 00:00. From there to 1904 it is 110667 days, times 1440;
    // to 2001 it is 400 years or 146097 days, times 1440.
    EXPECT_EQ(kLongDateTimeBase.GetValue(), 159360480);
    EXPECT_EQ(kCFDateTimeBase.GetValue(), 210379680);
    ExpectDate(Date(Time(0)), 1601, 1, 1, 0, 0);
    // The largest 32-bit value, 2147483647 minutes, is 1491308 whole days and 127 minutes, hence
    // the odd 02:07.
    ExpectDate(Date(Time::DistantFuture()), 5684, 1, 24, 2, 7);
    // Days of the week count from Sunday as 0. 1601-01-01 was a Monday, so minute 0 of the
    // calendar is already minute 1440 of its week.
    EXPECT_EQ(Time(0).DayOfWeek(), 1);
    EXPECT_EQ(Time(-1).DayOfWeek(), 0);
    EXPECT_EQ(Time(0).MinutesIntoWeek(), 1440);
    // Before 1601 the division must round down. Minute -1 is 23:59 of the day that starts at
    // -1440; rounding towards zero would put it on the following day.
    EXPECT_EQ(Time(-1).DateOnly(), Time(-1440));
    EXPECT_EQ(Time(-1).Hour(), 23);
    EXPECT_EQ(Time(-1).Minute(), 59);
    EXPECT_EQ(Time(1000).AsLongDateTime(), (1000LL - 159360480) * 60);
    // The argument's type selects the meaning: a 64-bit value is seconds from 1904, a plain int is
    // minutes from 1601. Here 0 + 59 seconds round down to the 1904 origin, and -61LL in the next
    // line rounds down to two minutes before it.
    EXPECT_EQ(Time(kLongDateTimeBase.AsLongDateTime() + 59), kLongDateTimeBase);
    EXPECT_EQ(Time(-61LL), Time(159360480 - 2));
}

TEST(Time, EveryDayOfFourCenturiesRoundTrips) {
    // 1600-01-01 to 2401-01-01 covers every leap rule on both sides of 1601.
    Time day = At(1600, 1, 1, 13, 7);
    // The end is exclusive. The days start at 13:07 so that the round trip has to preserve a time
    // of day as well as a date.
    const Time end = At(2401, 1, 1);
    // Counted up independently of the dates, so an error in DayOfWeek cannot hide behind the same
    // error in the expectation.
    int expectedDayOfWeek = 6; // 1600-01-01 was a Saturday
    for (; day < end; day += Minutes(1440)) {
        const Date date(day);
        // ASSERT stops at the first wrong day; with nearly 300000 days in the loop, EXPECT could
        // bury the cause under repeated failures.
        ASSERT_EQ(Time(date), day) << date.mYear << "-" << date.mMonth << "-" << date.mDay;
        ASSERT_EQ(day.DayOfWeek(), expectedDayOfWeek);
        expectedDayOfWeek = (expectedDayOfWeek + 1) % 7;
    }
    EXPECT_EQ(At(2010, 3, 5).DayOfWeek(), 5); // a Friday
}

TEST(Time, AdditionStaysInRange) {
    // Sums and differences stop at the ends of the 32-bit range instead of wrapping around. The
    // third case would be 4294967295 minutes and is held at INT32_MAX.
    EXPECT_EQ(Time::DistantFuture() + Minutes(1440), Time::DistantFuture());
    EXPECT_EQ(Time(INT32_MIN) - Minutes(10), Time(INT32_MIN));
    EXPECT_EQ(Time::DistantFuture() - Time(INT32_MIN), Minutes(INT32_MAX));
    EXPECT_EQ(Time(100) + Minutes(-50), Time(50));
    EXPECT_EQ(3 * Minutes(20), Minutes(60));
    EXPECT_EQ(Minutes(-5).abs(), Minutes(5));
}

TEST(Date, MonthArithmetic) {
    struct Row {
        const char* name;
        Date start;
        // A plain function pointer suffices because the lambdas in the rows capture nothing.
        void (*step)(Date&);
        Date expected;
    };
    // A day that the target month lacks becomes its last day, so 31 January 2011 leads to 28
    // February and 29 February 2012 plus one year to 28 February 2013. Months carry into the year
    // in both directions: March 2011 less 15 months is December 2009. Steps by months or years
    // keep the time of day, as the 08:15 row shows, while the steps to the first of a month set it
    // to 00:00.
    const Row rows[] = {
        {"31 Jan + 1 month", Date(2011, 1, 31, 8, 15), [](Date& d) { d.AdvanceMonths(1); },
         Date(2011, 2, 28, 8, 15)},
        {"Nov + 14 months", Date(2011, 11, 30, 0, 0), [](Date& d) { d.AdvanceMonths(14); },
         Date(2013, 1, 30, 0, 0)},
        {"Dec + 0 months", Date(2011, 12, 5, 0, 0), [](Date& d) { d.AdvanceMonths(0); },
         Date(2011, 12, 5, 0, 0)},
        {"29 Feb + 1 year", Date(2012, 2, 29, 0, 0), [](Date& d) { d.AdvanceYears(1); },
         Date(2013, 2, 28, 0, 0)},
        {"29 Feb + 4 years", Date(2012, 2, 29, 0, 0), [](Date& d) { d.AdvanceYears(4); },
         Date(2016, 2, 29, 0, 0)},
        {"31 Mar - 1 month", Date(2011, 3, 31, 0, 0), [](Date& d) { d.BackUpMonths(1); },
         Date(2011, 2, 28, 0, 0)},
        {"Jan - 1 month", Date(2011, 1, 17, 0, 0), [](Date& d) { d.BackUpMonths(1); },
         Date(2010, 12, 17, 0, 0)},
        {"Mar - 15 months", Date(2011, 3, 10, 0, 0), [](Date& d) { d.BackUpMonths(15); },
         Date(2009, 12, 10, 0, 0)},
        {"Dec - 12 months", Date(2011, 12, 10, 0, 0), [](Date& d) { d.BackUpMonths(12); },
         Date(2010, 12, 10, 0, 0)},
        {"first of next month in December", Date(2010, 12, 15, 14, 30),
         [](Date& d) { d.AdvanceToFirstOfNextMonth(); }, Date(2011, 1, 1, 0, 0)},
        {"first of previous month in January", Date(2010, 1, 15, 14, 30),
         [](Date& d) { d.BackUpToFirstOfPreviousMonth(); }, Date(2009, 12, 1, 0, 0)},
        {"first of this month", Date(2010, 7, 15, 14, 30),
         [](Date& d) { d.BackUpToFirstOfThisMonth(); }, Date(2010, 7, 1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The step changes its date in place, so it works on a copy of the constant row.
        Date date = row.start;
        row.step(date);
        ExpectDate(date, row.expected.mYear, row.expected.mMonth, row.expected.mDay,
                   row.expected.mHour, row.expected.mMinute);
    }
    // 2000 is divisible by 400 and has a leap day; 1900 is divisible by 100 only and has none.
    EXPECT_EQ(Date::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(Date::DaysInMonth(1900, 2), 28);
}

TEST(Hours, GridOperations) {
    Hours hours;
    // A default-constructed Hours is open all week, so tests that want closed hours have to say so
    // first.
    EXPECT_TRUE(hours.AlwaysOpen());
    hours.SetAlwaysClosed();
    // SetRange takes the first and last day, both included, and minutes of the day. Slots last 30
    // minutes: 540 is slot 18 and 1020 is slot 34, which is the first closed one again.
    hours.SetRange(1, 5, 540, 1020, true);
    for (int day = 0; day < 7; ++day) {
        for (int slot = 0; slot < 48; ++slot) {
            EXPECT_EQ(hours.IsOpenAt(day, slot), day >= 1 && day <= 5 && slot >= 18 && slot < 34);
        }
    }
    Hours same = hours;
    // Both 555 and 540 lie in slot 18, and the end is exclusive, so no slot is left to change.
    same.SetRange(1, 5, 555, 540, false); // one slot: nothing changes
    EXPECT_EQ(same, hours);
    EXPECT_TRUE(hours.OpensAndClosesAt(3, 18, 34));
    EXPECT_FALSE(hours.OpensAndClosesAt(3, 19, 34));
    // From the open slot 20 the search runs to 34, the slot at which the office closes.
    EXPECT_EQ(hours.NextClosedSlot(2, 20), 34);
    EXPECT_TRUE(hours.DaysHaveSameHours(1, 5));
    EXPECT_FALSE(hours.DaysHaveSameHours(0, 1));
    // Starting from -1 makes sure that the values checked below were written by FirstOpenSlot. It
    // passes over the closed Sunday, day 0, and finds Monday's slot 18.
    int day = -1, slot = -1;
    ASSERT_TRUE(hours.FirstOpenSlot(day, slot));
    EXPECT_EQ(day, 1);
    EXPECT_EQ(slot, 18);

    Hours open;
    // 1440 is the exclusive end of the day, so the range covers all 48 slots.
    open.SetRange(6, 6, 0, 1440, false);
    // SetSlots differs from SetRange in its end: the last slot is included, so 47 is what closes
    // the day completely.
    open.SetSlots(0, 0, 0, 47, false);
    EXPECT_TRUE(open.AlwaysClosedOnDay(0));
    EXPECT_TRUE(open.AlwaysClosedOnDay(6));
    EXPECT_TRUE(open.AlwaysOpenOnDay(3));
    // 48, one past the last slot, means that the day has no closed slot from there on.
    EXPECT_EQ(open.NextClosedSlot(3, 10), 48);

    // At one bit per half hour a week needs 336 bits or 42 bytes, with 41 as the last index. The
    // 50 bytes are therefore more than enough, while of the three-byte input the positions not
    // supplied read as 0.
    unsigned char stored[50];
    for (int i = 0; i < 50; ++i) {
        stored[i] = static_cast<unsigned char>(i);
    }
    Hours fromBytes(stored, sizeof stored);
    EXPECT_EQ(fromBytes.GetBytes()[41], 41);
    Hours fromFew(stored, 3);
    EXPECT_EQ(fromFew.GetBytes()[2], 2);
    EXPECT_EQ(fromFew.GetBytes()[3], 0);
}

TEST(Hours, IsOpenBetween) {
    // Hours built from no bytes are closed all week, the opposite of the default constructor.
    Hours mondayMorning(nullptr, 0);
    mondayMorning.SetRange(1, 1, 540, 570, true); // Monday 09:00-09:30
    const Time monday = At(2010, 3, 1);           // a Monday
    // The minutes in the rows are counted from this day, so a wrong weekday would make them
    // meaningless.
    ASSERT_EQ(monday.DayOfWeek(), 1);
    struct Row {
        const char* name;
        Time start, end;
        bool open;
    };
    // The end is exclusive: 530 to 540 only touches the slot that starts at 540, while 541 reaches
    // into it. Equal times ask about that one moment. An end before the start is taken as the same
    // time a week on, so Tuesday back to Monday 09:15 passes through the open slot, but Monday
    // 10:00 back to 08:00 runs round the week and stops before it.
    const Row rows[] = {
        {"ends where the slot begins", monday + Minutes(530), monday + Minutes(540), false},
        {"reaches into the slot", monday + Minutes(530), monday + Minutes(541), true},
        {"starts inside", monday + Minutes(560), monday + Minutes(600), true},
        {"same start and end, open", monday + Minutes(545), monday + Minutes(545), true},
        {"same start and end, closed", monday + Minutes(600), monday + Minutes(600), false},
        {"a whole week", monday + Minutes(600), monday + Minutes(600 + 10080), true},
        {"Tuesday to Sunday", monday + Minutes(1440), monday + Minutes(6 * 1440), false},
        {"Saturday across the week's end to Monday 09:10", monday - Minutes(2 * 1440),
         monday + Minutes(550), true},
        {"reversed: Monday 10:00 back to Monday 08:00 wraps the week", monday + Minutes(600),
         monday + Minutes(480), false},
        {"reversed: Tuesday back to Monday 09:15", monday + Minutes(1440), monday + Minutes(555),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mondayMorning.IsOpenBetween(row.start, row.end), row.open);
    }
}

TEST(Hours, NextChange) {
    Hours office(nullptr, 0);
    office.SetRange(1, 5, 480, 1080, true); // Monday to Friday 08:00-18:00
    // A copy, so the break does not appear in the office hours used by the other rows.
    Hours lunch = office;
    lunch.SetRange(1, 5, 720, 750, false); // and closed 12:00-12:30
    Hours saturdayNight(nullptr, 0);
    // Saturday is the last day of the grid, so these hours end exactly where the week starts over.
    saturdayNight.SetRange(6, 6, 1410, 1440, true); // the week's last half hour
    const Time monday = At(2010, 3, 1);
    ASSERT_EQ(monday.DayOfWeek(), 1);
    struct Row {
        const char* name;
        Hours hours;
        Time after;
        Time change;
    };
    // The result is later than the given time even when a change happens at that very minute:
    // asked at 08:00, the office answers 18:00. Friday 18:10 has to search across the weekend to
    // Monday, 7 * 1440 + 480. Saturday 23:40 finds its closing at 6 * 1440, Sunday 00:00, in the
    // next week's first slot. Hours that do not change give the unset Time.
    const Row rows[] = {
        {"open: the closing time", office, monday + Minutes(570), monday + Minutes(1080)},
        {"at the opening time itself: the closing", office, monday + Minutes(480),
         monday + Minutes(1080)},
        {"a minute before opening", office, monday + Minutes(479), monday + Minutes(480)},
        {"Friday evening: Monday morning", office, monday + Minutes(4 * 1440 + 1090),
         monday + Minutes(7 * 1440 + 480)},
        {"a break inside the day", lunch, monday + Minutes(600), monday + Minutes(720)},
        {"Friday to the week's last half hour", saturdayNight, monday + Minutes(4 * 1440),
         monday + Minutes(5 * 1440 + 1410)},
        {"open at the week's end: it closes when the next begins", saturdayNight,
         monday + Minutes(5 * 1440 + 1420), monday + Minutes(6 * 1440)},
        {"always open", Hours(), monday, Time()},
        {"always closed", Hours(nullptr, 0), monday, Time()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.hours.NextChange(row.after), row.change);
    }
}

TEST(Time, CoreFoundationConversions) {
    ScopedTimeZone berlin("Europe/Berlin");
    // 2010-07-01 12:00 GMT is 14:00 in Berlin (summer time).
    const double summerNoonGMT = (Time(Date(2010, 7, 1, 12, 0)) - kCFDateTimeBase) * 60.0;
    // The additional 59 seconds must disappear, as Time keeps whole minutes and rounds down.
    CFDateRef date = CFDateCreate(nullptr, summerNoonGMT + 59);
    EXPECT_EQ(Time(date), Time(Date(2010, 7, 1, 14, 0)));
    EXPECT_EQ(Time::FromGMTDateOnly(date), Time(Date(2010, 7, 1, 0, 0)));
    CFRelease(date);
    // Going back subtracts Berlin's two summer hours and gives exact noon, without the 59 seconds
    // dropped before. In January the difference is one hour.
    EXPECT_EQ(Time(Date(2010, 7, 1, 14, 0)).AsAbsoluteTime(), summerNoonGMT);
    EXPECT_EQ(Time(Date(2010, 1, 1, 13, 0)).AsAbsoluteTime(),
              (Time(Date(2010, 1, 1, 12, 0)) - kCFDateTimeBase) * 60.0);
    // The far end does not wrap around at 32 bits.
    EXPECT_NEAR(Time::DistantFuture().AsAbsoluteTime(), 116226238020.0, 2 * 3600.0);
    const Time now = Time::Now();
    // A clock read with the wrong epoch would land far away from the present, and this coarse
    // bound catches one that lands too early.
    EXPECT_GT(now, Time(Date(2020, 1, 1, 0, 0)));
    CFDateRef back = CFDateCreate(nullptr, now.AsAbsoluteTime());
    EXPECT_EQ(Time(back), now);
    CFRelease(back);
}

// The planner's clock in a zone set through TZ is the C library's: now, and
// instants of this year and the calendar's last ones, either way. The zones
// changed in recent years or lie far from Greenwich.
TEST(Time, TheClockIsTheCLibrarys) {
    for (const char* zone : {"Asia/Almaty", "America/Ciudad_Juarez", "America/Mexico_City",
                             "Asia/Kathmandu", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone clock(zone);
        // The C library's clock is read on both sides of Time::Now, so one of the two readings has
        // the right minute even if it changes in between.
        const std::time_t before = std::time(nullptr);
        const Time now = Time::Now();
        const std::time_t after = std::time(nullptr);
        // The minute may turn between the readings.
        EXPECT_TRUE(now == LibcLocalTime(before) || now == LibcLocalTime(after))
            << Date(now).mHour << ":" << Date(now).mMinute;
        // Both instants are whole minutes, so converting to Time and back loses nothing and the
        // comparison below can be exact.
        for (const std::time_t at : {std::time_t{1751882400}, std::time_t{95616936000}}) {
            // Core Foundation counts from 2001 and time_t from 1970; the constant is the distance
            // between the two in seconds.
            const double absolute = static_cast<double>(at) - kCFAbsoluteTimeIntervalSince1970;
            CFDateRef date = CFDateCreate(nullptr, absolute);
            EXPECT_EQ(Time(date), LibcLocalTime(at));
            CFRelease(date);
            EXPECT_EQ(LibcLocalTime(at).AsAbsoluteTime(), absolute);
        }
    }
}

// Wall-clock times next to a change of the clocks, on the system zone's
// clock and on a zone's given by name: a time that exists once is its one
// instant, a skipped one counts with the offset before the change, a
// repeated one is the first of the two; back on the clock, each is what the
// C library's clock shows at that instant.
TEST(Time, TimesNextToAChangeOfTheClocks) {
    struct Row {
        const char* zone;
        Time wall;
        // The offset from GMT the time counts with, in minutes.
        int offset;
    };
    // A skipped time such as Berlin's 02:30 on 30 March counts with 60 minutes, which is 01:30
    // GMT, and the clock shows 03:30 then. The repeated 02:30 on 26 October counts with 120, so it
    // is 00:30 GMT, the first of the two.
    const Row rows[] = {
        // Before and after the hour Berlin skips, and in it.
        {"Europe/Berlin", At(2027, 3, 28, 1, 30), 60},
        {"Europe/Berlin", At(2027, 3, 28, 3, 0), 120},
        {"Europe/Berlin", At(2025, 3, 30, 2, 30), 60},
        // The hour it shows twice: the first is summer time.
        {"Europe/Berlin", At(2025, 10, 26, 0, 30), 120},
        {"Europe/Berlin", At(2025, 10, 26, 2, 30), 120},
        {"Europe/Berlin", At(2025, 10, 26, 4, 30), 60},
        // West of Greenwich the hours after a change are off the other way.
        {"America/New_York", At(2025, 3, 9, 1, 30), -300},
        {"America/New_York", At(2025, 3, 9, 2, 30), -300},
        {"America/New_York", At(2025, 3, 9, 4, 0), -240},
        {"America/New_York", At(2025, 11, 2, 1, 30), -240},
        {"America/New_York", At(2025, 11, 2, 2, 30), -300},
        // Southern spring and autumn, half an hour of summer time.
        {"Australia/Lord_Howe", At(2025, 10, 5, 2, 15), 630},
        {"Australia/Lord_Howe", At(2025, 4, 6, 1, 45), 660},
    };
    for (const Row& row : rows) {
        const Date wall(row.wall);
        SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(wall.mMonth) + "-" +
                     std::to_string(wall.mDay) + " " + std::to_string(wall.mHour) + ":" +
                     std::to_string(wall.mMinute));
        // The expected instant comes from the row's offset alone, without asking the zone:
        // wall-clock minutes since 2001 less the offset, in seconds.
        const double instant = ((row.wall - kCFDateTimeBase).GetValue() - row.offset) * 60.0;
        const auto at = static_cast<std::time_t>(instant + kCFAbsoluteTimeIntervalSince1970);
        // Declared outside the block because the check with a named zone below compares with the
        // same reading.
        Time shown;
        {
            // The block ends this zone's scope before Tokyo is set, so the two settings do not
            // overlap.
            ScopedTimeZone clock(row.zone);
            EXPECT_EQ(row.wall.AsAbsoluteTime(), instant);
            // For a skipped time this differs from row.wall, so the way back is compared with the
            // C library's reading and not with the row.
            shown = LibcLocalTime(at);
            EXPECT_EQ(Time::AtAbsoluteTime(instant), shown);
        }
        // The same on the zone's clock, with the system elsewhere.
        ScopedTimeZone elsewhere("Asia/Tokyo");
        CFStringRef name = CFStringCreateWithCString(nullptr, row.zone, kCFStringEncodingUTF8);
        CFTimeZoneRef zone = CFTimeZoneCreateWithName(nullptr, name, false);
        // With Tokyo as the system zone, code that ignored the zone argument would be off by hours
        // and fail here.
        EXPECT_EQ(row.wall.AsAbsoluteTime(zone), instant);
        EXPECT_EQ(Time::AtAbsoluteTime(instant, zone), shown);
        CFRelease(zone);
        CFRelease(name);
    }
}

TEST(Date, XMLForm) {
    VantXML::StringOutputStream out;
    {
        // The writer lives in its own block and is gone before the text is read.
        VantXML::XMLWriter writer(out, VantXML::TextEncoding::UTF8());
        writer.StartElement("event");
        writer.WriteAttribute("start", Date(2010, 3, 5, 7, 9));
        // A year below 1000 is written with four digits, so 987 becomes 0987. Seconds are written
        // as 00, since a Date has only minutes.
        writer << Date(987, 12, 31, 23, 59);
        writer.EndElement();
        writer.EndDocument();
    }
    // Only the date's own text is looked for, so other details of the XML may change without
    // breaking the test.
    EXPECT_NE(out.GetText().find("start=\"2010-03-05T07:09:00\""), std::string::npos)
        << out.GetText();
    EXPECT_NE(out.GetText().find(">0987-12-31T23:59:00<"), std::string::npos) << out.GetText();
}
