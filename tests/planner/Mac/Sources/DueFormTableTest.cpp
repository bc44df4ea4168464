// A task's due date as a day or a time, whoever sets it (the details pane's
// edit, the exchange import in each spelling, the calendar in each form, a
// copy of the document sent to the phone or a WebDAV server and merged
// back), with the planner on a western, an eastern and a half-hour clock,
// through what follows: the sync with the calendar, an edit of another
// field, a change of the usual start of an appointment, the document saved
// and opened again on another clock, and a SQLite copy read, edited and
// merged back. A day stays that day, a time its instant, on both sides, and
// nothing goes to the calendar that the planner did not change. Each case
// counts as held exactly, said (a value the planner holds at its minute,
// in words), or silently different, which no case may be.
#include "Mac/Sources/MerrowDocument.h"

#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"

#include "Engine/Date.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "planner/Mac/Sources/CalendarOnlyFixture.h"
#include "planner/Mac/Sources/TestDocument.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/TestAction.h"
#include "storage/ReceivedFile.h"
#include "storage/SQLiteContext.h"

#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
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
#include <vector>

using MacFramework::String;
using SyncTest::Value;

namespace {

constexpr double kUnixEpochIn2001 = 978307200.0;

// Seconds after 2001 of a wall-clock time on a zone's clock.
double InstantIn(const char* zone, int hour, int minute, int second = 0) {
    const ScopedTimeZone scoped(zone);
    std::tm parts{};
    parts.tm_year = 2025 - 1900;
    parts.tm_mon = 0;
    parts.tm_mday = 17;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts)) - kUnixEpochIn2001;
}

// The planner's clocks, and the one each moves to when the zone changes.
struct Clock {
    const char* zone;
    const char* next;
};
const Clock kClocks[] = {
    {"America/Los_Angeles", "Asia/Tokyo"},
    {"Asia/Tokyo", "Asia/Kolkata"},
    {"Asia/Kolkata", "America/Los_Angeles"},
};

enum class Door { kPane, kExchange, kCalendar, kCopy };

// Who sets the due value, and how. A time is given on the planner's clock,
// in New York or in GMT, as the value says, at `hour`, `minute` and
// `second`.
struct Setter {
    const char* name;
    Door door;
    bool day;
    // The exchange file's spelling, or for the calendar "gmt" (a day at
    // 00:00 GMT), "zoned" (a day at its midnight in Kiritimati), "instant",
    // "new york" (09:00 there) or "local" (a plain instant on the planner's
    // clock).
    const char* value;
    int hour = 14;
    int minute = 30;
    int second = 0;
    // The planner holds the time at its minute, and says so.
    bool said = false;
};

const Setter kSetters[] = {
    {"PaneDay", Door::kPane, true, nullptr, 9, 0},
    {"PaneTime", Door::kPane, false, nullptr},
    {"ExchangeDay", Door::kExchange, true, "2025-01-17"},
    {"ExchangeBasicDay", Door::kExchange, true, "20250117"},
    {"ExchangeTime", Door::kExchange, false, "2025-01-17T14:30:00"},
    {"ExchangeBasicTime", Door::kExchange, false, "20250117T143000"},
    {"ExchangeTimeAtTheUsualStart", Door::kExchange, false, "2025-01-17T09:00:00", 9, 0},
    {"ExchangeSeconds", Door::kExchange, false, "2025-01-17T14:30:45", 14, 30, 45, true},
    {"ExchangeUTC", Door::kExchange, false, "2025-01-17T05:30:00Z", 5, 30},
    {"ExchangeBasicUTC", Door::kExchange, false, "20250117T053000Z", 5, 30},
    {"CalendarDayGMT", Door::kCalendar, true, "gmt"},
    {"CalendarDayZoned", Door::kCalendar, true, "zoned"},
    {"CalendarInstant", Door::kCalendar, false, "instant", 5, 30},
    {"CalendarInNewYork", Door::kCalendar, false, "new york", 9, 0},
    {"CalendarAtTheUsualStart", Door::kCalendar, false, "local", 9, 0},
    {"CalendarSeconds", Door::kCalendar, false, "instant", 5, 30, 45, true},
    {"CopyDay", Door::kCopy, true, nullptr, 9, 0},
    {"CopyTime", Door::kCopy, false, nullptr},
    {"CopyTimeAtTheUsualStart", Door::kCopy, false, nullptr, 9, 0},
};

struct Case {
    Setter setter;
    Clock clock;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.setter.name << " on " << c.clock.zone;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Setter& setter : kSetters) {
        for (const Clock& clock : kClocks) {
            cases.push_back({setter, clock});
        }
    }
    return cases;
}

struct Counts {
    int held = 0;
    int said = 0;
    int silent = 0;
};
Counts gCounts;

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String&, const String& element, const String&,
                   const String& message) override {
        EXPECT_FALSE(message.to_utf8().empty());
        said += element.to_utf8();
    }
    std::string said;
};

class DueFormTable : public CalendarOnly, public testing::WithParamInterface<Case> {
public:
    static void TearDownTestSuite() {
        std::printf("due values: %d held exactly, %d said, %d silently different\n", gCounts.held,
                    gCounts.said, gCounts.silent);
    }

protected:
    void SetUp() override {
        CalendarOnly::SetUp();
        InZone(GetParam().clock.zone);
    }
    void TearDown() override {
        mDocument.reset();
        CalendarOnly::TearDown();
    }

    void Sync() { CalendarOnly::Sync(*mDocument); }
    // The calendar's record of the task.
    const SyncTest::Record* CalendarTask() const {
        for (const auto& [id, record] : mCalendar->Records()) {
            if (record.entity == SyncTest::kTask) {
                return &record;
            }
        }
        return nullptr;
    }
    Wish Task() { return mDocument->FindWishByName(mName.c_str()); }

    // The instant a time stands for, as the setter gives it.
    double Instant() const {
        const Setter& s = GetParam().setter;
        const std::string value = s.value ? s.value : "";
        if (value == "instant" || value.ends_with("Z")) {
            return InstantIn("UTC", s.hour, s.minute, s.second);
        }
        if (value == "new york") {
            return InstantIn("America/New_York", s.hour, s.minute);
        }
        return InstantIn(GetParam().clock.zone, s.hour, s.minute, s.second);
    }

    // The task made and given its due value by the setter's door, and the
    // first sync.
    void Set();

    // What the planner and the calendar hold: the day, or the time at its
    // instant. A difference is noted and counted.
    void Check(const char* step);

    TestSupport::DocumentPtr mDocument;
    std::string mName = "Due";
    std::string mSaid;
    bool mDifferent = false;
};

void DueFormTable::Set() {
    const Setter& s = GetParam().setter;
    const Time day(Date(2025, 1, 17, 0, 0));
    const Time local = day + Minutes(s.hour * 60 + s.minute);
    if (s.door == Door::kCalendar) {
        const std::string value = s.value;
        Value due;
        if (value == "gmt") {
            due = Value::Date(InstantIn("UTC", 0, 0));
        } else if (value == "zoned") {
            due = Value::CalendarDate(InstantIn("Pacific/Kiritimati", 0, 0), "Pacific/Kiritimati");
        } else if (value == "new york") {
            due = Value::CalendarDate(Instant(), "America/New_York");
        } else {
            due = Value::Date(Instant());
        }
        mCalendar->Put("task-due", SyncTest::kTask,
                       {{"summary", Value::String(mName)},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"due date", due},
                        {"due date is date only", Value::Bool(s.day)},
                        {"status", Value::String("none")}});
    } else {
        mCalendar->Put("task-other", SyncTest::kTask,
                       {{"summary", Value::String("Other")},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"status", Value::String("none")}});
    }
    mCalendar->Sync();
    mDocument = TestSupport::NewDocument();
    testing::internal::CaptureStderr();
    mDocument->ImportFromICal();
    const Wish project = mDocument->FindWishByName("Work");
    ASSERT_TRUE(project);
    switch (s.door) {
    case Door::kPane: {
        // The schedule's menu, then the date and time clocks.
        const Wish task = mDocument->CreateWish(String::UTF8(mName), project, 1);
        mDocument->Perform(std::make_unique<SetWishScheduleTypeAction>(task, kScheduleByDueDate,
                                                                       day + Minutes(1440 + 600)));
        mDocument->Perform(std::make_unique<SetWishScheduledTimeAction>(task, local));
        break;
    }
    case Door::kExchange: {
        Reports reports;
        const std::vector<Wish> read = TestSupport::InsertExchangeOutline(
            *mDocument,
            "<task><name>" + mName + "</name><byDueDate dueDate=\"" + s.value +
                "\" leadTime=\"P1D\"/></task>",
            reports);
        ASSERT_EQ(read.size(), 1u);
        mDocument->Perform(std::make_unique<TestSupport::TestAction>(
            [&] { read[0]->PlaceAfter(project->LastWishInSection(), 2); }));
        mSaid += reports.said;
        break;
    }
    case Door::kCalendar:
        break;
    case Door::kCopy: {
        // The document sent to the phone (or a WebDAV server), the due date
        // set there, and the copy merged back.
        mDocument->CreateWish(String::UTF8(mName), project, 1);
        Sync();
        const std::filesystem::path file = mFolder / "copy.mwsql";
        {
            SQLiteContext copy(file.c_str(), false);
            copy.CopyFrom(*mDocument);
            const Wish task = copy.FindWishByName(mName.c_str());
            ASSERT_TRUE(task);
            task->SetWishScheduleType(kScheduleByDueDate);
            task->SetWishDueDate(local, s.day);
        }
        Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(file));
        received.MergeInto(*mDocument, nullptr, [&] { mDocument->SyncWith(received.GetData()); });
        break;
    }
    }
    Sync();
    const std::string log = testing::internal::GetCapturedStderr();
    if (log.find("as near as the planner holds it") != std::string::npos) {
        mSaid += "calendar";
    }
}

void DueFormTable::Check(const char* step) {
    SCOPED_TRACE(step);
    const Setter& s = GetParam().setter;
    const Wish task = Task();
    const SyncTest::Record* record = CalendarTask();
    if (!task || !record) {
        ADD_FAILURE() << "no task";
        mDifferent = true;
        return;
    }
    const auto property = [&](const char* key) {
        const auto found = record->properties.find(key);
        return found == record->properties.end() ? Value() : found->second;
    };
    bool dateOnly = false;
    if (const Value flag = property("due date is date only")) {
        dateOnly = CFBooleanGetValue(static_cast<CFBooleanRef>(flag.Get()));
    }
    const Value due = property("due date");
    std::optional<double> at;
    CFTimeZoneRef zone = nullptr;
    if (due && CFGetTypeID(due.Get()) == CFDateGetTypeID()) {
        at = CFDateGetAbsoluteTime(static_cast<CFDateRef>(due.Get()));
    } else if (due && CFGetTypeID(due.Get()) == CFCalendarDateGetTypeID()) {
        at = CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(due.Get()));
        zone = CFCalendarDateGetTimeZone(static_cast<CFCalendarDateRef>(due.Get()));
    }
    const Date held(task->GetScheduledTime());
    bool same = task->GetScheduleType() == kScheduleByDueDate && at.has_value();
    if (same && s.day) {
        // The day on the planner's side, and the calendar's day: in its
        // zone, or in GMT for a plain date.
        const CFGregorianDate calendarDay = CFAbsoluteTimeGetGregorianDate(*at, zone);
        same = task->IsDueDay() && held.mYear == 2025 && held.mMonth == 1 && held.mDay == 17 &&
               dateOnly && calendarDay.year == 2025 && calendarDay.month == 1 &&
               calendarDay.day == 17;
    } else if (same) {
        // The time: the minute its instant falls in, on the clock in force;
        // the calendar's own instant, to the second where it gave one.
        const double instant = Instant();
        const double minute = std::floor(instant / 60) * 60;
        same = !task->IsDueDay() && !dateOnly &&
               task->GetScheduledTime() == Time::AtAbsoluteTime(instant) &&
               (*at == instant || (s.door != Door::kCalendar && *at == minute));
    }
    EXPECT_TRUE(same) << "planner " << held.mYear << "-" << held.mMonth << "-" << held.mDay << " "
                      << held.mHour << ":" << held.mMinute << (task->IsDueDay() ? " day" : "")
                      << ", calendar " << (due ? due.Describe() : "-")
                      << (dateOnly ? " date only" : "");
    mDifferent = mDifferent || !same;
}

TEST_P(DueFormTable, TheDayStaysTheDayAndTheTimeItsInstant) {
    const Setter& s = GetParam().setter;
    ASSERT_NO_FATAL_FAILURE(Set());
    Check("set and synced");
    EXPECT_EQ(!mSaid.empty(), s.said) << mSaid;
    const std::map<std::string, std::string> given = Properties();

    // Another field edited: the name alone goes.
    mDocument->Perform(std::make_unique<TestSupport::TestAction>(
        [&] { Task()->SetName(String::UTF8(mName + "!")); }));
    mName += "!";
    Sync();
    Check("another field edited");
    std::map<std::string, std::string> expected = given;
    for (auto& [key, value] : expected) {
        if (key.ends_with(" summary") && value == Value::String("Due").Describe()) {
            value = Value::String(mName).Describe();
        }
    }
    EXPECT_EQ(Properties(), expected);

    // The usual start of an appointment changed.
    const Minutes usual = mDocument->GetDefaultAppointmentStartTime();
    mDocument->Perform(std::make_unique<TestSupport::TestAction>(
        [&] { mDocument->SetDefaultAppointmentStartTime(usual - Minutes(60), 1); }));
    Sync();
    Check("usual start changed");
    EXPECT_EQ(Properties(), expected);

    // Saved, and opened again on another clock.
    const std::filesystem::path file = mFolder / "Plan.mwd";
    mDocument->WriteMWDFile(file);
    mDocument.reset();
    InZone(GetParam().clock.next);
    mDocument = TestSupport::NewDocument();
    mDocument->Open(VantPlatform::FileSpecification(file));
    Sync();
    Check("opened again on another clock");
    EXPECT_EQ(Properties(), expected);

    // A SQLite copy, read again, its task's name edited there, and merged
    // back.
    const std::filesystem::path copyFile = mFolder / "Plan.mwsql";
    {
        SQLiteContext copy(copyFile.c_str(), false);
        copy.CopyFrom(*mDocument);
    }
    {
        SQLiteContext copy(copyFile.c_str(), false);
        const Wish task = copy.FindWishByName(mName.c_str());
        ASSERT_TRUE(task);
        EXPECT_EQ(task->IsDueDay(), s.day);
        EXPECT_EQ(task->GetScheduledTime(), Task()->GetScheduledTime());
        task->SetName(String::UTF8(mName + "?"));
    }
    Vantrell::Merrow::ReceivedFile received(Vantrell::Merrow::OpenReceivedDocument(copyFile));
    received.MergeInto(*mDocument, nullptr, [&] { mDocument->SyncWith(received.GetData()); });
    mName += "?";
    Sync();
    Check("a SQLite copy edited and merged back");
    for (auto& [key, value] : expected) {
        if (key.ends_with(" summary") && value == Value::String("Due!").Describe()) {
            value = Value::String(mName).Describe();
        }
    }
    EXPECT_EQ(Properties(), expected);

    if (mDifferent || HasFailure()) {
        ++gCounts.silent;
    } else if (s.said) {
        ++gCounts.said;
    } else {
        ++gCounts.held;
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, DueFormTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string zone = info.param.clock.zone;
                             zone = zone.substr(zone.find('/') + 1);
                             return std::string(info.param.setter.name) + "_" + zone;
                         });

} // namespace
