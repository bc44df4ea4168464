// One table of event shapes (starts floating, in a zone and in UTC, COUNT
// and UNTIL, month ends, dates outside the planner's years, days, excluded
// dates, lengths below 0 and past the last day) through each door a date
// and a rule come in by: an exchange file's import, and the desktop
// calendar's sync, whose scripted calendar application is on the other side
// of a real engine store. Every door comes to the same verdict, held
// exactly or said and refused, and the calendar's records stay as they are
// through the pull, a planner edit, its push and the next syncs. It runs in
// a zone east of Greenwich and one west of it. The occurrences a standard
// reader takes were worked out with python-dateutil, never with this
// program.
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <Carbon/EventClock.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

using MacFramework::String;
using SyncTest::Value;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;

namespace {

enum Verdict {
    kHeld,         // the series, exactly
    kRuleRefused,  // the event once, at its start; the rule said and left
    kEventRefused, // nothing taken; the start said and left
    kLengthRefused // the event at its start, of no length; the end said and left
};

struct Row {
    const char* name;
    // As iCalendar writes them: a date alone for a day, "Z" for UTC.
    const char* dtstart;
    const char* tzid;
    const char* rrule;
    const char* exdate; // comma-separated
    const char* dtend;
    const char* duration;
    Verdict east;
    Verdict west;
    // A standard reader's: in UTC ("Z") for a start in a zone or in UTC,
    // else on the local clock; all of a series that ends, the first ones
    // otherwise.
    std::vector<const char*> occurrences;
    // The calendar gives the days with the zone the planner runs in, at
    // their midnight, rather than as plain dates.
    bool zonedDays = false;
    // The calendar cannot hold the row: a date in a zone this system does
    // not know.
    bool importOnly = false;
    // The zone the excluded dates are given in, where it is not the start's.
    const char* exdateZone = "";
};

// clang-format off
const Row kRows[] = {
    {"FloatingWeeklyCount", "20240115T090000", "", "FREQ=WEEKLY;COUNT=3", "", "", "PT1H",
     kHeld, kHeld, {"2024-01-15 09:00", "2024-01-22 09:00", "2024-01-29 09:00"}},
    {"FloatingUntilBeforeTheTimeOfDay", "20240120T090000", "", "FREQ=DAILY;UNTIL=20240124T080000",
     "", "", "", kHeld, kHeld,
     {"2024-01-20 09:00", "2024-01-21 09:00", "2024-01-22 09:00", "2024-01-23 09:00"}},
    {"FloatingWeeksBeginOnMonday", "20240115T090000", "", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU",
     "", "", "", kHeld, kHeld,
     {"2024-01-15 09:00", "2024-01-21 09:00", "2024-01-29 09:00", "2024-02-04 09:00",
      "2024-02-12 09:00", "2024-02-18 09:00"}},
    {"FloatingExceptionAtAnotherTime", "20240115T090000", "", "FREQ=DAILY;COUNT=3",
     "20240116T100000", "", "", kHeld, kHeld,
     {"2024-01-15 09:00", "2024-01-16 09:00", "2024-01-17 09:00"}},
    {"MonthlyOnTheFifteenthCount", "20240115T090000", "", "FREQ=MONTHLY;COUNT=4", "", "", "",
     kHeld, kHeld,
     {"2024-01-15 09:00", "2024-02-15 09:00", "2024-03-15 09:00", "2024-04-15 09:00"}},
    // Every month of the series has a 30th.
    {"MonthlyOnTheThirtiethWhileEachMonthHasOne", "20240330T090000", "",
     "FREQ=MONTHLY;UNTIL=20241231T235959", "", "", "", kHeld, kHeld,
     {"2024-03-30 09:00", "2024-04-30 09:00", "2024-05-30 09:00", "2024-06-30 09:00",
      "2024-07-30 09:00", "2024-08-30 09:00", "2024-09-30 09:00", "2024-10-30 09:00",
      "2024-11-30 09:00", "2024-12-30 09:00"}},
    // 20:00 on Mondays in New York: Tuesdays at 02:00 in Berlin, Mondays at
    // 17:00 in Los Angeles.
    {"NewYorkMondayEveningsCount", "20240115T200000", "America/New_York",
     "FREQ=WEEKLY;BYDAY=MO;COUNT=3", "", "", "PT1H", kHeld, kHeld,
     {"2024-01-16 01:00Z", "2024-01-23 01:00Z", "2024-01-30 01:00Z"}},
    {"NewYorkExcludedMonday", "20240115T200000", "America/New_York",
     "FREQ=WEEKLY;BYDAY=MO;COUNT=4", "20240122T200000", "", "", kHeld, kHeld,
     {"2024-01-16 01:00Z", "2024-01-30 01:00Z", "2024-02-06 01:00Z"}},
    {"NewYorkUntilItsClocksChange", "20240115T090000", "America/New_York",
     "FREQ=WEEKLY;UNTIL=20240301T140000Z", "", "", "", kHeld, kHeld,
     {"2024-01-15 14:00Z", "2024-01-22 14:00Z", "2024-01-29 14:00Z", "2024-02-05 14:00Z",
      "2024-02-12 14:00Z", "2024-02-19 14:00Z", "2024-02-26 14:00Z"}},
    // New York changes its clocks on other days than Berlin, on the same
    // ones as Los Angeles.
    {"NewYorkWithoutEnd", "20240115T090000", "America/New_York", "FREQ=WEEKLY", "", "", "",
     kRuleRefused, kHeld,
     {"2024-01-15 14:00Z", "2024-01-22 14:00Z", "2024-01-29 14:00Z", "2024-02-05 14:00Z",
      "2024-02-12 14:00Z", "2024-02-19 14:00Z", "2024-02-26 14:00Z", "2024-03-04 14:00Z",
      "2024-03-11 13:00Z", "2024-03-18 13:00Z"}},
    {"UtcWednesdayNights", "20241211T233000Z", "", "FREQ=WEEKLY;BYDAY=WE;COUNT=3", "", "", "",
     kHeld, kHeld, {"2024-12-11 23:30Z", "2024-12-18 23:30Z", "2024-12-25 23:30Z"}},
    {"DaysWeeklyExcluded", "20240305", "", "FREQ=WEEKLY;COUNT=3", "20240312", "", "", kHeld,
     kHeld, {"2024-03-05 00:00", "2024-03-19 00:00"}},
    {"DaysGivenWithTheirZone", "20240305", "", "FREQ=WEEKLY;COUNT=3", "20240312", "", "", kHeld,
     kHeld, {"2024-03-05 00:00", "2024-03-19 00:00"}, true},
    // 31 January, 31 March, 31 May, 31 July; 29 February every fourth year;
    // the months with a fifth Friday.
    {"MonthlyOnTheThirtyFirstCount", "20240131T090000", "", "FREQ=MONTHLY;COUNT=4", "", "", "",
     kRuleRefused, kRuleRefused, {}},
    {"MonthlyOnTheThirtyFirst", "20240131T090000", "", "FREQ=MONTHLY", "", "", "", kRuleRefused,
     kRuleRefused, {}},
    {"YearlyOnLeapDay", "20240229T090000", "", "FREQ=YEARLY", "", "", "", kRuleRefused,
     kRuleRefused, {}},
    {"FifthFriday", "20240101T090000", "", "FREQ=MONTHLY;BYDAY=5FR", "", "", "", kRuleRefused,
     kRuleRefused, {}},
    {"UntilIn9999", "20240115T090000", "", "FREQ=DAILY;UNTIL=99991231T235959Z", "", "", "",
     kRuleRefused, kRuleRefused, {}},
    // The calendar's last day, wholly held: it ends where the calendar does.
    {"DayOnTheLastDay", "50001231", "", "", "", "50010101", "", kHeld, kHeld,
     {"5000-12-31 00:00"}},
    {"StartIn6000", "60000101T090000", "", "FREQ=DAILY", "", "", "", kEventRefused,
     kEventRefused, {}},
    {"StartIn5001", "50010101T000000", "", "", "", "", "", kEventRefused, kEventRefused, {}},
    {"StartIn1500", "15000101T090000", "", "FREQ=WEEKLY", "", "", "", kEventRefused,
     kEventRefused, {}},
    {"EndIn9999", "20240115T090000", "", "", "", "99991231T000000", "", kLengthRefused,
     kLengthRefused, {}},
    {"EndBeforeStart", "20240115T090000", "", "FREQ=DAILY;COUNT=2", "", "20240115T080000", "",
     kLengthRefused, kLengthRefused, {"2024-01-15 09:00", "2024-01-16 09:00"}},
    {"NegativeDuration", "20240115T090000", "", "", "", "", "-PT1H", kLengthRefused,
     kLengthRefused, {}},
    {"UnknownZone", "20240115T090000", "Mars/Olympus_Mons", "FREQ=WEEKLY", "", "", "",
     kEventRefused, kEventRefused, {}, false, true},
    // Daily at 02:30 in Berlin: on 27 October at the first 02:30 (00:30
    // UTC). An excluded time or an end at the second 02:30 (01:30 UTC), in
    // UTC or on a clock an hour ahead of it, is that instant, at which no
    // occurrence falls. Los Angeles changes its clocks a week later: a
    // series that ends before Berlin's change is held there too.
    {"BerlinExcludedAtTheSecondPass", "20241022T023000", "Europe/Berlin", "FREQ=DAILY;COUNT=10",
     "20241027T013000Z", "", "", kHeld, kRuleRefused,
     {"2024-10-22 00:30Z", "2024-10-23 00:30Z", "2024-10-24 00:30Z", "2024-10-25 00:30Z",
      "2024-10-26 00:30Z", "2024-10-27 00:30Z", "2024-10-28 01:30Z", "2024-10-29 01:30Z",
      "2024-10-30 01:30Z", "2024-10-31 01:30Z"}},
    {"BerlinExcludedAtTheSecondPassInLagos", "20241022T023000", "Europe/Berlin",
     "FREQ=DAILY;COUNT=10", "20241027T023000", "", "", kHeld, kRuleRefused,
     {"2024-10-22 00:30Z", "2024-10-23 00:30Z", "2024-10-24 00:30Z", "2024-10-25 00:30Z",
      "2024-10-26 00:30Z", "2024-10-27 00:30Z", "2024-10-28 01:30Z", "2024-10-29 01:30Z",
      "2024-10-30 01:30Z", "2024-10-31 01:30Z"},
     false, false, "Africa/Lagos"},
    {"BerlinExcludedAtTheFirstPass", "20241022T023000", "Europe/Berlin", "FREQ=DAILY;COUNT=10",
     "20241027T003000Z", "", "", kHeld, kRuleRefused,
     {"2024-10-22 00:30Z", "2024-10-23 00:30Z", "2024-10-24 00:30Z", "2024-10-25 00:30Z",
      "2024-10-26 00:30Z", "2024-10-28 01:30Z", "2024-10-29 01:30Z", "2024-10-30 01:30Z",
      "2024-10-31 01:30Z"}},
    {"BerlinEndsBeforeTheSecondPass", "20241022T023000", "Europe/Berlin",
     "FREQ=DAILY;UNTIL=20241027T012900Z", "", "", "", kHeld, kHeld,
     {"2024-10-22 00:30Z", "2024-10-23 00:30Z", "2024-10-24 00:30Z", "2024-10-25 00:30Z",
      "2024-10-26 00:30Z", "2024-10-27 00:30Z"}},
    {"BerlinEndsBeforeTheFirstPass", "20241022T023000", "Europe/Berlin",
     "FREQ=DAILY;UNTIL=20241027T002900Z", "", "", "", kHeld, kHeld,
     {"2024-10-22 00:30Z", "2024-10-23 00:30Z", "2024-10-24 00:30Z", "2024-10-25 00:30Z",
      "2024-10-26 00:30Z"}},
    // Spellings of series the planner holds: the last day of each month from
    // the 31st, and every weekday of a daily rule.
    {"MonthlyOnTheLastDay", "20240131T090000", "", "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4", "", "",
     "", kHeld, kHeld,
     {"2024-01-31 09:00", "2024-02-29 09:00", "2024-03-31 09:00", "2024-04-30 09:00"}},
    {"DailyOnWeekdays", "20240111T090000", "", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=4", "", "",
     "", kHeld, kHeld,
     {"2024-01-11 09:00", "2024-01-12 09:00", "2024-01-15 09:00", "2024-01-16 09:00"}},
};
// clang-format on

bool IsUTC(const Row& row) {
    return std::string(row.dtstart).back() == 'Z';
}
bool IsDay(const Row& row) {
    return std::string(row.dtstart).size() == 8;
}
bool InZone(const Row& row) {
    return IsUTC(row) || *row.tzid != 0;
}

// The time of a planner occurrence as the table writes it.
std::string Text(Time time, bool utc) {
    char text[32];
    if (utc) {
        const auto seconds =
            static_cast<std::time_t>(std::llround(time.AsAbsoluteTime())) + 978307200;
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

std::vector<std::string> Occurrences(const AppointmentRecord& appointment, std::size_t atMost,
                                     bool utc) {
    std::vector<std::string> times;
    for (Time at = appointment.NextOccurrence(Time(), false);
         at.IsSet() && !at.IsNever() && times.size() < atMost;
         at = appointment.NextOccurrence(at, false)) {
        times.push_back(Text(at, utc));
    }
    return times;
}

// The series the appointment holds is the row's verdict: all of a series
// that ends, and one more than the table lists of an endless one, so that a
// series that ends too early shows.
void ExpectVerdict(const AppointmentRecord& appointment, const Row& row, Verdict verdict) {
    const bool utc = InZone(row);
    const bool ends = *row.rrule == 0 ||
                      std::string(row.rrule).find("COUNT") != std::string::npos ||
                      std::string(row.rrule).find("UNTIL") != std::string::npos;
    if (verdict == kLengthRefused) {
        EXPECT_EQ(appointment.GetDuration(), 0);
    }
    if (verdict == kHeld || (verdict == kLengthRefused && !row.occurrences.empty())) {
        std::vector<std::string> expected(row.occurrences.begin(), row.occurrences.end());
        std::vector<std::string> held = Occurrences(appointment, expected.size() + 1, utc);
        if (!ends) {
            ASSERT_EQ(held.size(), expected.size() + 1);
            held.pop_back();
        }
        EXPECT_EQ(held, expected);
        return;
    }
    EXPECT_EQ(appointment.GetRepeatType(), kRepeatNone);
}

// A wall-clock text of the table ("20240115T090000", "20240115") on a
// zone's clock (null: the local one) as an instant.
double InstantOf(const std::string& text, CFTimeZoneRef zone) {
    CFGregorianDate wall{};
    wall.year = std::stoi(text.substr(0, 4));
    wall.month = static_cast<SInt8>(std::stoi(text.substr(4, 2)));
    wall.day = static_cast<SInt8>(std::stoi(text.substr(6, 2)));
    if (text.size() > 8) {
        wall.hour = static_cast<SInt8>(std::stoi(text.substr(9, 2)));
        wall.minute = static_cast<SInt8>(std::stoi(text.substr(11, 2)));
    }
    return CFGregorianDateGetAbsoluteTime(wall, zone);
}

Value ZoneNamed(const char* name) {
    return Value::Adopt(CFTimeZoneCreateWithName(nullptr, String::UTF8(name).Get(), false));
}

// A date of the row as the calendar application gives it: a day at 12:00
// GMT (or at its midnight in the planner's zone), a time in its zone or in
// UTC as a date with that zone, a floating time as a plain date.
Value CalendarDateOf(const Row& row, const std::string& text) {
    if (text.size() == 8) {
        if (row.zonedDays) {
            const Value local = Value::Adopt(CFTimeZoneCopySystem());
            return Value::CalendarDate(
                InstantOf(text, static_cast<CFTimeZoneRef>(local.Get())),
                String::Retain(CFTimeZoneGetName(static_cast<CFTimeZoneRef>(local.Get())))
                    .to_utf8()
                    .c_str());
        }
        return Value::Date(InstantOf(text, nullptr) + 12 * 3600);
    }
    if (text.back() == 'Z') {
        return Value::CalendarDate(InstantOf(text, nullptr), "UTC");
    }
    if (*row.tzid != 0) {
        const Value zone = ZoneNamed(row.tzid);
        return Value::CalendarDate(InstantOf(text, static_cast<CFTimeZoneRef>(zone.Get())),
                                   row.tzid);
    }
    const Value local = Value::Adopt(CFTimeZoneCopySystem());
    return Value::Date(InstantOf(text, static_cast<CFTimeZoneRef>(local.Get())));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find(separator, from), text.size());
        parts.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

const std::map<std::string, const char*> kWeekdays = {
    {"SU", "sunday"},   {"MO", "monday"}, {"TU", "tuesday"}, {"WE", "wednesday"},
    {"TH", "thursday"}, {"FR", "friday"}, {"SA", "saturday"}};

// The rule's parts as the calendar's repeat rule record.
std::map<std::string, Value> RuleRecord(const Row& row, const std::string& owner) {
    std::map<std::string, Value> rule{{"owner", Value::Strings({owner})}};
    for (const std::string& part : Split(row.rrule, ';')) {
        const std::string name = part.substr(0, part.find('='));
        const std::string value = part.substr(part.find('=') + 1);
        if (name == "FREQ") {
            std::string lower = value;
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            rule["frequency"] = Value::String(lower);
        } else if (name == "INTERVAL" || name == "COUNT") {
            rule[name == "COUNT" ? "count" : "interval"] = Value::Integer(std::stoi(value));
        } else if (name == "UNTIL") {
            // An instant; the end of its day for a series of days.
            const Value local = Value::Adopt(CFTimeZoneCopySystem());
            rule["until"] = Value::Date(
                value.back() == 'Z' ? InstantOf(value, nullptr)
                : IsDay(row) ? InstantOf(value, static_cast<CFTimeZoneRef>(local.Get())) + 86399
                             : InstantOf(value, static_cast<CFTimeZoneRef>(local.Get())));
        } else if (name == "BYMONTHDAY") {
            rule["bymonthday"] = Value::Array({Value::Integer(std::stoi(value))});
        } else if (name == "BYDAY") {
            std::vector<std::string> days;
            std::vector<Value> ordinals;
            for (const std::string& entry : Split(value, ',')) {
                days.push_back(kWeekdays.at(entry.substr(entry.size() - 2)));
                ordinals.push_back(Value::Integer(
                    entry.size() > 2 ? std::stoi(entry.substr(0, entry.size() - 2)) : 0));
            }
            rule["bydaydays"] = Value::Strings(days);
            rule["bydayfreq"] = Value::Array(ordinals);
        }
    }
    return rule;
}

// The row's event as the calendar application gives it.
std::map<std::string, Value> EventRecord(const Row& row, const std::string& rule) {
    const Value start = CalendarDateOf(row, row.dtstart);
    std::map<std::string, Value> event{{"summary", Value::String(row.name)},
                                       {"calendar", Value::Strings({"cal-work"})},
                                       {"all day", Value::Bool(IsDay(row))},
                                       {"start date", start}};
    if (*row.dtend != 0) {
        event["end date"] = CalendarDateOf(row, row.dtend);
    } else {
        // Its own length, a day or none, in the start's form.
        const double length = *row.duration == 0     ? (IsDay(row) ? 86400.0 : 0.0)
                              : *row.duration == '-' ? -3600.0
                                                     : 3600.0;
        CFTypeRef value = start.Get();
        if (CFGetTypeID(value) == CFDateGetTypeID()) {
            event["end date"] =
                Value::Date(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + length);
        } else {
            const auto zoned = static_cast<CFCalendarDateRef>(value);
            event["end date"] = Value::Adopt(
                CFCalendarDateCreate(nullptr, CFCalendarDateGetAbsoluteTime(zoned) + length,
                                     CFCalendarDateGetTimeZone(zoned)));
        }
    }
    if (*row.exdate != 0) {
        Row exdateRow = row;
        if (*row.exdateZone != 0) {
            exdateRow.tzid = row.exdateZone;
        }
        std::vector<Value> dates;
        for (const std::string& date : Split(row.exdate, ',')) {
            dates.push_back(CalendarDateOf(exdateRow, date));
        }
        event["exception dates"] = Value::Array(dates);
    }
    if (!rule.empty()) {
        event["recurrences"] = Value::Strings({rule});
    }
    return event;
}

// The row as an exchange file's event, in the draft namespace this program
// writes, in a file of another program.
std::string ExchangeEvent(const Row& row) {
    const std::string zone = *row.tzid != 0 ? std::string(" tzid=\"") + row.tzid + "\"" : "";
    std::string event = "<xcal:vevent><xcal:dtstart" + zone + ">" + row.dtstart + "</xcal:dtstart>";
    if (*row.dtend != 0) {
        event += "<xcal:dtend" + zone + ">" + row.dtend + "</xcal:dtend>";
    }
    if (*row.duration != 0) {
        event += std::string("<xcal:duration>") + row.duration + "</xcal:duration>";
    }
    if (*row.rrule != 0) {
        event += std::string("<xcal:rrule>") + row.rrule + "</xcal:rrule>";
    }
    if (*row.exdate != 0) {
        event += "<xcal:exdate" +
                 (*row.exdateZone != 0 ? std::string(" tzid=\"") + row.exdateZone + "\"" : zone) +
                 ">" + row.exdate + "</xcal:exdate>";
    }
    return event + "</xcal:vevent>";
}

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String& /*text*/,
                   const String& /*message*/) override {
        std::string& list = byTask[wish.to_utf8()];
        list +=
            (list.empty() ? "" : " ") + element.to_utf8().substr(element.to_utf8().find(':') + 1);
    }
    std::map<std::string, std::string> byTask;
};

// Every property of every record, as "<record> <key>" to its description.
std::map<std::string, std::string> Properties(const SyncTest::ScriptedCalendarClient& calendar) {
    std::map<std::string, std::string> properties;
    for (const auto& [id, record] : calendar.Records()) {
        for (const auto& [key, value] : record.properties) {
            if (value) {
                properties[id + " " + key] = value.Describe();
            }
        }
    }
    return properties;
}

class CalendarDoors : public CalendarSyncFixture, public testing::WithParamInterface<const char*> {
protected:
    CalendarDoors()
        : CalendarSyncFixture("Work1") {}

    void Sync() {
        ICalSyncManager::SyncDocument(*mDocument, ICalSyncManager::kFullSync,
                                      ICalSyncManager::kBlock);
        mCalendar->Sync();
    }
    // The row's event, and its rule, in the calendar application.
    void Put(const Row& row) {
        const std::string event = std::string("ev-") + row.name;
        const std::string rule = *row.rrule != 0 ? std::string("rule-") + row.name : "";
        mCalendar->Put(event, SyncTest::kEvent, EventRecord(row, rule));
        if (!rule.empty()) {
            mCalendar->Put(rule, SyncTest::kRecurrence, RuleRecord(row, event));
        }
    }
    // The appointment the planner holds for the calendar's event; null when
    // it took none.
    Context::Appointment AppointmentOf(const Row& row) {
        const Vantrell::Merrow::ICalRecord* record = mDocument->GetICalCalendarDB().FindRecord(
            String::UTF8(std::string("ev-") + row.name).Get());
        if (record == nullptr || record->GetAppointmentID() == 0) {
            return {};
        }
        return mDocument->FindAppointment(record->GetAppointmentID());
    }
    Verdict VerdictHere(const Row& row) const {
        return std::string(GetParam()) == "Europe/Berlin" ? row.east : row.west;
    }

    ScopedTimeZone mZone{GetParam()};
    FixedClock mTime{Date(2024, 1, 1, 12, 0)};
};

TEST_P(CalendarDoors, EveryDoorComesToTheSameVerdictAndTheCalendarKeepsItsRecords) {
    // The import.
    std::map<std::string, Wish> imported;
    Reports reports;
    DesktopContext context(false);
    {
        std::string tasks;
        for (const Row& row : kRows) {
            tasks += std::string("<task><name>") + row.name + "</name><anywhere/><byCalendar>" +
                     ExchangeEvent(row) + "</byCalendar></task>";
        }
        const std::vector<Wish> wishes =
            TestSupport::InsertExchangeOutline(context, tasks, reports);
        for (const Wish& wish : wishes) {
            imported[wish->GetName().to_utf8()] = wish;
        }
    }

    // The calendar's pull.
    for (const Row& row : kRows) {
        if (!row.importOnly) {
            Put(row);
        }
    }
    mCalendar->Sync();
    const std::map<std::string, std::string> given = Properties(*mCalendar);
    testing::internal::CaptureStderr();
    Sync();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Properties(*mCalendar), given);

    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Verdict verdict = VerdictHere(row);
        // The import: what it reports, and what it holds.
        std::string expectedReports;
        switch (verdict) {
        case kHeld:
            break;
        case kRuleRefused:
            expectedReports = "rrule";
            break;
        case kEventRefused:
            // Said once, and the event left out: nothing of it is read on.
            expectedReports = "dtstart";
            break;
        case kLengthRefused:
            expectedReports = *row.dtend != 0 ? "dtend" : "duration";
            break;
        }
        EXPECT_EQ(reports.byTask[row.name], expectedReports);
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(imported.at(row.name)->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), verdict == kEventRefused ? 0u : 1u);
        if (verdict != kEventRefused) {
            ExpectVerdict(*appointments[0], row, verdict);
        }
        if (row.importOnly) {
            continue;
        }

        // The calendar's: the same, said in the sync's log where it is not
        // held.
        const Context::Appointment appointment = AppointmentOf(row);
        EXPECT_EQ(log.find(std::string("\"") + row.name + "\"") != std::string::npos,
                  verdict != kHeld)
            << log;
        if (verdict == kEventRefused) {
            EXPECT_FALSE(appointment);
            continue;
        }
        ASSERT_TRUE(appointment);
        ExpectVerdict(*appointment, row, verdict);
        if (verdict != kHeld && !IsDay(row)) {
            EXPECT_EQ(Text(appointment->GetStartTime(), false),
                      Text(appointments[0]->GetStartTime(), false));
        }
    }

    // A planner edit and its push: the calendar's records change by the
    // notes alone, and stay so sync after sync.
    const std::map<std::string, std::string> pulled = Properties(*mCalendar);
    mDocument->Perform(std::make_unique<TestSupport::TestAction>([&] {
        for (const Row& row : kRows) {
            if (const Context::Appointment appointment = AppointmentOf(row)) {
                appointment->SetNotes(String::UTF8("edited"));
            }
        }
    }));
    Sync();
    std::map<std::string, std::string> expected = pulled;
    for (const Row& row : kRows) {
        if (AppointmentOf(row)) {
            expected[std::string("ev-") + row.name + " description"] =
                Value::String("edited").Describe();
        }
    }
    EXPECT_EQ(Properties(*mCalendar), expected);
    Sync();
    Sync();
    EXPECT_EQ(Properties(*mCalendar), expected);
}

// A series pulled from New York's clock and changed in the planner goes
// back on that clock: its start, end and excluded dates with their zone, its
// days and end as New York shows them, so that each occurrence stays at its
// instant (20:00 on Mondays there, whatever the planner's zone).
TEST_P(CalendarDoors, AChangedSeriesGoesBackOnTheClockOfItsZone) {
    const Row row{"Call",
                  "20240115T200000",
                  "America/New_York",
                  "FREQ=WEEKLY;BYDAY=MO;COUNT=4",
                  "20240122T200000",
                  "",
                  "PT1H",
                  kHeld,
                  kHeld,
                  {}};
    Put(row);
    mCalendar->Sync();
    Sync();
    const Context::Appointment call = AppointmentOf(row);
    ASSERT_TRUE(call);
    ASSERT_NE(call->GetRepeatType(), kRepeatNone);
    // Longer, and a week more.
    mDocument->Perform(std::make_unique<TestSupport::TestAction>([&] {
        call->SetDuration(90);
        call->SetRepeatLastTime(call->GetRepeatLastTime() + Minutes(7 * 1440));
    }));
    Sync();
    EXPECT_EQ(mCalendar->Describe("ev-Call", "start date"),
              "2024-01-16T01:00:00Z (America/New_York)");
    EXPECT_EQ(mCalendar->Describe("ev-Call", "end date"),
              "2024-01-16T02:30:00Z (America/New_York)");
    EXPECT_EQ(mCalendar->Describe("ev-Call", "exception dates"),
              "[2024-01-23T01:00:00Z (America/New_York)]");
    EXPECT_EQ(mCalendar->Describe("rule-Call", "frequency"), Value::String("weekly").Describe());
    EXPECT_EQ(mCalendar->Describe("rule-Call", "bydaydays"), Value::Strings({"monday"}).Describe());
    EXPECT_EQ(mCalendar->Describe("rule-Call", "weekstartday"), Value::String("monday").Describe());
    // The last occurrence's day, 12 February, to its end in New York.
    EXPECT_EQ(mCalendar->Describe("rule-Call", "until"), "2024-02-13T04:59:59Z");
    EXPECT_EQ(mCalendar->Describe("rule-Call", "count"), "-");
}

// The calendar moves a series by its event alone, its rule as it was: the
// rule goes on from the new start, on its zone's clock (Mondays and
// Wednesdays at 17:00 in New York are 23:00 in Berlin on the same days, where
// 20:00 was the next day's 02:00).
TEST_P(CalendarDoors, ASeriesMovedByItsEventKeepsItsRule) {
    const Row row{"Call",
                  "20240115T200000",
                  "America/New_York",
                  "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4",
                  "",
                  "",
                  "PT1H",
                  kHeld,
                  kHeld,
                  {}};
    Put(row);
    mCalendar->Sync();
    Sync();
    const Row moved{"Call", "20240115T170000", "America/New_York", "", "", "", "PT1H", kHeld, kHeld,
                    {}};
    mCalendar->Set("ev-Call", "start date", CalendarDateOf(moved, moved.dtstart));
    mCalendar->Set("ev-Call", "end date", CalendarDateOf(moved, "20240115T180000"));
    mCalendar->Sync();
    Sync();
    const Context::Appointment call = AppointmentOf(row);
    ASSERT_TRUE(call);
    EXPECT_EQ(Occurrences(*call, 5, true),
              (std::vector<std::string>{"2024-01-15 22:00Z", "2024-01-17 22:00Z",
                                        "2024-01-22 22:00Z", "2024-01-24 22:00Z"}));
}

// A rule the planner refused stays the calendar's through the planner's
// edits, until the planner gives the event a rule of its own, which takes
// the calendar's record; deleting the event deletes both.
TEST_P(CalendarDoors, ARefusedRuleStaysUntilThePlannerReplacesOrDeletesIt) {
    const Row row{"Rent",       "20240131T090000", "", "FREQ=MONTHLY", "", "", "PT1H",
                  kRuleRefused, kRuleRefused,      {}};
    Put(row);
    mCalendar->Sync();
    Sync();
    const Context::Appointment rent = AppointmentOf(row);
    ASSERT_TRUE(rent);
    EXPECT_EQ(rent->GetRepeatType(), kRepeatNone);
    mDocument->Perform(std::make_unique<TestSupport::TestAction>(
        [&] { rent->SetStartTime(rent->GetStartTime() + Minutes(60)); }));
    Sync();
    EXPECT_EQ(mCalendar->Describe("rule-Rent", "frequency"), Value::String("monthly").Describe());
    EXPECT_EQ(mCalendar->Describe("ev-Rent", "recurrences"),
              Value::Strings({"rule-Rent"}).Describe());

    mDocument->Perform(std::make_unique<TestSupport::TestAction>(
        [&] { rent->SetRecurrence(String::UTF8("FREQ=WEEKLY;BYDAY=WE")); }));
    Sync();
    Sync();
    int rules = 0;
    for (const auto& [id, record] : mCalendar->Records()) {
        rules += record.entity == SyncTest::kRecurrence;
    }
    EXPECT_EQ(rules, 1);
    EXPECT_EQ(mCalendar->Describe("rule-Rent", "frequency"), Value::String("weekly").Describe());
    EXPECT_EQ(mCalendar->Describe("ev-Rent", "recurrences"),
              Value::Strings({"rule-Rent"}).Describe());
    EXPECT_EQ(rent->GetRecurrence().to_utf8(), "FREQ=WEEKLY;INTERVAL=1;BYDAY=WE");

    mDocument->Perform(
        std::make_unique<TestSupport::TestAction>([&] { rent->GetWish()->DeleteSection(false); }));
    Sync();
    EXPECT_EQ(mCalendar->Find("ev-Rent"), nullptr);
    EXPECT_EQ(mCalendar->Find("rule-Rent"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarDoors,
                         testing::Values("Europe/Berlin", "America/Los_Angeles"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "Europe/Berlin" ? "East" : "West";
                         });

} // namespace
