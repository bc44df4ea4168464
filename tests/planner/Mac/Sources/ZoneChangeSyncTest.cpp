// The system's zone changes between a calendar sync and an edit: a document
// synced with the calendar in one zone is saved, and opened again in
// another. The calendar holds instants, so the events it holds (a weekly
// series in New York, an event in Paris, one given as a plain instant, one
// the planner made and sent) keep their instants in the planner, shown at
// the local times the C library gives for them; a day stays that day; an
// event the calendar does not hold keeps its wall-clock time. An edit of
// the lengths alone then sends each event back with its start as the
// calendar holds it (or as the planner moved it before the change), its
// zone and its rule unchanged.
#include "Mac/Sources/MerrowDocument.h"

#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"

#include "Engine/Date.h"
#include "Engine/WishRecord.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "planner/Mac/Sources/CalendarOnlyFixture.h"
#include "planner/Mac/Sources/TestDocument.h"
#include "planner/support/TestAction.h"
#include "planner/support/WallClockText.h"

#include <Carbon/EventClock.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using MacFramework::String;
using SyncTest::Value;
using Vantrell::Merrow::ICalSyncManager;

namespace {

constexpr double kUnixEpochIn2001 = 978307200.0;
constexpr int kOccurrencesCompared = 4;

struct ZoneChange {
    const char* name;
    const char* from;
    const char* to;
};

// East to west and back, half and quarter hours, the southern summer.
const ZoneChange kChanges[] = {
    {"BerlinToNewYork", "Europe/Berlin", "America/New_York"},
    {"NewYorkToBerlin", "America/New_York", "Europe/Berlin"},
    {"KathmanduToKolkata", "Asia/Kathmandu", "Asia/Kolkata"},
    {"SydneyToLosAngeles", "Australia/Sydney", "America/Los_Angeles"},
    {"UTCToTokyo", "UTC", "Asia/Tokyo"},
};

void PrintTo(const ZoneChange& change, std::ostream* out) {
    *out << change.name;
}

// Seconds after 2001 of a wall-clock time in a zone (the C library's
// reading, under TZ).
double InstantIn(const char* zone, int year, int month, int day, int hour, int minute) {
    const ScopedTimeZone scoped(zone);
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts)) - kUnixEpochIn2001;
}

// The local wall-clock time the C library gives for the instant under the
// zone in force.
std::string LocalText(double instant) {
    const auto seconds = static_cast<std::time_t>(std::llround(instant + kUnixEpochIn2001));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

std::string Text(Time time) {
    return TestSupport::WallClockText(time);
}

// The first occurrences the planner shows.
std::vector<std::string> Shown(const AppointmentRecord& event) {
    std::vector<std::string> times;
    for (Time at = event.NextOccurrence(Time(), false);
         at.IsSet() && times.size() < kOccurrencesCompared; at = event.NextOccurrence(at, false)) {
        times.push_back(Text(at));
    }
    return times;
}

// The one event of the task of that name; none when it has not one.
Context::Appointment EventOf(MerrowDocument& document, const char* task) {
    const Wish wish = document.FindWishByName(task);
    if (!wish) {
        return {};
    }
    std::vector<Context::Appointment> events;
    document.ExistingAppointmentsForWish(wish->GetWishID(), events);
    return events.size() == 1 ? events[0] : Context::Appointment();
}

class ZoneChangeSync : public ScratchFolder, public testing::WithParamInterface<ZoneChange> {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetEventClock(&mClock);
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mZone.emplace(GetParam().from);
        mCalendar.emplace("com.example.calendar", mFolder);
        mCalendar->Put("cal-work", SyncTest::kCalendar,
                       {{"title", Value::String("Work")}, {"read only", Value::Bool(false)}});
        // 20:00 on Mondays in New York, three times.
        mCalendar->Put(
            "ev-weekly", SyncTest::kEvent,
            {{"summary", Value::String("Weekly")},
             {"calendar", Value::Strings({"cal-work"})},
             {"all day", Value::Bool(false)},
             {"start date", Zoned("America/New_York", 2026, 1, 5, 20, 0, 0)},
             {"end date", Zoned("America/New_York", 2026, 1, 5, 20, 0, 60)},
             {"exception dates", Value::Array({Zoned("America/New_York", 2026, 1, 12, 20, 0, 0)})},
             {"recurrences", Value::Strings({"rule-weekly"})}});
        mCalendar->Put("rule-weekly", SyncTest::kRecurrence,
                       {{"owner", Value::Strings({"ev-weekly"})},
                        {"frequency", Value::String("weekly")},
                        {"interval", Value::Integer(1)},
                        {"count", Value::Integer(4)},
                        {"bydaydays", Value::Strings({"monday"})},
                        {"bydayfreq", Value::Array({Value::Integer(0)})},
                        {"weekstartday", Value::String("monday")}});
        // 15:00 in Paris.
        mCalendar->Put("ev-meeting", SyncTest::kEvent,
                       {{"summary", Value::String("Meeting")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(false)},
                        {"start date", Zoned("Europe/Paris", 2026, 1, 7, 15, 0, 0)},
                        {"end date", Zoned("Europe/Paris", 2026, 1, 7, 15, 0, 60)}});
        // A plain instant, without a zone.
        const double call = InstantIn("UTC", 2026, 1, 8, 14, 0);
        mCalendar->Put("ev-call", SyncTest::kEvent,
                       {{"summary", Value::String("Call")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(false)},
                        {"start date", Value::Date(call)},
                        {"end date", Value::Date(call + 30 * 60)}});
        // A day, as days travel: at 12:00 GMT.
        const double holiday = InstantIn("UTC", 2026, 1, 9, 12, 0);
        mCalendar->Put("ev-holiday", SyncTest::kEvent,
                       {{"summary", Value::String("Holiday")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(true)},
                        {"start date", Value::Date(holiday)},
                        {"end date", Value::Date(holiday + 86400)}});
        // Tasks due at 12:00 UTC, a plain instant, and at 09:00 in New York,
        // with every value the planner sends of a task.
        mCalendar->Put("task-report", SyncTest::kTask,
                       {{"summary", Value::String("Report")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"due date", Value::Date(InstantIn("UTC", 2026, 1, 8, 12, 0))},
                        {"due date is date only", Value::Bool(false)},
                        {"status", Value::String("none")}});
        mCalendar->Put("task-invoice", SyncTest::kTask,
                       {{"summary", Value::String("Invoice")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"due date", Zoned("America/New_York", 2026, 1, 9, 9, 0, 0)},
                        {"due date is date only", Value::Bool(false)},
                        {"status", Value::String("none")}});
        mCalendar->Sync();
    }
    void TearDown() override {
        mCalendar.reset();
        mZone.reset();
        mData.reset();
        Carbon::SetEventClock(nullptr);
        ScratchFolder::TearDown();
    }

    static Value Zoned(const char* zone, int year, int month, int day, int hour, int minute,
                       int minutesLater) {
        return Value::CalendarDate(
            InstantIn(zone, year, month, day, hour, minute) + 60.0 * minutesLater, zone);
    }

    void Sync(MerrowDocument& document) {
        ICalSyncManager::SyncDocument(document, ICalSyncManager::kFullSync,
                                      ICalSyncManager::kBlock);
        mCalendar->Sync();
    }

    // The record of the calendar whose summary is the task's name.
    std::string RecordOf(const char* summary) const {
        for (const auto& [id, record] : mCalendar->Records()) {
            if (mCalendar->Describe(id, "summary") == Value::String(summary).Describe()) {
                return id;
            }
        }
        return {};
    }

    Carbon::ManualEventClock mClock{1000.0};
    std::optional<ScopedEnvironment> mData;
    std::optional<ScopedTimeZone> mZone;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendar;
};

TEST_P(ZoneChangeSync, EventsKeepTheirInstantsAndAnEditLeavesTheirStarts) {
    const std::filesystem::path file = mFolder / "Plan.mwd";
    const char* const kHeld[] = {"Weekly", "Meeting", "Call", "Own", "Standup"};
    // The instants the planner's occurrences stand for, in the first zone.
    std::map<std::string, std::vector<double>> instants;
    std::string holiday;
    {
        TestSupport::DocumentPtr document = TestSupport::NewDocument();
        document->ImportFromICal();
        // Events the planner makes and sends (one, and a weekly series on
        // three Mondays), and one the calendar never holds (its task is in
        // no synced section).
        const Wish work = document->FindWishByName("Work");
        ASSERT_TRUE(work);
        const Wish home = document->CreateWish(String::UTF8("Home"), Wish(), 0);
        for (const auto& [name, parent, day] :
             {std::tuple{"Own", work, 12}, std::tuple{"Standup", work, 12},
              std::tuple{"Desk", home, 13}}) {
            const Wish task = document->CreateWish(String::UTF8(name), parent, 1);
            task->SetWishScheduleType(kScheduleByCalendar);
            const Context::Appointment event = document->CreateAppointment(
                task->GetWishID(), Date(2026, 1, day, 9, 0), true, document->NewAppointmentID());
            event->SetDuration(45);
        }
        const Context::Appointment standup = EventOf(*document, "Standup");
        ASSERT_TRUE(standup);
        standup->SetRecurrence(String::UTF8("FREQ=WEEKLY;BYDAY=MO;UNTIL=20260126"));
        Sync(*document);
        ASSERT_FALSE(RecordOf("Own").empty());
        ASSERT_FALSE(RecordOf("Standup").empty());
        ASSERT_TRUE(RecordOf("Desk").empty());
        // A change the calendar has not had yet: the call half an hour later.
        document->Perform(std::make_unique<TestSupport::TestAction>([&] {
            const Context::Appointment call = EventOf(*document, "Call");
            call->SetStartTime(call->GetStartTime() + Minutes(30));
        }));
        for (const char* name : kHeld) {
            const Context::Appointment event = EventOf(*document, name);
            ASSERT_TRUE(event) << name;
            for (Time at = event->NextOccurrence(Time(), false);
                 at.IsSet() && instants[name].size() < kOccurrencesCompared;
                 at = event->NextOccurrence(at, false)) {
                instants[name].push_back(at.AsAbsoluteTime());
            }
        }
        ASSERT_EQ(instants["Weekly"].size(), 3u) << "the series, without its excluded Monday";
        ASSERT_EQ(instants["Standup"].size(), 3u);
        const Context::Appointment day = EventOf(*document, "Holiday");
        ASSERT_TRUE(day);
        holiday = Text(day->GetStartTime());
        document->WriteMWDFile(file);
    }
    const std::map<std::string, std::string> synced = [&] {
        std::map<std::string, std::string> properties;
        for (const auto& [id, record] : mCalendar->Records()) {
            for (const auto& [key, value] : record.properties) {
                properties[id + " " + key] = value ? value.Describe() : "-";
            }
        }
        return properties;
    }();

    // Opened where the clock is another.
    mZone.reset();
    mZone.emplace(GetParam().to);
    TestSupport::DocumentPtr document = TestSupport::NewDocument();
    document->Open(VantPlatform::FileSpecification(file));
    for (const char* name : kHeld) {
        SCOPED_TRACE(name);
        const Context::Appointment event = EventOf(*document, name);
        ASSERT_TRUE(event);
        std::vector<std::string> expected;
        for (const double at : instants[name]) {
            expected.push_back(LocalText(at));
        }
        EXPECT_EQ(Shown(*event), expected);
    }
    const Context::Appointment day = EventOf(*document, "Holiday");
    ASSERT_TRUE(day);
    EXPECT_EQ(Text(day->GetStartTime()), holiday);
    EXPECT_FALSE(day->IsSpecificTime());
    const Context::Appointment desk = EventOf(*document, "Desk");
    ASSERT_TRUE(desk);
    EXPECT_EQ(Shown(*desk), std::vector<std::string>{"2026-01-13 09:00"})
        << "an event the calendar does not hold keeps its wall-clock time";

    // Only the lengths change.
    document->Perform(std::make_unique<TestSupport::TestAction>([&] {
        for (const char* name :
             {"Weekly", "Meeting", "Call", "Own", "Standup", "Holiday", "Desk"}) {
            const Context::Appointment event = EventOf(*document, name);
            // Two days for the day.
            event->SetDuration(event->IsSpecificTime() ? event->GetDuration() + 15 : 2 * 1440);
        }
    }));
    Sync(*document);

    // Each start as the calendar held it (the call's as the planner moved
    // it), each end that much later; the rules and the excluded date as
    // they were.
    std::map<std::string, std::string> expected = synced;
    expected[RecordOf("Call") + " start date"] = Value::Date(instants["Call"][0]).Describe();
    // The planner's own series was sent before its rule had a record; its
    // event names the rule when it next goes.
    for (const auto& [key, value] : synced) {
        if (value == Value::Strings({RecordOf("Standup")}).Describe()) {
            expected[RecordOf("Standup") + " recurrences"] =
                Value::Strings({key.substr(0, key.find(' '))}).Describe();
        }
    }
    for (const char* name : {"Weekly", "Meeting", "Call", "Own", "Standup", "Holiday"}) {
        SCOPED_TRACE(name);
        const std::string id = RecordOf(name);
        ASSERT_FALSE(id.empty());
        const Value start = mCalendar->Find(id)->properties.at("start date");
        const Context::Appointment event = EventOf(*document, name);
        const double length = 60.0 * event->GetDuration().GetValue();
        CFTypeRef value = start.Get();
        if (CFGetTypeID(value) == CFDateGetTypeID()) {
            const double at = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value));
            expected[id + " end date"] =
                Value::Date(event->IsSpecificTime() ? at + length : at + 2 * 86400).Describe();
        } else {
            const auto zoned = static_cast<CFCalendarDateRef>(value);
            expected[id + " end date"] =
                Value::Adopt(CFCalendarDateCreate(nullptr,
                                                  CFCalendarDateGetAbsoluteTime(zoned) + length,
                                                  CFCalendarDateGetTimeZone(zoned)))
                    .Describe();
        }
    }
    std::map<std::string, std::string> pushed;
    for (const auto& [id, record] : mCalendar->Records()) {
        for (const auto& [key, value] : record.properties) {
            pushed[id + " " + key] = value ? value.Describe() : "-";
        }
    }
    EXPECT_EQ(pushed, expected);
    EXPECT_TRUE(RecordOf("Desk").empty());
}

// The calendar's tasks keep the instants of their due dates as well: the
// planner shows each on the new clock, and an edit that leaves it alone (a
// rename) sends it back as the calendar holds it, its zone and all.
TEST_P(ZoneChangeSync, DueDatesKeepTheirInstantsAndARenameLeavesThem) {
    const std::filesystem::path file = mFolder / "Plan.mwd";
    const std::map<std::string, double> instants = {
        {"Report", InstantIn("UTC", 2026, 1, 8, 12, 0)},
        {"Invoice", InstantIn("America/New_York", 2026, 1, 9, 9, 0)}};
    {
        TestSupport::DocumentPtr document = TestSupport::NewDocument();
        document->ImportFromICal();
        for (const auto& [name, instant] : instants) {
            const Wish task = document->FindWishByName(name.c_str());
            ASSERT_TRUE(task) << name;
            EXPECT_EQ(task->GetScheduleType(), kScheduleByDueDate) << name;
            EXPECT_EQ(Text(task->GetScheduledTime()), LocalText(instant)) << name;
        }
        Sync(*document);
        document->WriteMWDFile(file);
    }
    const std::string report = RecordOf("Report");
    const std::string invoice = RecordOf("Invoice");
    ASSERT_FALSE(report.empty());
    ASSERT_FALSE(invoice.empty());
    const std::string reportDue = mCalendar->Describe(report, "due date");
    const std::string invoiceDue = mCalendar->Describe(invoice, "due date");
    EXPECT_EQ(invoiceDue, "2026-01-09T14:00:00Z (America/New_York)");

    mZone.reset();
    mZone.emplace(GetParam().to);
    TestSupport::DocumentPtr document = TestSupport::NewDocument();
    document->Open(VantPlatform::FileSpecification(file));
    for (const auto& [name, instant] : instants) {
        const Wish task = document->FindWishByName(name.c_str());
        ASSERT_TRUE(task) << name;
        EXPECT_EQ(Text(task->GetScheduledTime()), LocalText(instant)) << name;
    }
    document->Perform(std::make_unique<TestSupport::TestAction>([&] {
        for (const char* name : {"Report", "Invoice"}) {
            document->FindWishByName(name)->SetName(String::UTF8(std::string(name) + " (renamed)"));
        }
    }));
    Sync(*document);
    EXPECT_EQ(mCalendar->Describe(report, "summary"), Value::String("Report (renamed)").Describe());
    EXPECT_EQ(mCalendar->Describe(report, "due date"), reportDue);
    EXPECT_EQ(mCalendar->Describe(invoice, "due date"), invoiceDue);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneChangeSync, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ZoneChange>& info) {
                             return std::string(info.param.name);
                         });

// New York's clock shows 01:30 twice on 2 November 2025; at the second
// (06:30 UTC) Tokyo's shows 15:30, once. An event there, 30 minutes long,
// and a task due then, pulled in Tokyo, stand at 15:30; the event's new
// length goes back ending at its instant's end; and the next zone shows
// them at the same instants.
TEST_F(CalendarOnly, ATimeAnotherZoneShowsTwiceIsReadAtItsInstant) {
    InZone("Asia/Tokyo");
    const double second = InstantIn("UTC", 2025, 11, 2, 6, 30);
    mCalendar->Put("ev-call", SyncTest::kEvent,
                   {{"summary", Value::String("Call")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"all day", Value::Bool(false)},
                    {"start date", Value::CalendarDate(second, "America/New_York")},
                    {"end date", Value::CalendarDate(second + 1800, "America/New_York")}});
    mCalendar->Put("task-report", SyncTest::kTask,
                   {{"summary", Value::String("Report")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"due date", Value::CalendarDate(second, "America/New_York")},
                    {"due date is date only", Value::Bool(false)},
                    {"status", Value::String("none")}});
    mCalendar->Sync();
    const std::filesystem::path file = mFolder / "Plan.mwd";
    {
        TestSupport::DocumentPtr document = TestSupport::NewDocument();
        document->ImportFromICal();
        const Wish call = document->FindWishByName("Call");
        ASSERT_TRUE(call);
        std::vector<Context::Appointment> events;
        document->ExistingAppointmentsForWish(call->GetWishID(), events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Text(events[0]->GetStartTime()), "2025-11-02 15:30");
        EXPECT_EQ(events[0]->GetDuration(), 30);
        const Wish report = document->FindWishByName("Report");
        ASSERT_TRUE(report);
        EXPECT_EQ(Text(report->GetScheduledTime()), "2025-11-02 15:30");

        document->Perform(
            std::make_unique<TestSupport::TestAction>([&] { events[0]->SetDuration(45); }));
        Sync(*document);
        EXPECT_EQ(mCalendar->Describe("ev-call", "start date"),
                  "2025-11-02T06:30:00Z (America/New_York)");
        EXPECT_EQ(mCalendar->Describe("ev-call", "end date"),
                  "2025-11-02T07:15:00Z (America/New_York)");
        EXPECT_EQ(mCalendar->Describe("task-report", "due date"),
                  "2025-11-02T06:30:00Z (America/New_York)");
        document->WriteMWDFile(file);
    }
    InZone("America/New_York");
    TestSupport::DocumentPtr document = TestSupport::NewDocument();
    document->Open(VantPlatform::FileSpecification(file));
    const Context::Appointment call = EventOf(*document, "Call");
    ASSERT_TRUE(call);
    EXPECT_EQ(Text(call->GetStartTime()), LocalText(second));
    EXPECT_EQ(Text(document->FindWishByName("Report")->GetScheduledTime()), LocalText(second));
}

// A task due on a day, as the calendar gives it (the day at 00:00 GMT, or
// at its midnight in a zone), is due on that day in the planner, at the
// usual start of an appointment, on every clock: nothing of it goes back
// at the pull, it stays on its day when the system's zone changes, and an
// edit that leaves it alone sends it back as the calendar gave it.
struct DueDayPair {
    const char* name;
    const char* from;
    const char* to;
};

const DueDayPair kDueDayPairs[] = {
    {"TokyoToLosAngeles", "Asia/Tokyo", "America/Los_Angeles"},
    {"BerlinToHonolulu", "Europe/Berlin", "Pacific/Honolulu"},
    {"HonoluluToKiritimati", "Pacific/Honolulu", "Pacific/Kiritimati"},
    {"KiritimatiToHonolulu", "Pacific/Kiritimati", "Pacific/Honolulu"},
    {"LosAngelesToTokyo", "America/Los_Angeles", "Asia/Tokyo"},
    {"KathmanduToNewYork", "Asia/Kathmandu", "America/New_York"},
};

class DueDays : public CalendarOnly, public testing::WithParamInterface<DueDayPair> {};

TEST_P(DueDays, ADueDayStaysThatDayOnEveryClock) {
    InZone(GetParam().from);
    const double midnightGMT = InstantIn("UTC", 2025, 1, 17, 0, 0);
    mCalendar->Put("task-taxes", SyncTest::kTask,
                   {{"summary", Value::String("Taxes")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"due date", Value::Date(midnightGMT)},
                    {"due date is date only", Value::Bool(true)},
                    {"status", Value::String("none")}});
    mCalendar->Put("task-visa", SyncTest::kTask,
                   {{"summary", Value::String("Visa")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"due date", Value::CalendarDate(InstantIn(GetParam().from, 2025, 1, 17, 0, 0),
                                                     GetParam().from)},
                    {"due date is date only", Value::Bool(true)},
                    {"status", Value::String("none")}});
    mCalendar->Sync();
    const std::map<std::string, std::string> given = Properties();
    const std::filesystem::path file = mFolder / "Plan.mwd";
    std::string due;
    {
        TestSupport::DocumentPtr document = TestSupport::NewDocument();
        document->ImportFromICal();
        Sync(*document);
        due = Text(Time(Date(2025, 1, 17, 0, 0)) + document->GetDefaultAppointmentStartTime());
        for (const char* name : {"Taxes", "Visa"}) {
            const Wish task = document->FindWishByName(name);
            ASSERT_TRUE(task) << name;
            EXPECT_EQ(Text(task->GetScheduledTime()), due) << name;
        }
        document->WriteMWDFile(file);
    }
    EXPECT_EQ(Properties(), given) << "nothing goes back at the pull";

    InZone(GetParam().to);
    TestSupport::DocumentPtr document = TestSupport::NewDocument();
    document->Open(VantPlatform::FileSpecification(file));
    std::printf("due day %s: ", GetParam().name);
    for (const char* name : {"Taxes", "Visa"}) {
        const Wish task = document->FindWishByName(name);
        ASSERT_TRUE(task) << name;
        EXPECT_EQ(Text(task->GetScheduledTime()), due) << name << " in " << GetParam().to;
        std::printf("%s %s; ", name, Text(task->GetScheduledTime()).c_str());
    }
    std::printf("\n");
    document->Perform(std::make_unique<TestSupport::TestAction>([&] {
        for (const char* name : {"Taxes", "Visa"}) {
            document->FindWishByName(name)->SetName(String::UTF8(std::string(name) + "!"));
        }
    }));
    Sync(*document);
    std::map<std::string, std::string> expected = given;
    expected["task-taxes summary"] = Value::String("Taxes!").Describe();
    expected["task-visa summary"] = Value::String("Visa!").Describe();
    EXPECT_EQ(Properties(), expected);

    // Moved a day on in the planner, at the same time of day: a day still.
    document->Perform(std::make_unique<TestSupport::TestAction>([&] {
        const Wish task = document->FindWishByName("Taxes!");
        task->SetWishScheduledTime(task->GetScheduledTime() + Minutes(1440));
    }));
    Sync(*document);
    EXPECT_EQ(mCalendar->Describe("task-taxes", "due date"), "2025-01-18T00:00:00Z");
    EXPECT_EQ(mCalendar->Describe("task-taxes", "due date is date only"),
              Value::Bool(true).Describe());
}

INSTANTIATE_TEST_SUITE_P(Pairs, DueDays, testing::ValuesIn(kDueDayPairs),
                         [](const testing::TestParamInfo<DueDayPair>& info) {
                             return std::string(info.param.name);
                         });

// The person changes the usual start of an appointment after the pull,
// then the system's zone: a day the calendar gave is a fact of the task,
// not its time of day, and stays where it was, nothing of it going back.
const DueDayPair kUsualStartPairs[] = {
    {"TokyoToLosAngeles", "Asia/Tokyo", "America/Los_Angeles"},
    {"BerlinToHonolulu", "Europe/Berlin", "Pacific/Honolulu"},
    {"KiritimatiToGMTPlus12", "Pacific/Kiritimati", "Etc/GMT+12"},
};

class DueDaysAfterUsualStart : public CalendarOnly,
                               public testing::WithParamInterface<DueDayPair> {};

TEST_P(DueDaysAfterUsualStart, ADueDayStaysWhenTheUsualStartAndThenTheZoneChange) {
    InZone(GetParam().from);
    mCalendar->Put("task-taxes", SyncTest::kTask,
                   {{"summary", Value::String("Taxes")},
                    {"calendar", Value::Strings({"cal-work"})},
                    {"due date", Value::Date(InstantIn("UTC", 2025, 1, 17, 0, 0))},
                    {"due date is date only", Value::Bool(true)},
                    {"status", Value::String("none")}});
    mCalendar->Sync();
    const std::map<std::string, std::string> given = Properties();
    const std::filesystem::path file = mFolder / "Plan.mwd";
    std::string due;
    {
        TestSupport::DocumentPtr document = TestSupport::NewDocument();
        document->ImportFromICal();
        Sync(*document);
        const Minutes usual = document->GetDefaultAppointmentStartTime();
        due = Text(Time(Date(2025, 1, 17, 0, 0)) + usual);
        ASSERT_EQ(Text(document->FindWishByName("Taxes")->GetScheduledTime()), due);
        document->Perform(std::make_unique<TestSupport::TestAction>(
            [&] { document->SetDefaultAppointmentStartTime(usual - Minutes(60), 1); }));
        Sync(*document);
        document->WriteMWDFile(file);
    }
    EXPECT_EQ(Properties(), given);

    InZone(GetParam().to);
    TestSupport::DocumentPtr document = TestSupport::NewDocument();
    document->Open(VantPlatform::FileSpecification(file));
    Sync(*document);
    EXPECT_EQ(Text(document->FindWishByName("Taxes")->GetScheduledTime()), due);
    EXPECT_EQ(Properties(), given);
    // An edit that leaves it alone sends it back as the calendar gave it.
    document->Perform(std::make_unique<TestSupport::TestAction>(
        [&] { document->FindWishByName("Taxes")->SetName(String::UTF8("Taxes!")); }));
    Sync(*document);
    EXPECT_EQ(Text(document->FindWishByName("Taxes!")->GetScheduledTime()), due);
    std::map<std::string, std::string> expected = given;
    expected["task-taxes summary"] = Value::String("Taxes!").Describe();
    EXPECT_EQ(Properties(), expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, DueDaysAfterUsualStart, testing::ValuesIn(kUsualStartPairs),
                         [](const testing::TestParamInfo<DueDayPair>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
