// Every field that names a time, at the second instant of the hours the
// zones of the system's tz database repeat when their clocks are put back
// (1970 to 2037), through every door a time comes in or goes out by: an
// exchange file's import, the desktop calendar's pull, and its push of what
// it pulled and of what the person set in the planner. The value is given
// in UTC, an instant, and the planner runs in the value's own zone (where
// its local clock shows that time twice) or in Tokyo's (where it shows it
// once). Each is held exactly, or refused in words; none is taken for
// another instant. The push gives back every value the planner pulled
// there as the calendar holds it, after an edit that leaves the value
// alone; and, the planner in Tokyo, sends a time the person set there
// which the event's zone shows twice as its instant.
// The series' occurrences are libical's, on the zone's clock, each at the
// instant that clock first shows it at (a daily series at the repeated
// time stands at its first pass, as RFC 5545 reads it); an excluded time
// and an end are instants compared with theirs. A seeded slice of
// zones runs with the other tests; the sweep of every zone is opt-in
// (run it by name, with --gtest_also_run_disabled_tests) and prints the
// table of verdicts.
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"
#include "planner/support/TestAction.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/ExchangeOutline.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <Carbon/EventClock.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using MacFramework::String;
using SyncTest::Value;

namespace {

constexpr double kUnixEpochIn2001 = 978307200.0;
constexpr const char* kOtherZone = "Asia/Tokyo";
// The daily series of the excluded time and of the end: from so many days
// before the repeated hour, so many times.
constexpr int kDaysBefore = 3;
constexpr int kTimes = 5;
// The zones of the slice that runs with the other tests.
constexpr std::size_t kZonesInTheSlice = 6;

enum Verdict { kHeld, kRefused, kSilent, kShownAtTheFirst };

// A repeated hour: the zone, the second instant of a time in it and the
// first instant of the same time.
struct Change {
    std::string zone;
    double second;
    double first;
};

// The zones of the system's tz database.
std::vector<std::string> DatabaseZones() {
    std::vector<std::string> zones;
    std::ifstream data("/usr/share/zoneinfo/tzdata.zi");
    std::string line;
    while (std::getline(data, line)) {
        if (line.rfind("Z ", 0) == 0) {
            zones.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return zones;
}

class Zone {
public:
    explicit Zone(const std::string& name)
        : mZone(CFTimeZoneCreateWithName(nullptr, String::UTF8(name).Get(), false)) {}
    ~Zone() {
        if (mZone != nullptr) {
            CFRelease(mZone);
        }
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;
    CFTimeZoneRef Get() const { return mZone; }

private:
    CFTimeZoneRef mZone;
};

// Each change of the zone's clock from 1970 to 2037 that puts it back by a
// whole number of minutes: half an hour into the repeat (less for a
// shorter one), or its first minute.
std::vector<Change> ChangesOf(const std::string& name) {
    std::vector<Change> changes;
    const Zone zone(name);
    if (zone.Get() == nullptr) {
        return changes;
    }
    const double from = 0 - kUnixEpochIn2001;
    const double to = 2145916800.0 - kUnixEpochIn2001; // 2038
    for (double at = CFTimeZoneGetNextDaylightSavingTimeTransition(zone.Get(), from);
         at > from && at < to;) {
        const double next = CFTimeZoneGetNextDaylightSavingTimeTransition(zone.Get(), at);
        if (next <= at) {
            break;
        }
        const double back = CFTimeZoneGetSecondsFromGMT(zone.Get(), at - 1) -
                            CFTimeZoneGetSecondsFromGMT(zone.Get(), at);
        if (back < 60 || std::fmod(back, 60) != 0) {
            at = next;
            continue;
        }
        const double into = 60.0 * std::min(30.0, std::floor(back / 120.0));
        changes.push_back({name, at + into, at + into - back});
        at = next;
    }
    return changes;
}

struct Wall {
    int year, month, day, hour, minute;
};

Wall WallIn(double instant, CFTimeZoneRef zone) {
    const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(instant, zone);
    return {date.year, date.month, date.day, date.hour, date.minute};
}

double InstantOf(const Wall& wall, CFTimeZoneRef zone) {
    CFGregorianDate date{};
    date.year = wall.year;
    date.month = static_cast<SInt8>(wall.month);
    date.day = static_cast<SInt8>(wall.day);
    date.hour = static_cast<SInt8>(wall.hour);
    date.minute = static_cast<SInt8>(wall.minute);
    return CFGregorianDateGetAbsoluteTime(date, zone);
}

Wall DaysLater(Wall wall, int days) {
    std::tm parts{};
    parts.tm_year = wall.year - 1900;
    parts.tm_mon = wall.month - 1;
    parts.tm_mday = wall.day + days;
    parts.tm_hour = 12;
    timegm(&parts);
    wall.year = parts.tm_year + 1900;
    wall.month = parts.tm_mon + 1;
    wall.day = parts.tm_mday;
    return wall;
}

std::string Basic(const Wall& wall, bool utc) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00%s", wall.year, wall.month, wall.day,
                  wall.hour, wall.minute, utc ? "Z" : "");
    return text;
}

std::string UTC(double instant) {
    return Basic(WallIn(instant, nullptr), true);
}

// The daily series on the zone's clock at the time of the repeated hour,
// from a few days before: its start on that clock and its occurrences, as
// instants.
struct Series {
    Wall start;
    std::vector<double> occurrences;
};

// The occurrences are libical's recurrence iterator's, on the zone's wall
// clock, each at the instant that clock first shows it at.
Series SeriesAt(const Change& change) {
    const Zone zone(change.zone);
    Series series;
    series.start = DaysLater(WallIn(change.first, zone.Get()), -kDaysBefore);
    const std::string rule = "FREQ=DAILY;COUNT=" + std::to_string(kTimes);
    icalrecur_iterator* iterator =
        icalrecur_iterator_new(icalrecurrencetype_from_string(rule.c_str()),
                               icaltime_from_string(Basic(series.start, false).c_str()));
    if (iterator == nullptr) {
        icalerror_clear_errno();
        return series;
    }
    for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(iterator)) {
        series.occurrences.push_back(
            InstantOf(Wall{next.year, next.month, next.day, next.hour, next.minute}, zone.Get()));
    }
    icalrecur_iterator_free(iterator);
    return series;
}

enum Field { kStart, kEnd, kDue, kExcluded, kUntil, kReplaced, kFields };
constexpr std::array<const char*, kFields> kFieldNames = {
    "start", "end", "due date", "excluded time", "end of the series", "occurrence replaced"};

// Verdicts by field, door and whether the planner runs in the value's zone.
class Table {
public:
    void Count(Field field, const char* door, bool same, Verdict verdict,
               const std::string& detail) {
        ++mCounts[{field, door, same}][verdict];
        if (verdict == kSilent && mExamples.size() < 12) {
            mExamples.push_back(std::string(kFieldNames[field]) + " at the " + door + ", planner " +
                                (same ? "in the value's zone" : "elsewhere") + ": " + detail);
        }
    }
    void Print() const {
        std::printf("| field | door | planner zone | held exactly | refused in words | kept by the "
                    "calendar, shown at the first pass | silently different |\n");
        std::printf("| --- | --- | --- | --- | --- | --- | --- |\n");
        for (const auto& [key, counts] : mCounts) {
            const auto& [field, door, same] = key;
            std::printf("| %s | %s | %s | %d | %d | %d | %d |\n", kFieldNames[field], door.c_str(),
                        same ? "same" : "other", counts[kHeld], counts[kRefused],
                        counts[kShownAtTheFirst], counts[kSilent]);
        }
    }
    void Expect() const {
        int silent = 0;
        for (const auto& [key, counts] : mCounts) {
            silent += counts[kSilent];
        }
        std::string examples;
        for (const std::string& example : mExamples) {
            examples += "\n  " + example;
        }
        EXPECT_EQ(silent, 0) << examples;
    }

private:
    std::map<std::tuple<int, std::string, bool>, std::array<int, 4>> mCounts;
    std::vector<std::string> mExamples;
};

bool Near(double a, double b) {
    return std::abs(a - b) < 60.0;
}

std::vector<double> Instants(const AppointmentRecord& event) {
    std::vector<double> instants;
    for (Time at = event.NextOccurrence(Time(), false);
         at.IsSet() && !at.IsNever() && instants.size() <= kTimes;
         at = event.NextOccurrence(at, false)) {
        instants.push_back(at.AsAbsoluteTime());
    }
    return instants;
}

bool SameInstants(const std::vector<double>& a, const std::vector<double>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), Near);
}

// A series' verdict: its occurrences, or refused in words and standing once.
Verdict JudgeSeries(const AppointmentRecord* event, const std::vector<double>& expected, bool said,
                    std::string& detail) {
    if (event != nullptr && SameInstants(Instants(*event), expected)) {
        return kHeld;
    }
    if (said && (event == nullptr || event->GetRepeatType() == kRepeatNone)) {
        return kRefused;
    }
    detail = event == nullptr ? "left out" : std::to_string(Instants(*event).size()) + " held";
    return kSilent;
}

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String&, const String&, const String&) override {
        said[wish.to_utf8()] = true;
    }
    void EventLeftOut(const String& wish, const String&, const String&, const String&) override {
        said[wish.to_utf8()] = true;
    }
    std::map<std::string, bool> said;
};

std::string Name(Field field, std::size_t index) {
    return std::string(1, static_cast<char>('a' + field)) + std::to_string(index);
}

// The exchange import of every change's fields, the planner in the zone.
void ThroughTheImport(const std::vector<Change>& changes, bool same, Table& table) {
    std::string tasks;
    auto task = [&](const std::string& name, const std::string& event) {
        tasks += "<task><name>" + name + "</name><anywhere/><byCalendar><xcal:vevent>" + event +
                 "</xcal:vevent></byCalendar></task>";
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        const Series series = SeriesAt(change);
        const std::string zoned = "<xcal:dtstart tzid=\"" + change.zone + "\">" +
                                  Basic(series.start, false) + "</xcal:dtstart>";
        task(Name(kStart, i), "<xcal:dtstart>" + UTC(change.second) +
                                  "</xcal:dtstart><xcal:duration>PT30M</xcal:duration>");
        task(Name(kEnd, i), "<xcal:dtstart>" + UTC(change.second - 3600) +
                                "</xcal:dtstart><xcal:dtend>" + UTC(change.second) +
                                "</xcal:dtend>");
        task(Name(kExcluded, i), zoned + "<xcal:rrule>FREQ=DAILY;COUNT=" + std::to_string(kTimes) +
                                     "</xcal:rrule><xcal:exdate>" + UTC(change.second) +
                                     "</xcal:exdate>");
        task(Name(kUntil, i),
             zoned + "<xcal:rrule>FREQ=DAILY;UNTIL=" + UTC(change.second - 60) + "</xcal:rrule>");
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    std::map<std::string, Context::Appointment> events;
    for (const Wish& wish : wishes) {
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
        if (!appointments.empty()) {
            events[wish->GetName().to_utf8()] = appointments[0];
        }
    }
    auto event = [&](Field field, std::size_t i) -> const AppointmentRecord* {
        const auto found = events.find(Name(field, i));
        return found == events.end() ? nullptr : found->second.Get();
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        const Series series = SeriesAt(change);
        std::string detail;
        // The start.
        const AppointmentRecord* start = event(kStart, i);
        Verdict verdict = kSilent;
        if (start != nullptr && Near(start->GetStartTime().AsAbsoluteTime(), change.second)) {
            verdict = kHeld;
        } else if (start == nullptr && reports.said[Name(kStart, i)]) {
            verdict = kRefused;
        }
        table.Count(kStart, "exchange import", same, verdict,
                    change.zone + " " + UTC(change.second));
        // The end.
        const AppointmentRecord* end = event(kEnd, i);
        verdict = kSilent;
        if (end != nullptr && end->GetDuration() != 0 &&
            Near((end->GetStartTime() + end->GetDuration()).AsAbsoluteTime(), change.second)) {
            verdict = kHeld;
        } else if (reports.said[Name(kEnd, i)] && (end == nullptr || end->GetDuration() == 0)) {
            verdict = kRefused;
        }
        table.Count(kEnd, "exchange import", same, verdict, change.zone + " " + UTC(change.second));
        // The excluded time, at which no occurrence falls, and the end of
        // the series a minute before it, after the day's occurrence.
        table.Count(kExcluded, "exchange import", same,
                    JudgeSeries(event(kExcluded, i), series.occurrences,
                                reports.said[Name(kExcluded, i)], detail),
                    change.zone + " " + UTC(change.second) + " " + detail);
        table.Count(kUntil, "exchange import", same,
                    JudgeSeries(event(kUntil, i),
                                std::vector<double>(series.occurrences.begin(),
                                                    series.occurrences.begin() + kDaysBefore + 1),
                                reports.said[Name(kUntil, i)], detail),
                    change.zone + " " + UTC(change.second) + " " + detail);
    }
}

// The desktop calendar's pull of every change's fields, the planner in
// the zone, through a store of its own.
class CalendarPull : public CalendarSyncFixture {
public:
    CalendarPull()
        : CalendarSyncFixture("Work1") {}
    void TestBody() override {}
    void Begin() { SetUp(); }
    void End() { TearDown(); }

    void Run(const std::vector<Change>& changes, bool same, Table& table) {
        for (std::size_t i = 0; i < changes.size(); ++i) {
            Put(changes[i], i);
        }
        mCalendar->Sync();
        testing::internal::CaptureStderr();
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            *mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        const std::string log = testing::internal::GetCapturedStderr();
        auto said = [&](Field field, std::size_t i) {
            return log.find("\"" + Name(field, i) + "\"") != std::string::npos;
        };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const Change& change = changes[i];
            const std::string where = change.zone + " " + UTC(change.second);
            const Series series = SeriesAt(change);
            std::string detail;
            // The start, and the due date: on the planner's own clock at the
            // second pass the calendar keeps the instant, and the planner
            // shows the time its clock reads.
            const Context::Appointment start = Event(kStart, i);
            Verdict verdict = kSilent;
            if (start && Near(start->GetStartTime().AsAbsoluteTime(), change.second)) {
                verdict = kHeld;
            } else if (start && same &&
                       Near(start->GetStartTime().AsAbsoluteTime(), change.first)) {
                verdict = kShownAtTheFirst;
            }
            table.Count(kStart, "calendar pull", same, verdict, where);
            const Wish due = Task(i);
            verdict = kSilent;
            if (due && Near(due->GetScheduledTime().AsAbsoluteTime(), change.second)) {
                verdict = kHeld;
            } else if (due && same &&
                       Near(due->GetScheduledTime().AsAbsoluteTime(), change.first)) {
                verdict = kShownAtTheFirst;
            }
            table.Count(kDue, "calendar pull", same, verdict, where);
            const Context::Appointment end = Event(kEnd, i);
            verdict = kSilent;
            if (end && end->GetDuration() != 0 &&
                Near((end->GetStartTime() + end->GetDuration()).AsAbsoluteTime(), change.second)) {
                verdict = kHeld;
            } else if (end && end->GetDuration() == 0 && said(kEnd, i)) {
                verdict = kRefused;
            }
            table.Count(kEnd, "calendar pull", same, verdict, where);
            for (const Field field : {kExcluded, kUntil, kReplaced}) {
                const std::vector<double> expected(
                    series.occurrences.begin(), field == kUntil
                                                    ? series.occurrences.begin() + kDaysBefore + 1
                                                    : series.occurrences.end());
                const Context::Appointment event = Event(field, i);
                table.Count(field, "calendar pull", same,
                            JudgeSeries(event.Get(), expected, said(field, i), detail),
                            where + " " + detail);
            }
        }
        SendBack(changes, same, table);
        if (!same) {
            SendSet(changes, table);
        }
    }

private:
    static Value At(double instant) { return Value::CalendarDate(instant, "UTC"); }

    static double ValueInstant(const Value& value) {
        const CFTypeRef date = value.Get();
        if (date == nullptr) {
            return -1;
        }
        if (CFGetTypeID(date) == CFDateGetTypeID()) {
            return CFDateGetAbsoluteTime(static_cast<CFDateRef>(date));
        }
        if (CFGetTypeID(date) == CFCalendarDateGetTypeID()) {
            return CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(date));
        }
        return -1;
    }

    // The instant the calendar holds for the record's date; -1 for none.
    double CalendarInstant(const std::string& id, const char* key) const {
        const SyncTest::Record* record = mCalendar->Find(id);
        if (record == nullptr) {
            return -1;
        }
        const auto value = record->properties.find(key);
        return value == record->properties.end() ? -1 : ValueInstant(value->second);
    }

    // The instants of the record's excluded dates.
    std::vector<double> CalendarExclusions(const std::string& id) const {
        std::vector<double> instants;
        const SyncTest::Record* record = mCalendar->Find(id);
        if (record == nullptr) {
            return instants;
        }
        const auto value = record->properties.find("exception dates");
        if (value == record->properties.end() || !value->second) {
            return instants;
        }
        const auto array = static_cast<CFArrayRef>(value->second.Get());
        for (CFIndex k = 0; k < CFArrayGetCount(array); ++k) {
            instants.push_back(ValueInstant(Value::Retain(CFArrayGetValueAtIndex(array, k))));
        }
        return instants;
    }

    void Edit(const std::function<void()>& work) {
        mDocument->Perform(std::make_unique<TestSupport::TestAction>(work));
        testing::internal::CaptureStderr();
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            *mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        mLog = testing::internal::GetCapturedStderr();
        mCalendar->Sync();
    }

    // Each value pulled at a second instant, sent back: after an edit of the
    // notes, which leaves every date alone, and after one of the schedule
    // that leaves the value alone (a new length of the event, another
    // occurrence removed from the series, or a new length of one the
    // planner holds once). The calendar keeps each value.
    void SendBack(const std::vector<Change>& changes, bool same, Table& table) {
        const char* door = "calendar push, value pulled";
        auto judge = [&](Field field, const Change& change, bool kept, const char* edit) {
            table.Count(field, door, same, kept ? kHeld : kSilent,
                        change.zone + " " + UTC(change.second) + " after " + edit);
        };
        auto check = [&](const char* edit) {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const Change& change = changes[i];
                judge(kStart, change,
                      Near(CalendarInstant("ev-" + Name(kStart, i), "start date"), change.second),
                      edit);
                judge(kEnd, change,
                      Near(CalendarInstant("ev-" + Name(kEnd, i), "end date"), change.second),
                      edit);
                judge(kDue, change,
                      Near(CalendarInstant("task-" + Name(kDue, i), "due date"), change.second),
                      edit);
                const std::vector<double> excluded = CalendarExclusions("ev-" + Name(kExcluded, i));
                judge(kExcluded, change,
                      std::any_of(excluded.begin(), excluded.end(),
                                  [&](double at) { return Near(at, change.second); }),
                      edit);
                judge(kUntil, change,
                      Near(CalendarInstant("rule-" + Name(kUntil, i), "until"), change.second - 60),
                      edit);
            }
        };
        Edit([&] {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                for (const Field field : {kStart, kEnd, kExcluded, kUntil}) {
                    if (const Context::Appointment event = Event(field, i)) {
                        event->SetNotes(String::UTF8("edited"));
                    }
                }
                if (const Wish task = Task(i)) {
                    task->SetNotes(String::UTF8("edited"));
                }
            }
        });
        check("an edit of its notes");
        Edit([&] {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                for (const Field field : {kStart, kUntil}) {
                    if (const Context::Appointment event = Event(field, i)) {
                        event->SetDuration(event->GetDuration() + 15);
                    }
                }
                // A series the planner refused stands once: its length.
                if (const Context::Appointment event = Event(kExcluded, i)) {
                    if (event->GetRepeatType() != kRepeatNone) {
                        event->AddException(event->GetStartTime());
                    } else {
                        event->SetDuration(event->GetDuration() + 15);
                    }
                }
            }
        });
        check("an edit of its schedule");
    }

    // A time the planner's clock (Tokyo's) shows once and the event's zone
    // twice, set by the person on events and a task pulled in that zone, a
    // day earlier: the start, the end, the due date; an occurrence at that
    // time removed from a series of the planner's; and the day of that time
    // made the last of another. Each goes to the calendar as its instant,
    // and the series' end (a day in the planner) at or after it.
    void SendSet(const std::vector<Change>& changes, Table& table) {
        const char* door = "calendar push, value set in the planner";
        const Wish work = mDocument->FindWishByName("Work");
        std::vector<Context::Appointment> series(changes.size()), ending(changes.size());
        Edit([&] {
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const Time at = Time::AtAbsoluteTime(changes[i].second);
                if (const Context::Appointment event = SetEvent(kStart, i)) {
                    event->SetStartTime(at);
                }
                if (const Context::Appointment event = SetEvent(kEnd, i)) {
                    event->SetDuration(at - event->GetStartTime());
                }
                if (const Wish task = Task(i, "set-")) {
                    task->SetWishScheduledTime(at);
                }
                const Wish own = mDocument->CreateWish(String::UTF8(Name(kExcluded, i)), work, 2);
                own->SetWishScheduleType(kScheduleByCalendar);
                series[i] = mDocument->CreateAppointment(own.GetWishID(), at - Minutes(2 * 1440),
                                                         true, mDocument->NewAppointmentID());
                series[i]->SetDuration(30);
                series[i]->SetRecurrence(String::UTF8("FREQ=DAILY;COUNT=5"));
                series[i]->AddException(at);
                ending[i] = mDocument->CreateAppointment(own.GetWishID(), at - Minutes(2 * 1440),
                                                         true, mDocument->NewAppointmentID());
                ending[i]->SetDuration(30);
                ending[i]->SetRecurrence(String::UTF8("FREQ=DAILY"));
                ending[i]->SetRepeatLastTime(at);
            }
        });
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const Change& change = changes[i];
            const std::string where = change.zone + " " + UTC(change.second);
            auto judge = [&](Field field, double held) {
                table.Count(field, door, false, Near(held, change.second) ? kHeld : kSilent,
                            where + " sent as " + UTC(held));
            };
            judge(kStart, CalendarInstant("set-" + Name(kStart, i), "start date"));
            judge(kEnd, CalendarInstant("set-" + Name(kEnd, i), "end date"));
            judge(kDue, CalendarInstant("set-task-" + Name(kDue, i), "due date"));
            const Vantrell::Merrow::ICalRecord* record = Database().FindRecord(
                series[i]->GetAppointmentID(), Vantrell::Merrow::kICalEventRecord);
            const std::vector<double> excluded =
                record ? CalendarExclusions(record->GetRecordID().to_utf8())
                       : std::vector<double>{};
            judge(kExcluded, excluded.size() == 1 ? excluded[0] : -1);
            // The series' last occurrence is the one at the time.
            const Vantrell::Merrow::ICalRecord* rule = Database().FindRecord(
                ending[i]->GetAppointmentID(), Vantrell::Merrow::kICalRecurrenceRecord);
            const double until =
                rule ? CalendarInstant(rule->GetRecordID().to_utf8(), "until") : -1;
            table.Count(kUntil, door, false,
                        until >= change.second && until < change.second + 86400 ? kHeld : kSilent,
                        where + " ends at " + UTC(until));
        }
    }

    void Put(const Change& change, std::size_t i) {
        const Series series = SeriesAt(change);
        const Zone zone(change.zone);
        auto event = [&](Field field, double at, double length,
                         std::map<std::string, Value> more = {}) {
            std::map<std::string, Value> record{
                {"summary", Value::String(Name(field, i))},
                {"calendar", Value::Strings({"cal-work"})},
                {"all day", Value::Bool(false)},
                {"start date", Value::CalendarDate(at, change.zone.c_str())},
                {"end date", Value::CalendarDate(at + length, change.zone.c_str())}};
            for (auto& [key, value] : more) {
                record[key] = value;
            }
            mCalendar->Put("ev-" + Name(field, i), SyncTest::kEvent, record);
        };
        event(kStart, change.second, 1800);
        event(kEnd, change.second - 3600, 3600);
        // For the person to set a time in, a day earlier.
        for (const Field field : {kStart, kEnd}) {
            mCalendar->Put(
                "set-" + Name(field, i), SyncTest::kEvent,
                {{"summary", Value::String("set-" + Name(field, i))},
                 {"calendar", Value::Strings({"cal-work"})},
                 {"all day", Value::Bool(false)},
                 {"start date", Value::CalendarDate(change.first - 86400, change.zone.c_str())},
                 {"end date", Value::CalendarDate(change.first - 84600, change.zone.c_str())}});
        }
        mCalendar->Put(
            "set-task-" + Name(kDue, i), SyncTest::kTask,
            {{"summary", Value::String("set-" + Name(kDue, i))},
             {"calendar", Value::Strings({"cal-work"})},
             {"due date", Value::CalendarDate(change.first - 86400, change.zone.c_str())},
             {"due date is date only", Value::Bool(false)},
             {"status", Value::String("none")}});
        mCalendar->Put("task-" + Name(kDue, i), SyncTest::kTask,
                       {{"summary", Value::String(Name(kDue, i))},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"due date", Value::CalendarDate(change.second, change.zone.c_str())},
                        {"due date is date only", Value::Bool(false)},
                        {"status", Value::String("none")}});
        const double start = InstantOf(series.start, zone.Get());
        for (const Field field : {kExcluded, kUntil, kReplaced}) {
            const std::string id = Name(field, i);
            std::map<std::string, Value> more{{"recurrences", Value::Strings({"rule-" + id})}};
            if (field == kExcluded) {
                more["exception dates"] = Value::Array({At(change.second)});
            }
            if (field == kReplaced) {
                more["detached events"] = Value::Strings({"moved-" + id});
            }
            event(field, start, 1800, more);
            std::map<std::string, Value> rule{{"owner", Value::Strings({"ev-" + id})},
                                              {"frequency", Value::String("daily")}};
            if (field == kUntil) {
                rule["until"] = Value::Date(change.second - 60);
            } else {
                rule["count"] = Value::Integer(kTimes);
            }
            mCalendar->Put("rule-" + id, SyncTest::kRecurrence, rule);
            if (field == kReplaced) {
                // The occurrence the second instant names, moved an hour on:
                // there is none, so the series keeps all of its own.
                mCalendar->Put("moved-" + id, SyncTest::kEvent,
                               {{"summary", Value::String(id)},
                                {"calendar", Value::Strings({"cal-work"})},
                                {"all day", Value::Bool(false)},
                                {"main event", Value::Strings({"ev-" + id})},
                                {"original date", Value::Date(change.second)},
                                {"start date", At(change.second + 3600)},
                                {"end date", At(change.second + 5400)}});
            }
        }
    }

    Context::Appointment Event(Field field, std::size_t i, const std::string& prefix = "ev-") {
        const Vantrell::Merrow::ICalRecord* record =
            Database().FindRecord(String::UTF8(prefix + Name(field, i)).Get());
        if (record == nullptr || record->GetAppointmentID() == 0) {
            return {};
        }
        return mDocument->FindAppointment(record->GetAppointmentID());
    }
    Context::Appointment SetEvent(Field field, std::size_t i) { return Event(field, i, "set-"); }

    Wish Task(std::size_t i, const std::string& prefix = "") {
        const Vantrell::Merrow::ICalRecord* record =
            Database().FindRecord(String::UTF8(prefix + "task-" + Name(kDue, i)).Get());
        return record != nullptr ? mDocument->FindWish(record->GetWishID()) : Wish();
    }

    std::string mLog;
};

void Sweep(const std::vector<std::string>& zones) {
    const FixedClock now{Date(2024, 1, 1, 12, 0)};
    Table table;
    std::vector<Change> all;
    for (const std::string& zone : zones) {
        const std::vector<Change> changes = ChangesOf(zone);
        if (changes.empty()) {
            continue;
        }
        all.insert(all.end(), changes.begin(), changes.end());
        const ScopedTimeZone scoped(zone.c_str());
        ThroughTheImport(changes, true, table);
        CalendarPull pull;
        pull.Begin();
        pull.Run(changes, true, table);
        pull.End();
    }
    {
        const ScopedTimeZone scoped(kOtherZone);
        ThroughTheImport(all, false, table);
        CalendarPull pull;
        pull.Begin();
        pull.Run(all, false, table);
        pull.End();
    }
    std::printf("%zu zones, %zu repeated hours\n", zones.size(), all.size());
    table.Print();
    table.Expect();
}

} // namespace

// A few zones drawn with a fixed seed, Berlin's and New York's among them.
TEST(SecondPass, EveryFieldAtEveryDoorInASliceOfZones) {
    std::vector<std::string> zones = DatabaseZones();
    ASSERT_GT(zones.size(), 300u) << "the system's tz database";
    std::shuffle(zones.begin(), zones.end(), std::mt19937(113));
    zones.resize(kZonesInTheSlice);
    zones.insert(zones.begin(), {"Europe/Berlin", "America/New_York"});
    Sweep(zones);
}

TEST(SecondPass, DISABLED_EveryFieldAtEveryDoorInEveryZone) {
    Sweep(DatabaseZones());
}
