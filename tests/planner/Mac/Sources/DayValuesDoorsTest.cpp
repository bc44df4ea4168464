// Values that name a day or an instant through both doors a calendar comes
// in by, an exchange file's import and the desktop calendar's sync, with the
// planner on the value's own clock and on another: an occurrence of a series
// replaced by an event of its own, a task's due date given as a day or as a
// date and time, the end of a series of days, a start given to the second.
// Each is held exactly or said in words, and stays where it is through the
// syncs and a change of the system's zone afterwards.
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScriptedCalendarClient.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/StandardXCal.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

using MacFramework::String;
using SyncTest::Value;

namespace {

constexpr double kUnixEpochIn2001 = 978307200.0;

// What the import says, by task: the local names of the elements whose
// values it did not take as the file gives them.
struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String& /*text*/,
                   const String& message) override {
        EXPECT_FALSE(message.to_utf8().empty());
        std::string& list = byTask[wish.to_utf8()];
        const std::string name = element.to_utf8();
        list += (list.empty() ? "" : " ") + name.substr(name.find(':') + 1);
    }
    std::map<std::string, std::string> byTask;
};

// A local time as "2025-01-13 09:00", or its instant in UTC with a "Z".
std::string Text(Time time, bool utc) {
    char text[32];
    if (utc) {
        const auto seconds =
            static_cast<std::time_t>(std::llround(time.AsAbsoluteTime() + kUnixEpochIn2001));
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%MZ", &parts);
    } else {
        const Date date(time);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth,
                      date.mDay, date.mHour, date.mMinute);
    }
    return text;
}

// Every occurrence of the appointments, in order.
std::vector<std::string> Occurrences(const std::vector<Context::Appointment>& appointments,
                                     bool utc) {
    std::vector<std::pair<Time, std::string>> all;
    for (const Context::Appointment& appointment : appointments) {
        std::size_t count = 0;
        for (Time at = appointment->NextOccurrence(Time(), false);
             at.IsSet() && !at.IsNever() && count < 20;
             at = appointment->NextOccurrence(at, false)) {
            all.emplace_back(at, Text(at, utc));
            ++count;
        }
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> texts;
    for (const auto& [at, text] : all) {
        texts.push_back(text);
    }
    return texts;
}

// Seconds after 2001 of a wall-clock time on a zone's clock.
double InstantIn(const char* zone, int year, int month, int day, int hour, int minute,
                 int second = 0) {
    const ScopedTimeZone scoped(zone);
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts)) - kUnixEpochIn2001;
}

// The planner's zone: the series' own (Berlin), or another clock.
class OnEveryClock : public testing::TestWithParam<const char*> {
protected:
    bool OwnClock() const { return std::string(GetParam()) == "Europe/Berlin"; }

    ScopedTimeZone mZone{GetParam()};
    FixedClock mTime{Date(2024, 12, 1, 12, 0)};
};

// A weekly series of four from Monday 6 January 2025 at 09:00 in Berlin, whose
// second occurrence an event of its own replaces at 14:00 that day.
struct ReplacedRow {
    const char* name;
    std::string events;
    // Every occurrence of the task's events; in UTC where the times are in a
    // zone.
    std::vector<const char*> occurrences;
    bool utc;
    const char* reports;
};

const char* const kBerlin = " tzid=\"Europe/Berlin\"";

std::string DraftEvent(const std::string& uid, const char* zone, const std::string& start,
                       const std::string& more) {
    return "<xcal:vevent><xcal:uid>" + uid + "</xcal:uid><xcal:dtstart" + zone + ">" + start +
           "</xcal:dtstart><xcal:duration>PT1H</xcal:duration>" + more + "</xcal:vevent>";
}

std::string StandardEvent(const std::string& uid, const std::string& start,
                          const std::string& more) {
    return "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties><uid><text>" + uid +
           "</text></uid><dtstart><parameters><tzid><text>Europe/Berlin</text></tzid></"
           "parameters>" +
           TestSupport::StandardDate(start) + "</dtstart><duration><duration>PT1H</duration></" +
           "duration>" + more + "</properties></vevent>";
}

std::vector<ReplacedRow> ReplacedRows() {
    const std::vector<const char*> zoned = {"2025-01-06 08:00Z", "2025-01-13 13:00Z",
                                            "2025-01-20 08:00Z", "2025-01-27 08:00Z"};
    const std::string rule = "<xcal:rrule>FREQ=WEEKLY;COUNT=4</xcal:rrule>";
    const std::string replaced =
        std::string("<xcal:recurrence-id") + kBerlin + ">20250113T090000</xcal:recurrence-id>";
    return {
        {"Exchange",
         DraftEvent("a", kBerlin, "20250106T090000", rule) +
             DraftEvent("a", kBerlin, "20250113T140000", replaced),
         zoned, true, ""},
        {"ReplacementFirst",
         DraftEvent("b", kBerlin, "20250113T140000", replaced) +
             DraftEvent("b", kBerlin, "20250106T090000", rule),
         zoned, true, ""},
        {"ReplacedInUTC",
         DraftEvent("c", kBerlin, "20250106T090000", rule) +
             DraftEvent("c", kBerlin, "20250113T140000",
                        "<xcal:recurrence-id>20250113T080000Z</xcal:recurrence-id>"),
         zoned, true, ""},
        {"StandardForm",
         StandardEvent("d", "20250106T090000",
                       "<rrule>" + TestSupport::StandardRecur("FREQ=WEEKLY;COUNT=4") + "</rrule>") +
             StandardEvent("d", "20250113T140000",
                           "<recurrence-id><parameters><tzid><text>Europe/Berlin</text></tzid></"
                           "parameters><date-time>2025-01-13T09:00:00</date-time></"
                           "recurrence-id>"),
         zoned, true, ""},
        {"Floating",
         DraftEvent("e", "", "20250106T090000", rule) +
             DraftEvent("e", "", "20250113T140000",
                        "<xcal:recurrence-id>20250113T090000</xcal:recurrence-id>"),
         {"2025-01-06 09:00", "2025-01-13 14:00", "2025-01-20 09:00", "2025-01-27 09:00"},
         false,
         ""},
        // A series of days, its second day replaced by a day of its own two
        // days on.
        {"Days",
         "<xcal:vevent><xcal:uid>f</xcal:uid><xcal:dtstart>20250106</xcal:dtstart>" + rule +
             "</xcal:vevent><xcal:vevent><xcal:uid>f</xcal:uid><xcal:dtstart>20250115</"
             "xcal:dtstart><xcal:recurrence-id>20250113</xcal:recurrence-id></xcal:vevent>",
         {"2025-01-06 00:00", "2025-01-15 00:00", "2025-01-20 00:00", "2025-01-27 00:00"},
         false,
         ""},
        // Of another series (another UID) the occurrence is not taken out.
        {"AnotherSeries",
         DraftEvent("g", kBerlin, "20250106T090000", rule) +
             DraftEvent("h", kBerlin, "20250113T140000", replaced),
         {"2025-01-06 08:00Z", "2025-01-13 08:00Z", "2025-01-13 13:00Z", "2025-01-20 08:00Z",
          "2025-01-27 08:00Z"},
         true,
         "recurrence-id"},
        // No occurrence of the series falls at 10:00: said, and both kept.
        {"NoSuchOccurrence",
         DraftEvent("i", kBerlin, "20250106T090000", rule) +
             DraftEvent("i", kBerlin, "20250113T140000",
                        std::string("<xcal:recurrence-id") + kBerlin +
                            ">20250113T100000</xcal:recurrence-id>"),
         {"2025-01-06 08:00Z", "2025-01-13 08:00Z", "2025-01-13 13:00Z", "2025-01-20 08:00Z",
          "2025-01-27 08:00Z"},
         true,
         "recurrence-id"},
        // A replacement whose own start cannot be read is left out, said,
        // and replaces nothing.
        {"UnreadableReplacementStart",
         DraftEvent("k", kBerlin, "20250106T090000", rule) +
             DraftEvent("k", kBerlin, "soon", replaced),
         {"2025-01-06 08:00Z", "2025-01-13 08:00Z", "2025-01-20 08:00Z", "2025-01-27 08:00Z"},
         true,
         "dtstart"},
        // A replaced time without a zone counts on the series' clock, as an
        // excluded one does.
        {"FloatingOnAZonedSeries",
         DraftEvent("l", kBerlin, "20250106T090000", rule) +
             DraftEvent("l", kBerlin, "20250113T140000",
                        "<xcal:recurrence-id>20250113T090000</xcal:recurrence-id>"),
         zoned, true, ""},
        // This occurrence and every later one: each moved as far as this
        // one, five hours on.
        {"ThisAndFuture",
         DraftEvent("m", kBerlin, "20250106T090000", rule) +
             DraftEvent("m", kBerlin, "20250113T140000",
                        std::string("<xcal:recurrence-id") + kBerlin +
                            " range=\"THISANDFUTURE\">20250113T090000</xcal:recurrence-id>"),
         {"2025-01-06 08:00Z", "2025-01-13 13:00Z", "2025-01-20 13:00Z", "2025-01-27 13:00Z"},
         true,
         ""},
        // The second Monday of each month, from February's on moved to the
        // next day: no week of the month holds those days (14 April's is
        // the third Tuesday). The one is replaced, and that the later ones
        // are not is said.
        {"ThisAndFutureNotHeld",
         DraftEvent("o", "", "20250113T090000",
                    "<xcal:rrule>FREQ=MONTHLY;BYDAY=2MO;COUNT=4</xcal:rrule>") +
             DraftEvent("o", "", "20250211T090000",
                        "<xcal:recurrence-id range=\"THISANDFUTURE\">20250210T090000</"
                        "xcal:recurrence-id>"),
         {"2025-01-13 09:00", "2025-02-11 09:00", "2025-03-10 09:00", "2025-04-14 09:00"},
         false,
         "recurrence-id"},
        {"ThisAndFutureStandardForm",
         StandardEvent("n", "20250106T090000",
                       "<rrule>" + TestSupport::StandardRecur("FREQ=WEEKLY;COUNT=4") + "</rrule>") +
             StandardEvent("n", "20250113T140000",
                           "<recurrence-id><parameters><tzid><text>Europe/Berlin</text></tzid>"
                           "<range><text>THISANDFUTURE</text></range></parameters><date-time>"
                           "2025-01-13T09:00:00</date-time></recurrence-id>"),
         {"2025-01-06 08:00Z", "2025-01-13 13:00Z", "2025-01-20 13:00Z", "2025-01-27 13:00Z"},
         true,
         ""},
        {"UnreadableReplacedOccurrence",
         DraftEvent("j", kBerlin, "20250106T090000", rule) +
             DraftEvent("j", kBerlin, "20250113T140000",
                        "<xcal:recurrence-id>soon</xcal:recurrence-id>"),
         {"2025-01-06 08:00Z", "2025-01-13 08:00Z", "2025-01-13 13:00Z", "2025-01-20 08:00Z",
          "2025-01-27 08:00Z"},
         true,
         "recurrence-id"},
    };
}

class ReplacedOccurrences : public OnEveryClock {};

// Each row twice: in a task scheduled by calendar, and carried by a task
// of its own schedule, as a converted document writes events.
TEST_P(ReplacedOccurrences, AReplacedOccurrenceLeavesItsSeriesAtTheImport) {
    const std::vector<ReplacedRow> rows = ReplacedRows();
    std::string tasks;
    for (const ReplacedRow& row : rows) {
        tasks += std::string("<task><name>") + row.name + "</name><byCalendar>" + row.events +
                 "</byCalendar></task><task><name>" + row.name + "Carried</name>" + row.events +
                 "</task>";
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), 2 * rows.size());
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        const ReplacedRow& row = rows[i / 2];
        const std::string name = std::string(row.name) + (i % 2 == 0 ? "" : "Carried");
        SCOPED_TRACE(name);
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
        const std::vector<std::string> expected(row.occurrences.begin(), row.occurrences.end());
        EXPECT_EQ(Occurrences(appointments, row.utc), expected);
        EXPECT_EQ(reports.byTask[name], row.reports);
        EXPECT_EQ(wishes[i]->GetScheduleType() == kScheduleByCalendar, i % 2 == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ReplacedOccurrences, testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

// A task's due date in every spelling a file may give: a day stays that day
// at the usual start of an appointment, a date and time is that time, and a
// value that names neither is said, the task left without a due date. A
// later change of the usual start moves none of them.
struct DueRow {
    const char* name;
    const char* value; // null: no attribute
    // The local time of the due date on Berlin's clock and on Tokyo's; "day"
    // for 17 January at the usual start; null where it is said and not
    // taken.
    const char* berlin;
    const char* tokyo;
};

const DueRow kDueRows[] = {
    {"XsdDate", "2025-01-17", "day", "day"},
    {"BasicDate", "20250117", "day", "day"},
    {"BasicDateTime", "20250117T093000", "2025-01-17 09:30", "2025-01-17 09:30"},
    {"XsdDateTime", "2025-01-17T09:30:00", "2025-01-17 09:30", "2025-01-17 09:30"},
    {"BasicUTC", "20250117T083000Z", "2025-01-17 09:30", "2025-01-17 17:30"},
    {"XsdUTC", "2025-01-17T08:30:00Z", "2025-01-17 09:30", "2025-01-17 17:30"},
    // The instant an offset from UTC names, whatever day its clock shows.
    {"OffsetEast", "2025-01-17T14:00:00+05:30", "2025-01-17 09:30", "2025-01-17 17:30"},
    {"OffsetWest", "2025-01-17T00:30:00-08:00", "2025-01-17 09:30", "2025-01-17 17:30"},
    {"OffsetFarEast", "2025-01-17T22:30:00+14:00", "2025-01-17 09:30", "2025-01-17 17:30"},
    {"OffsetZero", "2025-01-17T08:30:00+00:00", "2025-01-17 09:30", "2025-01-17 17:30"},
    {"OffsetNoClockHas", "2025-01-17T09:30:00+15:00", nullptr, nullptr},
    {"Word", "tomorrow", nullptr, nullptr},
    {"Empty", "", nullptr, nullptr},
    {"NoValue", nullptr, nullptr, nullptr},
    {"NoSuchDay", "2025-02-30", nullptr, nullptr},
    {"OutsideTheYears", "50010101", nullptr, nullptr},
};

class DueDates : public OnEveryClock {};

TEST_P(DueDates, ADueDayStaysADayAndAnUnreadableOneIsSaid) {
    std::string tasks;
    for (const DueRow& row : kDueRows) {
        tasks += std::string("<task><name>") + row.name + "</name><byDueDate" +
                 (row.value ? std::string(" dueDate=\"") + row.value + "\"" : "") +
                 " leadTime=\"P1D\"/></task>";
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), std::size(kDueRows));
    const Minutes usual = context.GetDefaultAppointmentStartTime();
    const std::string day = Text(Time(Date(2025, 1, 17, 0, 0)) + usual, false);
    auto check = [&] {
        for (std::size_t i = 0; i < wishes.size(); ++i) {
            const DueRow& row = kDueRows[i];
            SCOPED_TRACE(row.name);
            const char* expected = OwnClock() ? row.berlin : row.tokyo;
            EXPECT_EQ(wishes[i]->GetLeadTime(), Minutes(1440));
            if (expected == nullptr) {
                EXPECT_NE(wishes[i]->GetScheduleType(), kScheduleByDueDate);
                EXPECT_EQ(reports.byTask[row.name], "dueDate");
                continue;
            }
            EXPECT_EQ(wishes[i]->GetScheduleType(), kScheduleByDueDate);
            EXPECT_EQ(Text(wishes[i]->GetScheduledTime(), false),
                      std::string(expected) == "day" ? day : expected);
            EXPECT_EQ(reports.byTask[row.name], "");
        }
    };
    check();
    context.SetDefaultAppointmentStartTime(usual - Minutes(60), 1);
    check();
}

INSTANTIATE_TEST_SUITE_P(Zones, DueDates, testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

// A start given to the second, or on a clock whose offset held seconds
// then, is held at the minute it falls in, and said.
class StartSeconds : public OnEveryClock {};

TEST_P(StartSeconds, AStartGivenToTheSecondIsSaid) {
    struct Row {
        const char* name;
        std::string event;
        const char* start; // local, or in UTC with a "Z"
        const char* reports;
    };
    const std::vector<Row> rows = {
        {"Floating", "<xcal:dtstart>20250113T100045</xcal:dtstart>", "2025-01-13 10:00", "dtstart"},
        {"Zoned", std::string("<xcal:dtstart") + kBerlin + ">20250113T100045</xcal:dtstart>",
         "2025-01-13 09:00Z", "dtstart"},
        {"WholeMinute", std::string("<xcal:dtstart") + kBerlin + ">20250113T100000</xcal:dtstart>",
         "2025-01-13 09:00Z", ""},
        // Monrovia's offset was 44 minutes 30 seconds behind GMT before 1972.
        {"OldOffset", "<xcal:dtstart tzid=\"Africa/Monrovia\">19700105T100000</xcal:dtstart>",
         "1970-01-05 10:44Z", "dtstart"},
    };
    std::string tasks;
    for (const Row& row : rows) {
        tasks += std::string("<task><name>") + row.name + "</name><byCalendar><xcal:vevent>" +
                 row.event +
                 "<xcal:duration>PT1H</xcal:duration></xcal:vevent></byCalendar></task>";
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        const bool utc = std::string(rows[i].start).back() == 'Z';
        EXPECT_EQ(Text(appointments[0]->GetStartTime(), utc), rows[i].start);
        EXPECT_EQ(appointments[0]->GetDuration(), Minutes(60));
        EXPECT_EQ(reports.byTask[rows[i].name], rows[i].reports);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, StartSeconds, testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

// A yearly series from 29 February comes round in leap years alone: held
// where it ends before 2100, which has none, and refused in words otherwise.
class LeapDays : public OnEveryClock {};

TEST_P(LeapDays, AYearlySeriesFromTheLeapDayIsHeldInLeapYears) {
    struct Row {
        const char* name;
        const char* rule;
        std::vector<const char*> occurrences; // none: refused
    };
    const std::vector<Row> rows = {
        {"Count",
         "FREQ=YEARLY;COUNT=3",
         {"2024-02-29 09:00", "2028-02-29 09:00", "2032-02-29 09:00"}},
        {"Until",
         "FREQ=YEARLY;UNTIL=20330101T000000",
         {"2024-02-29 09:00", "2028-02-29 09:00", "2032-02-29 09:00"}},
        {"EveryThirdYear",
         "FREQ=YEARLY;INTERVAL=3;COUNT=2",
         {"2024-02-29 09:00", "2036-02-29 09:00"}},
        {"ByMonthAndDay",
         "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=2",
         {"2024-02-29 09:00", "2028-02-29 09:00"}},
        // The last day of February, every year or every other: the 28th
        // in common years.
        {"LastDayOfFebruary",
         "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1;COUNT=3",
         {"2024-02-29 09:00", "2025-02-28 09:00", "2026-02-28 09:00"}},
        {"LastDayOfFebruaryEveryOtherYear",
         "FREQ=YEARLY;INTERVAL=2;BYMONTHDAY=-1;BYMONTH=2;UNTIL=20290101T000000",
         {"2024-02-29 09:00", "2026-02-28 09:00", "2028-02-29 09:00"}},
        {"PastTheCentury", "FREQ=YEARLY;COUNT=20", {}},
        {"Endless", "FREQ=YEARLY", {}},
    };
    std::string tasks;
    for (const Row& row : rows) {
        tasks += std::string("<task><name>") + row.name +
                 "</name><byCalendar><xcal:vevent><xcal:dtstart>20240229T090000</xcal:dtstart>"
                 "<xcal:rrule>" +
                 row.rule + "</xcal:rrule></xcal:vevent></byCalendar></task>";
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        if (rows[i].occurrences.empty()) {
            EXPECT_EQ(appointments[0]->GetRepeatType(), kRepeatNone);
            EXPECT_EQ(reports.byTask[rows[i].name], "rrule");
            continue;
        }
        EXPECT_EQ(Occurrences(appointments, false),
                  std::vector<std::string>(rows[i].occurrences.begin(), rows[i].occurrences.end()));
        EXPECT_EQ(reports.byTask[rows[i].name], "");
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LeapDays, testing::Values("Europe/Berlin", "Asia/Tokyo"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

// The calendar's side: a series of days that ends on 3 February, its end
// given at that day's 00:00 and 12:00 GMT, and as the planner sends it (the
// end of that local day); and the Berlin series whose second occurrence a
// detached event replaces. The planner runs in zones far west and far east
// of Greenwich, and afterwards in one on the other side.
struct ZonePair {
    const char* name;
    const char* zone;
    const char* later;
};

const ZonePair kZonePairs[] = {
    {"NewYork", "America/New_York", "Pacific/Auckland"},
    {"LosAngeles", "America/Los_Angeles", "Asia/Tokyo"},
    {"GMTPlus12", "Etc/GMT+12", "Pacific/Kiritimati"},
    {"Auckland", "Pacific/Auckland", "America/New_York"},
    {"Chatham", "Pacific/Chatham", "America/Los_Angeles"},
    {"Kiritimati", "Pacific/Kiritimati", "Etc/GMT+12"},
};

class CalendarDays : public CalendarSyncFixture, public testing::WithParamInterface<ZonePair> {
protected:
    CalendarDays()
        : CalendarSyncFixture("Work1") {}

    void Sync() {
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            *mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        mCalendar->Sync();
    }
    Context::Appointment AppointmentOf(const std::string& id) {
        const Vantrell::Merrow::ICalRecord* record = Database().FindRecord(String::UTF8(id).Get());
        if (record == nullptr || record->GetAppointmentID() == 0) {
            return {};
        }
        return mDocument->FindAppointment(record->GetAppointmentID());
    }
    std::map<std::string, std::string> Properties() const {
        std::map<std::string, std::string> properties;
        for (const auto& [id, record] : mCalendar->Records()) {
            for (const auto& [key, value] : record.properties) {
                if (value) {
                    properties[id + " " + key] = value.Describe();
                }
            }
        }
        return properties;
    }

    std::optional<ScopedTimeZone> mZone{std::in_place, GetParam().zone};
    FixedClock mTime{Date(2024, 12, 1, 12, 0)};
};

TEST_P(CalendarDays, TheEndOfASeriesOfDaysIsTheCalendarsDay) {
    const double noon30 = InstantIn("UTC", 2025, 1, 30, 12, 0);
    const std::map<std::string, double> ends = {
        {"midnight", InstantIn("UTC", 2025, 2, 3, 0, 0)},
        {"noon", InstantIn("UTC", 2025, 2, 3, 12, 0)},
        {"local", InstantIn(GetParam().zone, 2025, 2, 3, 23, 59, 59)},
    };
    for (const auto& [name, until] : ends) {
        mCalendar->Put("ev-" + name, SyncTest::kEvent,
                       {{"summary", Value::String(name)},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(true)},
                        {"start date", Value::Date(noon30)},
                        {"end date", Value::Date(noon30 + 86400)},
                        {"recurrences", Value::Strings({"rule-" + name})}});
        mCalendar->Put("rule-" + name, SyncTest::kRecurrence,
                       {{"owner", Value::Strings({"ev-" + name})},
                        {"frequency", Value::String("daily")},
                        {"until", Value::Date(until)}});
    }
    // Every 29 February, three times.
    const double leapDay = InstantIn("UTC", 2024, 2, 29, 12, 0);
    mCalendar->Put("ev-leap", SyncTest::kEvent,
                   {{"summary", Value::String("leap")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"all day", Value::Bool(true)},
                    {"start date", Value::Date(leapDay)},
                    {"end date", Value::Date(leapDay + 86400)},
                    {"recurrences", Value::Strings({"rule-leap"})}});
    mCalendar->Put("rule-leap", SyncTest::kRecurrence,
                   {{"owner", Value::Strings({"ev-leap"})},
                    {"frequency", Value::String("yearly")},
                    {"count", Value::Integer(3)}});
    // The last day of February, three times: 29 February, then the 28th.
    mCalendar->Put("ev-leaplast", SyncTest::kEvent,
                   {{"summary", Value::String("leaplast")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"all day", Value::Bool(true)},
                    {"start date", Value::Date(leapDay)},
                    {"end date", Value::Date(leapDay + 86400)},
                    {"recurrences", Value::Strings({"rule-leaplast"})}});
    mCalendar->Put("rule-leaplast", SyncTest::kRecurrence,
                   {{"owner", Value::Strings({"ev-leaplast"})},
                    {"frequency", Value::String("yearly")},
                    {"bymonth", Value::Array({Value::Integer(2)})},
                    {"bymonthday", Value::Array({Value::Integer(-1)})},
                    {"count", Value::Integer(3)}});
    // Weekly from 6 January at 09:00 in Berlin, four times; the second moved
    // to 14:00 by a detached event.
    const double first = InstantIn("Europe/Berlin", 2025, 1, 6, 9, 0);
    const double moved = InstantIn("Europe/Berlin", 2025, 1, 13, 14, 0);
    mCalendar->Put("ev-series", SyncTest::kEvent,
                   {{"summary", Value::String("series")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"all day", Value::Bool(false)},
                    {"start date", Value::CalendarDate(first, "Europe/Berlin")},
                    {"end date", Value::CalendarDate(first + 3600, "Europe/Berlin")},
                    {"recurrences", Value::Strings({"rule-series"})},
                    {"detached events", Value::Strings({"moved-series"})}});
    mCalendar->Put("rule-series", SyncTest::kRecurrence,
                   {{"owner", Value::Strings({"ev-series"})},
                    {"frequency", Value::String("weekly")},
                    {"count", Value::Integer(4)}});
    mCalendar->Put("moved-series", SyncTest::kEvent,
                   {{"summary", Value::String("series")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"all day", Value::Bool(false)},
                    {"main event", Value::Strings({"ev-series"})},
                    {"original date", Value::CalendarDate(first + 7 * 86400, "Europe/Berlin")},
                    {"start date", Value::CalendarDate(moved, "Europe/Berlin")},
                    {"end date", Value::CalendarDate(moved + 3600, "Europe/Berlin")}});
    mCalendar->Sync();
    const std::map<std::string, std::string> given = Properties();

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [name, until] : ends) {
            SCOPED_TRACE(name);
            const Context::Appointment appointment = AppointmentOf("ev-" + name);
            ASSERT_TRUE(appointment);
            EXPECT_EQ(Occurrences({appointment}, false),
                      (std::vector<std::string>{"2025-01-30 00:00", "2025-01-31 00:00",
                                                "2025-02-01 00:00", "2025-02-02 00:00",
                                                "2025-02-03 00:00"}));
        }
        const Context::Appointment leap = AppointmentOf("ev-leap");
        ASSERT_TRUE(leap);
        EXPECT_EQ(
            Occurrences({leap}, false),
            (std::vector<std::string>{"2024-02-29 00:00", "2028-02-29 00:00", "2032-02-29 00:00"}));
        const Context::Appointment leapLast = AppointmentOf("ev-leaplast");
        ASSERT_TRUE(leapLast);
        EXPECT_EQ(
            Occurrences({leapLast}, false),
            (std::vector<std::string>{"2024-02-29 00:00", "2025-02-28 00:00", "2026-02-28 00:00"}));
        const Context::Appointment series = AppointmentOf("ev-series");
        const Context::Appointment replacement = AppointmentOf("moved-series");
        ASSERT_TRUE(series);
        ASSERT_TRUE(replacement);
        EXPECT_EQ(Occurrences({series, replacement}, true),
                  (std::vector<std::string>{"2025-01-06 08:00Z", "2025-01-13 13:00Z",
                                            "2025-01-20 08:00Z", "2025-01-27 08:00Z"}));
        EXPECT_EQ(Properties(), given);
    };
    Sync();
    check("pulled");
    Sync();
    check("synced again");
    mZone.reset();
    mZone.emplace(GetParam().later);
    Sync();
    check("after the zone changed");
}

// The end of a series of days given as a plain instant on another clock:
// the end of 3 February as a planner in another zone sends it, or that
// day's noon there. Where the instant names the same time of another day
// on another zone's clock (14 hours ahead of GMT and 10 behind), the day
// in GMT is taken and that is said, but on the giving zone's own clock.
// Noon 12 hours behind GMT is midnight GMT, where the calendar keeps days:
// its day there, said on the clock that reads it as noon.
TEST_P(CalendarDays, AnEndGivenOnAnotherClockIsThatClocksDay) {
    struct End {
        const char* name;
        const char* zone;
        int hour, minute, second;
        // The last day, and whether that is said, with the planner on the
        // giving zone's clock and on another.
        int ownDay;
        bool ownSaid;
        int otherDay;
        bool otherSaid;
    };
    const End ends[] = {
        {"newyork-end", "America/New_York", 23, 59, 59, 3, false, 3, false},
        {"tokyo-end", "Asia/Tokyo", 23, 59, 59, 3, false, 3, false},
        {"berlin-noon", "Europe/Berlin", 12, 0, 0, 3, false, 3, false},
        {"kiritimati-end", "Pacific/Kiritimati", 23, 59, 59, 3, false, 3, true},
        {"kiritimati-noon", "Pacific/Kiritimati", 12, 0, 0, 3, false, 2, true},
        {"chatham-noon", "Pacific/Chatham", 12, 0, 0, 3, false, 2, true},
        {"gmt12-noon", "Etc/GMT+12", 12, 0, 0, 4, true, 4, false},
    };
    const double noon30 = InstantIn("UTC", 2025, 1, 30, 12, 0);
    for (const End& end : ends) {
        mCalendar->Put("ev-" + std::string(end.name), SyncTest::kEvent,
                       {{"summary", Value::String(end.name)},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(true)},
                        {"start date", Value::Date(noon30)},
                        {"end date", Value::Date(noon30 + 86400)},
                        {"recurrences", Value::Strings({"rule-" + std::string(end.name)})}});
        mCalendar->Put("rule-" + std::string(end.name), SyncTest::kRecurrence,
                       {{"owner", Value::Strings({"ev-" + std::string(end.name)})},
                        {"frequency", Value::String("daily")},
                        {"until", Value::Date(InstantIn(end.zone, 2025, 2, 3, end.hour, end.minute,
                                                        end.second))}});
    }
    mCalendar->Sync();
    testing::internal::CaptureStderr();
    Sync();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        const bool own = std::string(end.zone) == GetParam().zone;
        const Context::Appointment appointment = AppointmentOf("ev-" + std::string(end.name));
        ASSERT_TRUE(appointment);
        std::vector<std::string> days;
        for (int day = 30; day <= 31; ++day) {
            days.push_back(Text(Time(Date(2025, 1, day, 0, 0)), false));
        }
        for (int day = 1; day <= (own ? end.ownDay : end.otherDay); ++day) {
            days.push_back(Text(Time(Date(2025, 2, day, 0, 0)), false));
        }
        EXPECT_EQ(Occurrences({appointment}, false), days);
        EXPECT_EQ(log.find("\"" + std::string(end.name) + "\"") != std::string::npos,
                  own ? end.ownSaid : end.otherSaid)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarDays, testing::ValuesIn(kZonePairs),
                         [](const testing::TestParamInfo<ZonePair>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
