// Calendar dates: the never-date, wall-clock construction in zones,
// comparison by instant and the description.
#include "Platform/CalendarDate.h"
#include "Platform/CFDate.h"
#include "Platform/TimeZone.h"
#include "Support/ScopedTimeZone.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using Vantrell::CalendarDate;
using Vantrell::TimeZone;

namespace {
// The created zone reference goes straight to the adopting constructor, so nothing is released
// here. The temporary name string lives until the whole expression ends, long enough for the call.
TimeZone Zone(const char* name) {
    return TimeZone(CFTimeZoneCreateWithName(nullptr, String::UTF8(name).Get(), true));
}
} // namespace

TEST(CalendarDate, NeverIsTheDefaultDateOnly) {
    // With a known zone in force, the check below can tell that a default date takes its zone from
    // the current default.
    ScopedTimeZone zone("Asia/Tokyo");
    const CalendarDate never;
    EXPECT_TRUE(never.IsNever());
    EXPECT_EQ(String::Retain(CFTimeZoneGetName(never.GetTimeZone())), String::UTF8("Asia/Tokyo"));
    // A default CFDate carries the same special time, so a calendar date made from it is never as
    // well.
    EXPECT_TRUE(CalendarDate(Vantrell::CFDate(), nullptr).IsNever());
    // The time alone decides this; giving a zone does not turn the value into a real date.
    EXPECT_TRUE(CalendarDate(Vantrell::kNeverAbsoluteTime, Zone("Europe/Berlin")).IsNever());
    // The reference date itself is a real date.
    EXPECT_FALSE(CalendarDate(0.0, nullptr).IsNever());
    // This wall-clock time is absolute time 0. The special value, about 2.2e-308, lies extremely
    // close to it but is not equal, so the check must be an exact comparison without tolerance.
    EXPECT_FALSE(CalendarDate(2001, 1, 1, 0, 0, 0, TimeZone::GMT()).IsNever());
    EXPECT_FALSE(CalendarDate::Now().IsNever());
    EXPECT_NEAR(CalendarDate::Now().GetAbsoluteTime(), CFAbsoluteTimeGetCurrent(), 2.0);
}

TEST(CalendarDate, WallClockTimesInZones) {
    const double day = 86400.0;
    struct Row {
        int year;
        unsigned month, day, hour, minute, second;
        const char* zone;
        double expected;
    };
    // Expected values count seconds from 2001-01-01 00:00:00 GMT. Berlin's midnight comes an hour
    // earlier, hence -3600. July 1 is 181 days on (31+28+31+30+31+30), and with summer time at +2
    // hours 12:30:15 in Berlin is 10:30:15 GMT. Fields outside their usual range carry over into
    // the next larger one.
    const Row rows[] = {
        {2001, 1, 1, 0, 0, 0, "GMT", 0},
        {2001, 1, 1, 0, 0, 0, "Europe/Berlin", -3600},
        {2001, 7, 1, 12, 30, 15, "Europe/Berlin", 181 * day + 10.5 * 3600 + 15},
        {2000, 13, 1, 0, 0, 0, "GMT", 0},            // month 13: January of the next year
        {2001, 0, 1, 0, 0, 0, "GMT", -31 * day},     // month 0: December of the year before
        {2000, 12, 31, 24, 0, 0, "GMT", 0},          // hour 24: the next day
        {2001, 1, 1, 0, 0, 4000000000u, "GMT", 4e9}, // seconds far beyond a minute
        {2001, 1, 32, 0, 0, 0, "GMT", 31 * day},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" +
                     std::to_string(row.day) + " " + row.zone);
        const CalendarDate date(row.year, row.month, row.day, row.hour, row.minute, row.second,
                                Zone(row.zone));
        // Exact comparison is sound here: whole seconds of this size have exact double values.
        EXPECT_EQ(date.GetAbsoluteTime(), row.expected);
    }
}

TEST(CalendarDate, ComparesByInstantWhateverTheZone) {
    const CalendarDate berlin(100.0, Zone("Europe/Berlin"));
    const CalendarDate tokyo(100.0, Zone("Asia/Tokyo"));
    const CalendarDate later(101.0, Zone("Asia/Tokyo"));
    EXPECT_TRUE(berlin == tokyo);
    EXPECT_FALSE(berlin != tokyo);
    EXPECT_TRUE(berlin < later && berlin <= later && berlin <= tokyo);
    EXPECT_TRUE(later > tokyo && later >= tokyo && tokyo >= berlin);
    EXPECT_FALSE(later < berlin || later <= berlin);
    // The default date takes part in the ordering with its own time, about 2.2e-308, which is
    // below 1.0.
    EXPECT_TRUE(CalendarDate() < CalendarDate(1.0, nullptr));

    // The zone is held with a retain of its own; copies share it.
    TimeZone zone = Zone("Asia/Tokyo");
    CalendarDate date(0.0, zone);
    EXPECT_EQ(static_cast<CFTimeZoneRef>(date.GetTimeZone()), static_cast<CFTimeZoneRef>(zone));
    // One reference is held by zone and one by date; the temporary from the line above is already
    // gone.
    EXPECT_EQ(CFGetRetainCount(zone), 2);
    CFDateRef raw = CFDateCreate(nullptr, 42.0);
    // Here the time comes from a CFDateRef, and the result must match the 42 seconds the date was
    // created with.
    EXPECT_EQ(CalendarDate(raw, zone).GetAbsoluteTime(), 42.0);
    CFRelease(raw);
}

TEST(CalendarDate, DescriptionShowsTheZonesClock) {
    struct Row {
        double at;
        const char* zone;
        const char* expected;
    };
    // Each text is the zone's local clock followed by its offset from GMT. New York, five hours
    // behind, is still in the year 2000. The fraction in 0.75 is dropped, not rounded up. A time
    // of -1 is 23:59:59 GMT, and three and a half hours less gives 20:29:59.
    const Row rows[] = {
        {0, "GMT", "2001-01-01 00:00:00 +0000"},
        {0, "Europe/Berlin", "2001-01-01 01:00:00 +0100"},
        {0, "America/New_York", "2000-12-31 19:00:00 -0500"},
        {0.75, "Asia/Kolkata", "2001-01-01 05:30:00 +0530"},
        {-1, "America/St_Johns", "2000-12-31 20:29:59 -0330"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        EXPECT_EQ(CalendarDate(row.at, Zone(row.zone)).Description().to_utf8(), row.expected);
    }
}
