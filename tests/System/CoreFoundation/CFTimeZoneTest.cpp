// Time zones against the C library's own clocks (TZ set, localtime_r), so
// that the expectations follow the system's tz database as the distribution
// updates it: zones changed in recent years, half-hour and 45-minute
// offsets, the date line, southern summer time, the changes themselves and
// dates far from today.
#include "Support/ScopedTimeZone.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFTimeZone.h>
#include <CoreFoundation/CFTimeZoneWindowsID.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

CFTimeZoneRef Zone(const std::string& name) {
    Owned<CFStringRef> text(
        CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
    return CFTimeZoneCreateWithName(nullptr, text, false);
}

struct Wall {
    int year, month, day, hour, minute;
};

std::string TextOf(const Wall& wall) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", wall.year, wall.month, wall.day,
                  wall.hour, wall.minute);
    return text;
}

// The C library's clock of the zone the test runs in (TZ).
long LibcOffset(std::time_t at) {
    std::tm fields{};
    localtime_r(&at, &fields);
    return fields.tm_gmtoff;
}

Wall LibcWall(std::time_t at) {
    std::tm fields{};
    localtime_r(&at, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
            fields.tm_min};
}

// The instant of a wall-clock time on the C library's clock: the one time
// that shows it; of two, the first; in a gap, the time the clock from
// before the change would have shown it at. (The offsets a day either side
// are those before and after any change near the time.)
std::time_t LibcInstant(const Wall& wall) {
    std::tm fields{};
    fields.tm_year = wall.year - 1900;
    fields.tm_mon = wall.month - 1;
    fields.tm_mday = wall.day;
    fields.tm_hour = wall.hour;
    fields.tm_min = wall.minute;
    const std::time_t asGMT = timegm(&fields);
    const long before = LibcOffset(asGMT - 86400);
    const long after = LibcOffset(asGMT + 86400);
    if (LibcOffset(asGMT - before) == before) {
        return asGMT - before;
    }
    if (LibcOffset(asGMT - after) == after) {
        return asGMT - after;
    }
    return asGMT - before;
}

CFAbsoluteTime Absolute(std::time_t at) {
    return static_cast<double>(at) - kCFAbsoluteTimeIntervalSince1970;
}

constexpr const char* kZones[] = {
    // changed since 2022
    "America/Mexico_City", "Asia/Almaty", "America/Nuuk", "Africa/Cairo", "America/Ciudad_Juarez",
    // half-hour and 45-minute offsets, a half-hour summer time
    "Asia/Kolkata", "Australia/Adelaide", "Asia/Kathmandu", "Australia/Lord_Howe",
    // the date line
    "Pacific/Apia", "Pacific/Kiritimati",
    // southern summer time, and the planner's usual neighbours
    "America/Santiago", "Australia/Sydney", "Europe/Berlin", "America/New_York"};

// In every zone: the first and last years the planner's calendar holds, the
// era before standard time, summer and winter of recent years, and years
// past the last change the database lists one by one.
constexpr Wall kEveryZone[] = {
    {1601, 1, 1, 0, 0},   {1850, 6, 15, 12, 0},  {1970, 1, 1, 0, 0},  {2021, 7, 7, 10, 0},
    {2025, 1, 15, 12, 0}, {2025, 7, 7, 10, 0},   {2038, 7, 1, 12, 0}, {2040, 1, 15, 8, 30},
    {2100, 7, 15, 12, 0}, {3000, 12, 24, 18, 0}, {4999, 7, 1, 9, 15}, {5000, 12, 31, 23, 59},
};

// Times at changes of the clock: skipped (a gap) or repeated (an overlap).
struct AtChange {
    const char* zone;
    Wall wall;
};
constexpr AtChange kAtChanges[] = {
    {"Europe/Berlin", {2025, 3, 30, 2, 30}},       // gap
    {"Europe/Berlin", {2025, 10, 26, 2, 30}},      // overlap
    {"America/New_York", {2040, 3, 11, 2, 30}},    // gap, past the listed changes
    {"America/New_York", {2040, 11, 4, 1, 30}},    // overlap, past them
    {"Australia/Lord_Howe", {2025, 10, 5, 2, 15}}, // half-hour gap
    {"Australia/Lord_Howe", {2025, 4, 6, 1, 45}},  // half-hour overlap
    {"America/Santiago", {2025, 9, 7, 0, 30}},     // gap at midnight, southern spring
    {"America/Santiago", {2025, 4, 5, 23, 30}},    // overlap before midnight
    {"Africa/Cairo", {2025, 4, 25, 0, 30}},        // gap, summer time back since 2023
    {"Asia/Almaty", {2024, 2, 29, 23, 30}},        // overlap: the move to +05
    {"Pacific/Apia", {2011, 12, 30, 12, 0}},       // the day skipped crossing the date line
    {"Pacific/Kiritimati", {1994, 12, 31, 12, 0}}, // likewise
    {"Australia/Adelaide", {2025, 10, 5, 2, 30}},  // gap, southern spring
};

std::string Formatted(CFTimeZoneRef zone, CFAbsoluteTime at) {
    Owned<CFLocaleRef> english(CFLocaleCreate(nullptr, CFSTR("en_US")));
    Owned<CFDateFormatterRef> formatter(
        CFDateFormatterCreate(nullptr, english, kCFDateFormatterNoStyle, kCFDateFormatterNoStyle));
    CFDateFormatterSetFormat(formatter, CFSTR("yyyy-MM-dd HH:mm"));
    CFDateFormatterSetProperty(formatter, kCFDateFormatterTimeZone, zone);
    Owned<CFStringRef> text(CFDateFormatterCreateStringWithAbsoluteTime(nullptr, formatter, at));
    return text.get() ? BytesOf(text, kCFStringEncodingUTF8) : "(null)";
}

// Every way a zone's clock is read: an instant's offset and breakdown, a
// wall-clock time's instant, and a formatted instant.
void ExpectTheCLibrarysClock(const char* zoneName, const Wall& wall) {
    SCOPED_TRACE(std::string(zoneName) + " " + TextOf(wall));
    const ScopedTimeZone clock(zoneName);
    Owned<CFTimeZoneRef> zone(Zone(zoneName));
    ASSERT_NE(zone.get(), nullptr);
    const std::time_t instant = LibcInstant(wall);
    CFGregorianDate gregorian{};
    gregorian.year = wall.year;
    gregorian.month = static_cast<SInt8>(wall.month);
    gregorian.day = static_cast<SInt8>(wall.day);
    gregorian.hour = static_cast<SInt8>(wall.hour);
    gregorian.minute = static_cast<SInt8>(wall.minute);
    EXPECT_EQ(CFGregorianDateGetAbsoluteTime(gregorian, zone), Absolute(instant));
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, Absolute(instant)), LibcOffset(instant));
    const CFGregorianDate shown = CFAbsoluteTimeGetGregorianDate(Absolute(instant), zone);
    const std::string expected = TextOf(LibcWall(instant));
    EXPECT_EQ(TextOf({shown.year, shown.month, shown.day, shown.hour, shown.minute}), expected);
    EXPECT_EQ(Formatted(zone, Absolute(instant)), expected);
}

} // namespace

TEST(CFTimeZone, ClocksAreTheCLibrarys) {
    for (const char* zone : kZones) {
        for (const Wall& wall : kEveryZone) {
            ExpectTheCLibrarysClock(zone, wall);
        }
    }
    for (const AtChange& row : kAtChanges) {
        ExpectTheCLibrarysClock(row.zone, row.wall);
    }
    // The rules held: a skipped time counts on the clock from before the
    // change, a repeated one is the first.
    Owned<CFTimeZoneRef> berlin(Zone("Europe/Berlin"));
    const CFAbsoluteTime skipped = CFGregorianDateGetAbsoluteTime({2025, 3, 30, 2, 30, 0}, berlin);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(berlin, skipped), 7200);
    EXPECT_EQ(CFAbsoluteTimeGetGregorianDate(skipped, berlin).hour, 3);
    const CFAbsoluteTime repeated =
        CFGregorianDateGetAbsoluteTime({2025, 10, 26, 2, 30, 0}, berlin);
    EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(berlin, repeated), 7200);
}

// The system zone as the C library finds it through TZ: its name, and its
// clock at two instants of this year and now.
TEST(CFTimeZone, TheSystemZoneIsTheCLibrarys) {
    struct Row {
        const char* tz;
        const char* name;
    };
    const Row rows[] = {
        {"Asia/Almaty", "Asia/Almaty"},
        {"America/Ciudad_Juarez", "America/Ciudad_Juarez"},
        {":Asia/Kathmandu", "Asia/Kathmandu"},
        {"/usr/share/zoneinfo/Australia/Lord_Howe", "Australia/Lord_Howe"},
        {"", "UTC"},
        {"Nowhere/Special", "UTC"},
        // Files of the database's folder that are no zones of it: named by
        // the zone they are.
        {"posixrules", "America/New_York"},
        {":posix/Asia/Kathmandu", "Asia/Kathmandu"},
    };
    const std::time_t now = std::time(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("TZ=") + row.tz);
        const ScopedTimeZone clock(row.tz);
        Owned<CFTimeZoneRef> system(CFTimeZoneCopySystem());
        EXPECT_EQ(BytesOf(CFTimeZoneGetName(system), kCFStringEncodingUTF8), row.name);
        for (std::time_t at : {std::time_t{1736942400}, std::time_t{1751882400}, now}) {
            EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(system, Absolute(at)), LibcOffset(at));
        }
        Owned<CFTimeZoneRef> byDefault(CFTimeZoneCopyDefault());
        EXPECT_TRUE(CFEqual(system, byDefault));
    }
}

// Only names of the database make zones: never a path, whatever file it
// names, nor a name the database does not hold.
TEST(CFTimeZone, OnlyDatabaseNamesMakeZones) {
    for (const char* name :
         {"GMT", "UTC", "Etc/GMT+5", "America/Argentina/Buenos_Aires", "America/Ciudad_Juarez"}) {
        SCOPED_TRACE(name);
        Owned<CFTimeZoneRef> zone(Zone(name));
        ASSERT_NE(zone.get(), nullptr);
        EXPECT_EQ(BytesOf(CFTimeZoneGetName(zone), kCFStringEncodingUTF8), name);
    }
    for (const char* name :
         {"", "Nowhere/Special", "/usr/share/zoneinfo/Europe/Berlin", "/etc/localtime",
          "../zoneinfo/Europe/Berlin", "Europe/../Europe/Berlin", "Europe//Berlin",
          "Europe/Berlin/", "./Europe/Berlin", "Europe", "Fixed/UTC+05:00", "file:Europe/Berlin",
          // Files of the database's folder that cctz and the C library read as
          // zones: the machine's own zone, New York's rules, the variants, the
          // tables.
          "localtime", "posixrules", "posix/Europe/Berlin", "right/Europe/Berlin", "zone.tab",
          "tzdata.zi", "leapseconds", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Owned<CFTimeZoneRef>(Zone(name)).get(), nullptr);
    }
}

// Windows' zone names by a current copy of the Unicode consortium's table:
// each names a zone of the database, and a zone Windows moved is where
// Windows has it now.
TEST(CFTimeZone, WindowsNamesAreTheirZonesOfTheDatabase) {
    struct Row {
        const char* windows;
        const char* name;
        // The offset from GMT on 15 January 2025, in hours.
        double offset;
    };
    const Row rows[] = {
        {"W. Europe Standard Time", "Europe/Berlin", 1},
        {"India Standard Time", "Asia/Kolkata", 5.5},
        {"Nepal Standard Time", "Asia/Kathmandu", 5.75},
        // Mazatlán's clock: seven hours behind, where Chihuahua's has been
        // six since 2022.
        {"Mountain Standard Time (Mexico)", "America/Mazatlan", -7},
        {"Central Standard Time (Mexico)", "America/Mexico_City", -6},
        {"FLE Standard Time", "Europe/Kyiv", 2},
        {"UTC+12", "Etc/GMT-12", 12},
    };
    const CFAbsoluteTime january = Absolute(1736942400);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        Owned<CFStringRef> windows(
            CFStringCreateWithCString(nullptr, row.windows, kCFStringEncodingUTF8));
        Owned<CFStringRef> name(CFTimeZoneCopyNameForWindowsID(windows));
        ASSERT_NE(name.get(), nullptr);
        EXPECT_EQ(BytesOf(name, kCFStringEncodingUTF8), row.name);
        Owned<CFTimeZoneRef> zone(CFTimeZoneCreateWithName(nullptr, name, false));
        ASSERT_NE(zone.get(), nullptr);
        EXPECT_EQ(CFTimeZoneGetSecondsFromGMT(zone, january), row.offset * 3600);
    }
    for (const char* unknown : {"Mountain Standard Time (Mars)", "", "Europe/Berlin"}) {
        Owned<CFStringRef> windows(
            CFStringCreateWithCString(nullptr, unknown, kCFStringEncodingUTF8));
        EXPECT_EQ(Owned<CFStringRef>(CFTimeZoneCopyNameForWindowsID(windows)).get(), nullptr)
            << unknown;
    }
}

// A system zone that TZ gives as a POSIX rule instead of a zone of the
// database is the C library's clock: its name is the rule; its offsets
// through three years, each change, and the wall-clock times about them,
// skipped and repeated ones included, are the C library's. North and south
// of the equator, a whole year of summer time, offsets in minutes and
// quoted names, changes at negative and late times, days of the year.
TEST(CFTimeZone, ASystemZoneGivenAsAPosixRuleIsTheCLibrarys) {
    for (const char* tz :
         {"CET-1CEST,M3.5.0,M10.5.0/3", ":AEST-10AEDT,M10.1.0,M4.1.0/3", "JST-9", "<+0530>-5:30",
          "NZST-12NZDT,M9.5.0,M4.1.0/3", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
          "IST-1GMT0,M10.5.0,M3.5.0/1", "EST5EDT,0/0,J365/25", "WART4WARST,J1/0,J365/25",
          "XXX3:30YYY,J60/1:30,300/22"}) {
        SCOPED_TRACE(std::string("TZ=") + tz);
        const ScopedTimeZone clock(tz);
        Owned<CFTimeZoneRef> system(CFTimeZoneCopySystem());
        EXPECT_EQ(BytesOf(CFTimeZoneGetName(system), kCFStringEncodingUTF8),
                  std::string(tz + (*tz == ':' ? 1 : 0)));
        const std::time_t from = 1704067200; // 2024-01-01 00:00 GMT
        const std::time_t to = 1798761600;   // 2027-01-01 00:00 GMT
        int wrong = 0;
        for (std::time_t at = from; at < to && wrong < 5; at += 1800) {
            if (CFTimeZoneGetSecondsFromGMT(system, Absolute(at)) != LibcOffset(at)) {
                ADD_FAILURE() << "offset at " << TextOf(LibcWall(at));
                ++wrong;
            }
        }
        // Each change: where the C library's offset changes, and no change
        // of it between two.
        std::vector<std::time_t> changes;
        for (CFAbsoluteTime at = Absolute(from);;) {
            at = CFTimeZoneGetNextDaylightSavingTimeTransition(system, at);
            if (at == 0 || at >= Absolute(to)) {
                break;
            }
            changes.push_back(static_cast<std::time_t>(at + kCFAbsoluteTimeIntervalSince1970));
        }
        std::vector<std::time_t> libcChanges;
        for (std::time_t at = from; at < to; at += 3600) {
            if (LibcOffset(at) != LibcOffset(at + 3600)) {
                std::time_t low = at, high = at + 3600;
                while (high - low > 1) {
                    const std::time_t middle = low + (high - low) / 2;
                    (LibcOffset(middle) == LibcOffset(low) ? low : high) = middle;
                }
                if (high < to) {
                    libcChanges.push_back(high);
                }
            }
        }
        EXPECT_EQ(changes, libcChanges);
        // The wall-clock times about each change, every quarter of an hour:
        // of the instants the clock shows one at, the first; where it shows
        // none, the one the clock from before the change would have.
        for (const std::time_t change : libcChanges) {
            const long before = LibcOffset(change - 1);
            const long after = LibcOffset(change);
            for (std::time_t at = change - 2 * 3600; at <= change + 2 * 3600; at += 900) {
                const std::time_t asGMT = at + LibcOffset(at);
                std::time_t expected = asGMT - before;
                if (LibcOffset(asGMT - after) == after &&
                    (LibcOffset(expected) != before || asGMT - after < expected)) {
                    expected = asGMT - after;
                }
                CFGregorianDate gregorian{};
                const Wall wall = LibcWall(at);
                gregorian.year = wall.year;
                gregorian.month = static_cast<SInt8>(wall.month);
                gregorian.day = static_cast<SInt8>(wall.day);
                gregorian.hour = static_cast<SInt8>(wall.hour);
                gregorian.minute = static_cast<SInt8>(wall.minute);
                EXPECT_EQ(CFGregorianDateGetAbsoluteTime(gregorian, system), Absolute(expected))
                    << TextOf(wall);
            }
        }
    }
}
