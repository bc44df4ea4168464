// Repeat rules whose start is given in UTC or in a named zone, imported in
// two zones of the planner's own: each series comes in with the occurrences
// the rule has on its own zone's clock, at the same instants, or is reported
// and comes in once; never another series without a word. The starts lie
// near midnight, so that the date of the start (and of every occurrence)
// differs between the zones, either way. The occurrences are worked out
// here, by a small reference of the standard's rules for these shapes on
// the C library's clocks, not by the planner.
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/WallClockText.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

using MacFramework::String;

namespace {

// Days since 1970-01-01 of a civil date, and back: the proleptic Gregorian
// calendar, independent of the planner's.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Day {
    int year;
    int month;
    int day;
};

Day CivilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// 0 Sunday ... 6 Saturday.
int Weekday(long long days) {
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

int DaysInMonth(int year, int month) {
    return static_cast<int>(DaysFromCivil(month == 12 ? year + 1 : year, month % 12 + 1, 1) -
                            DaysFromCivil(year, month, 1));
}

constexpr const char* kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

enum Shape {
    kWeekly,           // on the start's weekday
    kEveryOtherWeek,   // on the start's weekday and the third day after, WKST=SU
    kWeeklyEndless,    // on the start's weekday, without end
    kMonthlyByWeekday, // the start's week of the month and weekday
    kMonthlyByDate,    // the start's day of the month
    kYearly,           // the start's day and month
};

constexpr Shape kShapes[] = {kWeekly,           kEveryOtherWeek, kWeeklyEndless,
                             kMonthlyByWeekday, kMonthlyByDate,  kYearly};

const char* ShapeName(Shape shape) {
    switch (shape) {
    case kWeekly:
        return "weekly";
    case kEveryOtherWeek:
        return "every other week";
    case kWeeklyEndless:
        return "weekly without end";
    case kMonthlyByWeekday:
        return "monthly by weekday";
    case kMonthlyByDate:
        return "monthly by date";
    case kYearly:
        return "yearly";
    }
    return "";
}

// How many occurrences a series with an end has, and how many of an endless
// one are compared: two years of weeks.
constexpr int kCount = 6;
constexpr int kEndlessCompared = 104;

// The rule of the shape for a start on the day.
std::string Rule(Shape shape, long long startDay) {
    const int weekday = Weekday(startDay);
    const Day date = CivilFromDays(startDay);
    switch (shape) {
    case kWeekly:
        return std::string("FREQ=WEEKLY;COUNT=6;BYDAY=") + kWeekdays[weekday];
    case kEveryOtherWeek:
        return std::string("FREQ=WEEKLY;INTERVAL=2;COUNT=6;BYDAY=") + kWeekdays[weekday] + "," +
               kWeekdays[(weekday + 3) % 7] + ";WKST=SU";
    case kWeeklyEndless:
        return std::string("FREQ=WEEKLY;BYDAY=") + kWeekdays[weekday];
    case kMonthlyByWeekday: {
        const int week = date.day > 28 ? -1 : (date.day - 1) / 7 + 1;
        return "FREQ=MONTHLY;COUNT=3;BYDAY=" + std::to_string(week) + kWeekdays[weekday];
    }
    case kMonthlyByDate:
        return "FREQ=MONTHLY;COUNT=3";
    case kYearly:
        return "FREQ=YEARLY;COUNT=3";
    }
    return "";
}

// The days of the shape's occurrences from the start's day, on its own
// zone's calendar, as the standard expands the rule.
std::vector<long long> ReferenceDays(Shape shape, long long startDay) {
    const Day start = CivilFromDays(startDay);
    const int weekday = Weekday(startDay);
    std::vector<long long> days;
    switch (shape) {
    case kWeekly:
    case kWeeklyEndless:
        for (int i = 0; i < (shape == kWeekly ? kCount : kEndlessCompared); ++i) {
            days.push_back(startDay + 7 * i);
        }
        break;
    case kEveryOtherWeek: {
        // Weeks from Sunday; every other one, counted from the start's.
        const long long firstSunday = startDay - weekday;
        for (long long day = startDay; static_cast<int>(days.size()) < kCount; ++day) {
            const long long week = (day - firstSunday) / 7;
            const int w = Weekday(day);
            if (week % 2 == 0 && (w == weekday || w == (weekday + 3) % 7)) {
                days.push_back(day);
            }
        }
        break;
    }
    case kMonthlyByWeekday: {
        const int week = start.day > 28 ? -1 : (start.day - 1) / 7 + 1;
        for (int i = 0; days.size() < 3; ++i) {
            const int year = start.year + (start.month - 1 + i) / 12;
            const int month = (start.month - 1 + i) % 12 + 1;
            long long day;
            if (week > 0) {
                const long long first = DaysFromCivil(year, month, 1);
                day = first + (weekday - Weekday(first) + 7) % 7 + 7 * (week - 1);
            } else {
                const long long last = DaysFromCivil(year, month, DaysInMonth(year, month));
                day = last - (Weekday(last) - weekday + 7) % 7;
            }
            if (day >= startDay) {
                days.push_back(day);
            }
        }
        break;
    }
    case kMonthlyByDate:
        // A month without the start's day has no occurrence.
        for (int i = 0; days.size() < 3; ++i) {
            const int year = start.year + (start.month - 1 + i) / 12;
            const int month = (start.month - 1 + i) % 12 + 1;
            if (start.day <= DaysInMonth(year, month)) {
                days.push_back(DaysFromCivil(year, month, start.day));
            }
        }
        break;
    case kYearly:
        for (int year = start.year; days.size() < 3; ++year) {
            if (start.day <= DaysInMonth(year, start.month)) {
                days.push_back(DaysFromCivil(year, start.month, start.day));
            }
        }
        break;
    }
    return days;
}

// The instant of a wall-clock time on the zone's clock, by the C library.
std::time_t InstantIn(const char* zone, long long day, int minuteOfDay) {
    const ScopedTimeZone clock(zone);
    const Day date = CivilFromDays(day);
    std::tm fields{};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = minuteOfDay / 60;
    fields.tm_min = minuteOfDay % 60;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

// The time the local clock (TZ as the test runs) shows at the instant.
std::string LocalText(std::time_t instant) {
    std::tm fields{};
    localtime_r(&instant, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min);
    return text;
}

std::string PlannerText(Time time) {
    return TestSupport::WallClockText(time);
}

constexpr const char* kZones[] = {
    "UTC",          "America/New_York", "America/Los_Angeles", "Europe/London",
    "Asia/Kolkata", "Asia/Tokyo",       "Australia/Sydney"};
constexpr const char* kImporterZones[] = {"Europe/Berlin", "America/Los_Angeles"};

// Starts between November and February, when none of the zones changes its
// clocks: a series with an end that stays within them falls at one local
// time. Mid-month, at the end of a month, at the start of one, in its last
// week; each 30 minutes after and before midnight.
const Day kStartDays[] = {{2024, 11, 15}, {2024, 11, 30}, {2024, 12, 2}, {2024, 12, 27}};
constexpr int kStartMinutes[] = {30, 23 * 60 + 30};

struct Case {
    std::string name;
    const char* zone;
    std::string dtstart;
    std::string rrule;
    Shape shape;
    long long startDay;
    int startMinute;
};

std::string Stamp(long long day, int minute) {
    const Day date = CivilFromDays(day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", date.year, date.month, date.day,
                  minute / 60, minute % 60);
    return text;
}

// The start in the zone, "UTC" written with "Z".
std::string StartElement(const char* zone, const std::string& stamp) {
    return std::string(zone) == "UTC"
               ? "<xcal:dtstart>" + stamp + "Z</xcal:dtstart>"
               : "<xcal:dtstart tzid=\"" + std::string(zone) + "\">" + stamp + "</xcal:dtstart>";
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const char* zone : kZones) {
        for (const Day& date : kStartDays) {
            const long long day = DaysFromCivil(date.year, date.month, date.day);
            for (const int minute : kStartMinutes) {
                for (const Shape shape : kShapes) {
                    const std::string stamp = Stamp(day, minute);
                    cases.push_back({std::string(zone) + " " + stamp + " " + ShapeName(shape), zone,
                                     StartElement(zone, stamp), Rule(shape, day), shape, day,
                                     minute});
                }
            }
        }
    }
    return cases;
}

// Where the planner's local series is the zone's by construction, so that a
// report would lose a series it can hold: a weekly series with an end
// (within the months without clock changes) moves its days with the date; a
// series by date from the middle of a month or the start of one keeps a day
// every month has; and a zone whose clock changes with the local one (London
// with Berlin, a zone with itself) keeps a series without end.
bool MustBeHeld(const Case& c, const std::string& importer) {
    const Day start = CivilFromDays(c.startDay);
    switch (c.shape) {
    case kWeekly:
    case kEveryOtherWeek:
        return true;
    case kMonthlyByDate:
    case kYearly:
        return start.day >= 2 && start.day <= 27;
    case kWeeklyEndless:
        return (std::string(c.zone) == "Europe/London" && importer == "Europe/Berlin") ||
               importer == c.zone;
    case kMonthlyByWeekday:
        return false;
    }
    return false;
}

struct Handler : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String& text,
                   const String& message) override {
        errors.push_back(wish.to_utf8() + ": " + element.to_utf8() + "=" + text.to_utf8());
        messages.push_back(message.to_utf8());
    }
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

// Reads the tasks, as an exchange file's outline, into the data set.
std::vector<Wish> Import(DesktopContext& context, const std::string& tasks, Handler& handler) {
    return TestSupport::InsertExchangeOutline(context, tasks, handler);
}

class ZonedRuleTable : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ZonedRuleTable, EverySeriesFallsOnItsZonesInstantsOrIsReported) {
    const std::string importer = GetParam();
    const std::vector<Case> cases = Cases();

    // The standard's occurrences, as instants.
    std::vector<std::vector<std::time_t>> instants;
    for (const Case& c : cases) {
        std::vector<std::time_t>& each = instants.emplace_back();
        for (const long long day : ReferenceDays(c.shape, c.startDay)) {
            each.push_back(InstantIn(c.zone, day, c.startMinute));
        }
    }

    const ScopedTimeZone local(importer.c_str());
    FixedClock clock(Date(2024, 11, 1, 12, 0));
    std::string tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tasks += "<task><name>" + std::to_string(i) +
                 "</name><anywhere/><byCalendar>"
                 "<xcal:vevent>" +
                 cases[i].dtstart + "<xcal:rrule>" + cases[i].rrule +
                 "</xcal:rrule></xcal:vevent></byCalendar></task>";
    }
    DesktopContext context(false);
    Handler handler;
    const std::vector<Wish> wishes = Import(context, tasks, handler);
    ASSERT_EQ(wishes.size(), cases.size());

    std::size_t held = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name + " (" + c.rrule + ") in " + importer);
        std::vector<std::string> reported;
        for (std::size_t e = 0; e < handler.errors.size(); ++e) {
            if (handler.errors[e].rfind(std::to_string(i) + ": ", 0) == 0) {
                reported.push_back(handler.errors[e]);
            }
        }
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        const Context::Appointment& series = appointments[0];
        if (!reported.empty()) {
            // Reported: the rule, in words, and the event comes in once.
            EXPECT_EQ(reported,
                      std::vector<std::string>{std::to_string(i) + ": xcal:rrule=" + c.rrule});
            EXPECT_EQ(series->GetRepeatType(), kRepeatNone);
            EXPECT_FALSE(MustBeHeld(c, importer)) << "reported a series the planner holds";
            continue;
        }
        ++held;
        std::vector<std::string> expected;
        for (const std::time_t instant : instants[i]) {
            expected.push_back(LocalText(instant));
        }
        // Every occurrence of a series with an end, and no more; the first
        // ones of an endless one.
        const bool ends = c.shape != kWeeklyEndless;
        std::vector<std::string> read;
        for (Time at = series->NextOccurrence(Time(), false);
             at.IsSet() && read.size() < expected.size() + (ends ? 1 : 0);
             at = series->NextOccurrence(at, false)) {
            read.push_back(PlannerText(at));
        }
        EXPECT_EQ(read, expected);
    }
    // Most of the table is held; the rest is reported, none is silent.
    EXPECT_GT(held, cases.size() / 2);
}

// A start in a zone comes in at the time the planner's own clock shows at
// that instant, by the C library's clocks of both zones: zones changed in
// recent years, offsets of 30 and 45 minutes, the date line, a start in UTC
// and one far ahead, read in three zones of the planner's own.
TEST(ZonedStart, ComesInAtThePlannersClockOfItsInstant) {
    struct Row {
        const char* zone; // "UTC": a start with "Z"
        Day day;
        int minute;
    };
    const Row rows[] = {
        {"America/Mexico_City", {2025, 7, 7}, 600},   {"Asia/Almaty", {2025, 7, 7}, 600},
        {"America/Nuuk", {2025, 7, 7}, 600},          {"Africa/Cairo", {2025, 7, 7}, 600},
        {"America/Ciudad_Juarez", {2025, 7, 7}, 600}, {"Asia/Kathmandu", {2025, 1, 15}, 540},
        {"Australia/Lord_Howe", {2025, 1, 15}, 540},  {"Pacific/Apia", {2025, 1, 15}, 540},
        {"Pacific/Kiritimati", {2025, 1, 15}, 540},   {"UTC", {2025, 7, 7}, 600},
        {"America/New_York", {4999, 7, 1}, 600},
    };
    for (const char* importer : {"Europe/Berlin", "Asia/Almaty", "America/Ciudad_Juarez"}) {
        std::vector<std::time_t> instants;
        std::string tasks;
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            const long long day = DaysFromCivil(row.day.year, row.day.month, row.day.day);
            instants.push_back(InstantIn(row.zone, day, row.minute));
            tasks += "<task><name>" + std::to_string(i) +
                     "</name><anywhere/><byCalendar><xcal:vevent>" +
                     StartElement(row.zone, Stamp(day, row.minute)) +
                     "</xcal:vevent></byCalendar></task>";
        }
        const ScopedTimeZone local(importer);
        FixedClock clock(Date(2025, 1, 1, 12, 0));
        DesktopContext context(false);
        Handler handler;
        const std::vector<Wish> wishes = Import(context, tasks, handler);
        EXPECT_EQ(handler.errors, std::vector<std::string>{});
        ASSERT_EQ(wishes.size(), std::size(rows));
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(std::string(rows[i].zone) + " read in " + importer);
            std::vector<Context::Appointment> appointments;
            context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
            ASSERT_EQ(appointments.size(), 1u);
            EXPECT_EQ(PlannerText(appointments[0]->GetStartTime()), LocalText(instants[i]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Importers, ZonedRuleTable, testing::ValuesIn(kImporterZones),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });
