// Absolute time, its Gregorian breakdown and time zones.
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

TEST(CFAbsoluteTime, CountsSecondsSince2001InGMT) {
    double expected = static_cast<double>(std::time(nullptr)) - kCFAbsoluteTimeIntervalSince1970;
    // Two seconds of tolerance, because std::time drops the fraction and the clocks are read one
    // after the other.
    EXPECT_NEAR(CFAbsoluteTimeGetCurrent(), expected, 2.0);

    struct Row {
        CFAbsoluteTime at;
        SInt32 year;
        int month, day, hour, minute;
        double second;
    };
    // 59 days are January and February of 2001, which leads to 1 March, and 3723.5 seconds are
    // 1:02:03.5. Three years of 365 days plus 31 + 28 reach 29 February 2004. The row at -1 needs
    // rounding down, not toward zero, to land in the previous year.
    const Row rows[] = {
        {0, 2001, 1, 1, 0, 0, 0},
        {-1, 2000, 12, 31, 23, 59, 59},
        {-kCFAbsoluteTimeIntervalSince1904, 1904, 1, 1, 0, 0, 0},
        {86400.0 * 59 + 3723.5, 2001, 3, 1, 1, 2, 3.5},
        {86400.0 * (365 * 3 + 31 + 28), 2004, 2, 29, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        // A null zone means GMT.
        CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(row.at, nullptr);
        EXPECT_EQ(date.year, row.year);
        EXPECT_EQ(date.month, row.month);
        EXPECT_EQ(date.day, row.day);
        EXPECT_EQ(date.hour, row.hour);
        EXPECT_EQ(date.minute, row.minute);
        EXPECT_DOUBLE_EQ(date.second, row.second);
    }
}

TEST(CFTimeZone, NamedZonesAndTheirOffsets) {
    Owned<CFTimeZoneRef> gmt(CFTimeZoneCreateWithName(nullptr, CFSTR("GMT"), true));
    ASSERT_NE(gmt.get(), nullptr);
    EXPECT_EQ(UnitsOf(CFTimeZoneGetName(gmt)), u"GMT");
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(gmt, 0), 0);

    Owned<CFTimeZoneRef> newYork(
        CFTimeZoneCreateWithName(nullptr, CFSTR("America/New_York"), true));
    ASSERT_NE(newYork.get(), nullptr);
    // 2001-01-01 is standard time, 2001-07-01 daylight saving time.
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(newYork, 0), -5 * 3600);
    // 181 days are the months January to June of 2001.
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(newYork, 181 * 86400.0), -4 * 3600);
    // Midnight GMT less five hours is 19:00 on the day before, so the year changes too.
    CFGregorianDate local = CFAbsoluteTimeGetGregorianDate(0, newYork);
    EXPECT_EQ(local.year, 2000);
    EXPECT_EQ(local.hour, 19);

    EXPECT_EQ(CFTimeZoneCreateWithName(nullptr, CFSTR("Nowhere/Special"), true), nullptr);

    Owned<CFTimeZoneRef> system(CFTimeZoneCopySystem());
    Owned<CFTimeZoneRef> again(CFTimeZoneCopyDefault());
    EXPECT_TRUE(CFEqual(system, again));
}

TEST(CFDate, HoldsAnAbsoluteTime) {
    Owned<CFDateRef> date(CFDateCreate(nullptr, 12.5));
    Owned<CFDateRef> later(CFDateCreate(nullptr, 13));
    // Exact comparison is fine, as 12.5 has an exact binary form.
    EXPECT_EQ(CFDateGetAbsoluteTime(date), 12.5);
    EXPECT_EQ(CFDateCompare(date, later, nullptr), kCFCompareLessThan);
    Owned<CFStringRef> description(CFCopyDescription(date));
    // The half second is dropped, not rounded up.
    EXPECT_EQ(UnitsOf(description), u"2001-01-01 00:00:12 +0000");
}
