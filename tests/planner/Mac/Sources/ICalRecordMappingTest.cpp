// The mapping of calendars and tasks to calendar records and back: values
// in, records out and back in, with what the planner keeps in place of a
// pulled value handed back as the formatted record.
#include "Mac/Sources/ICalRecordMapping.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Platform/CFDate.h"
#include "Platform/Dictionary.h"
#include "Platform/RetainedCFTypeRef.h"
#include "planner/support/OutlineFixture.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using TestSupport::OutlineFixture;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalRecord;
using Vantrell::Merrow::ICalRecordMapping;
using Vantrell::Merrow::kICalTaskRecord;
using Vantrell::Merrow::MerrowDataDocument;

namespace {

constexpr Time kNow{221000000};

String S(const char* text) {
    return String::UTF8(text);
}

RetainedCFTypeRef<CFDateRef> DateAt(double absoluteTime) {
    return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, absoluteTime));
}

// Keeps what the mapping hands back for the current record.
class RecordingMapping : public ICalRecordMapping {
public:
    using ICalRecordMapping::ICalRecordMapping;

    MacFramework::MutableDictionary mFormatted;
    bool mRefused = false;

protected:
    void FormatRecordProperty(const char* key, const String& value) override {
        mFormatted.Set(key, value);
    }
    void FormatRecordProperty(const char* key, CFDateRef value) override {
        mFormatted.Set(key, static_cast<CFTypeRef>(value));
    }
    void FormatRecordProperty(const char* key, bool value) override { mFormatted.Set(key, value); }
    void RefuseRecord() override { mRefused = true; }
};

double FormattedDate(const RecordingMapping& mapping, const char* key) {
    const MacFramework::Dictionary formatted(mapping.mFormatted);
    Vantrell::CFDate date;
    return formatted.Get(key, date) ? CFDateGetAbsoluteTime(date) : -1.0;
}

class ICalRecordMappingTest : public testing::Test {
protected:
    ICalRecordMappingTest()
        : mDB(mDocument.GetICalCalendarDB())
        , mOutline(mDocument, "Work1 Report2 Draft2 Home1 Garden2") {
        MacFramework::MutableDictionary calendar;
        calendar.Set("title", S("Work"));
        calendar.Set("read only", false);
        mDB.UpdateCalendarRecord(S("cal-work"), MacFramework::Dictionary(calendar));
        mDB.FindCalendar(S("cal-work"))->SetGroupNumber(1);
        mDB.NewProject(mOutline["Work"].GetWishID(), 1, 0);
    }

    const FixedClock mClock{kNow};
    MerrowDataDocument mDocument{false};
    ICalCalendarDB& mDB;
    OutlineFixture mOutline;
    RecordingMapping mMapping{mDocument};
};

TEST_F(ICalRecordMappingTest, CalendarRecordCarriesTitleAndFlagBackIntoTheBookkeeping) {
    Vantrell::Merrow::ICalCalendar* work = mDB.FindCalendar(S("cal-work"));
    work->SetIsReadOnly(true);
    const MacFramework::Dictionary record = mMapping.FormatCalendarRecord(*work);
    String entity;
    ASSERT_TRUE(record.Get(Vantrell::Merrow::kRecordEntityNameKey, entity));
    EXPECT_TRUE(entity == ICalCalendarDB::kCalendarEntityName);

    MerrowDataDocument other{false};
    other.GetICalCalendarDB().UpdateCalendarRecord(S("cal-work"), record);
    const Vantrell::Merrow::ICalCalendar* copy =
        other.GetICalCalendarDB().FindCalendar(S("cal-work"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName().to_utf8(), "Work");
    EXPECT_TRUE(copy->IsReadOnly());
}

// A task's values go out and come back unchanged, into a task of other
// values: name and notes, due date or none, done with its date or not.
TEST_F(ICalRecordMappingTest, TaskValuesRoundTrip) {
    const Time due = Date(2025, 3, 5, 10, 30);
    const Time doneAt = Date(2025, 3, 4, 17, 15);
    struct Case {
        const char* name;
        bool byDueDate;
        bool done;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"due", true, false},
                          Case{"done", false, true}, Case{"due and done", true, true}}) {
        SCOPED_TRACE(c.name);
        WishRecord* source = mOutline["Report"].Get();
        source->SetNotes(S(c.name));
        source->SetWishScheduleType(c.byDueDate ? kScheduleByDueDate : kScheduleNone);
        if (c.byDueDate) {
            source->SetWishScheduledTime(due);
        }
        if (source->IsDone() != c.done) {
            source->ToggleWishDone(mDocument);
        }
        if (c.done) {
            source->SetWishLastDone(doneAt);
        }
        const MacFramework::Dictionary record = mMapping.FormatTaskRecord(source, S("cal-work"));
        String calendar;
        EXPECT_TRUE(record.GetRelation("calendar", calendar));
        EXPECT_EQ(calendar.to_utf8(), "cal-work");

        // The target starts out the opposite way.
        WishRecord* target = mOutline["Garden"].Get();
        target->SetNotes(S("old notes"));
        target->SetWishScheduleType(c.byDueDate ? kScheduleNone : kScheduleByDueDate);
        target->SetWishScheduledTime(Date(2024, 1, 1, 9, 0));
        if (target->IsDone() == c.done) {
            target->ToggleWishDone(mDocument);
        }
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, record, target);

        EXPECT_EQ(target->GetNotes().to_utf8(), c.name);
        EXPECT_EQ(target->GetScheduleType(), c.byDueDate ? kScheduleByDueDate : kScheduleNone);
        if (c.byDueDate) {
            EXPECT_EQ(target->GetScheduledTime(), due);
        }
        EXPECT_EQ(target->IsDone(), c.done);
        if (c.done) {
            EXPECT_EQ(target->GetLastDone(), doneAt);
        }
        // Nothing the planner sent needs correcting.
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
    }
}

// The tag goes out on a line of its own after the "##" line and comes back
// off exactly that line; a word like "MW2000" in the text stays.
TEST_F(ICalRecordMappingTest, RecordNumberTagLeavesOnTheWayBack) {
    mDB.SetAttachMWNumbers(true);
    WishRecord* report = mOutline["Report"].Get();
    const std::string notes = "## heading\nreplace part MW2000";
    report->SetNotes(S(notes.c_str()));
    const MacFramework::Dictionary record = mMapping.FormatTaskRecord(report, S("cal-work"));
    String description;
    ASSERT_TRUE(record.Get("description", description));
    EXPECT_EQ(description.to_utf8(),
              "## heading\nMW" + std::to_string(report->GetWishID()) + "\nreplace part MW2000");

    WishRecord* garden = mOutline["Garden"].Get();
    mMapping.UpdateTask(nullptr, record, garden);
    EXPECT_EQ(garden->GetNotes().to_utf8(), notes);
    String formatted;
    ASSERT_TRUE(MacFramework::Dictionary(mMapping.mFormatted).Get("description", formatted));
    EXPECT_EQ(formatted.to_utf8(), notes);

    // Without the flag the notes go as they are; empty notes go as null.
    mDB.SetAttachMWNumbers(false);
    report->SetNotes(String());
    const MacFramework::Dictionary plain = mMapping.FormatTaskRecord(report, S("cal-work"));
    EXPECT_EQ(CFDictionaryGetValue(plain, CFSTR("description")), kCFNull);
    mMapping.UpdateTask(nullptr, plain, garden);
    EXPECT_EQ(garden->GetNotes().to_utf8(), "");
}

// Pulled dates are outside input: seconds are dropped, a date-only due day
// gets the usual start time, dates beyond the planner's range are clamped,
// and each correction goes back to the calendar.
TEST_F(ICalRecordMappingTest, PulledDueDatesAreKeptAsThePlannerCanHoldThem) {
    WishRecord* task = mOutline["Report"].Get();
    const Time halfPastTen = Date(2025, 3, 5, 10, 30);

    {
        SCOPED_TRACE("seconds");
        MacFramework::MutableDictionary record;
        record.Set("due date",
                   static_cast<CFTypeRef>(DateAt(halfPastTen.AsAbsoluteTime() + 20.0).Get()));
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        EXPECT_EQ(task->GetScheduleType(), kScheduleByDueDate);
        EXPECT_EQ(task->GetScheduledTime(), halfPastTen);
        EXPECT_EQ(FormattedDate(mMapping, "due date"), halfPastTen.AsAbsoluteTime());
    }
    {
        SCOPED_TRACE("date only");
        MacFramework::MutableDictionary record;
        // 5 March at 00:00 GMT.
        const double midnightGMT =
            double(Time(Date(2025, 3, 5, 0, 0)).GetValue() - kCFDateTimeBase.GetValue()) * 60.0;
        record.Set("due date", static_cast<CFTypeRef>(DateAt(midnightGMT).Get()));
        record.Set("due date is date only", true);
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        const Time expected =
            Time(Date(2025, 3, 5, 0, 0)) + mDocument.GetDefaultAppointmentStartTime();
        EXPECT_EQ(task->GetScheduledTime(), expected);
        EXPECT_EQ(FormattedDate(mMapping, "due date"), expected.AsAbsoluteTime());
        bool dateOnly = true;
        EXPECT_TRUE(
            MacFramework::Dictionary(mMapping.mFormatted).Get("due date is date only", dateOnly));
        EXPECT_FALSE(dateOnly);
    }
    for (const double far : {1e15, -1e15}) {
        SCOPED_TRACE(far);
        MacFramework::MutableDictionary record;
        record.Set("due date", static_cast<CFTypeRef>(DateAt(far).Get()));
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        const Time kept = task->GetScheduledTime();
        EXPECT_EQ(kept, Time(static_cast<CFDateRef>(DateAt(far).Get())));
        EXPECT_EQ(FormattedDate(mMapping, "due date"), kept.AsAbsoluteTime());
    }
    {
        SCOPED_TRACE("no due date");
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(), task);
        EXPECT_EQ(task->GetScheduleType(), kScheduleNone);
    }
}

TEST_F(ICalRecordMappingTest, PulledTaskIsPlacedUnderTheCalendarsProjectOrRefused) {
    MacFramework::MutableDictionary elsewhere;
    elsewhere.SetRelation("calendar", S("cal-unknown"));
    elsewhere.Set("summary", S("Lost"));
    ICalRecord* lost = mDB.NewRecord(S("rec-lost"), kICalTaskRecord);
    mMapping.AddTaskRecord(lost, MacFramework::Dictionary(elsewhere));
    EXPECT_TRUE(mMapping.mRefused);
    EXPECT_EQ(lost->GetWishID(), 0U);
    EXPECT_FALSE(mDocument.FindWishByName("Lost"));

    mMapping.mRefused = false;
    MacFramework::MutableDictionary added;
    added.SetRelation("calendar", S("cal-work"));
    added.Set("summary", S("Call"));
    added.Set("status", S("completed"));
    ICalRecord* record = mDB.NewRecord(S("rec-call"), kICalTaskRecord);
    mMapping.AddTaskRecord(record, MacFramework::Dictionary(added));
    EXPECT_FALSE(mMapping.mRefused);
    const Wish call = mDocument.FindWishByName("Call");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->GetParentID(), mOutline["Work"].GetWishID());
    EXPECT_TRUE(call->IsDone());
    EXPECT_EQ(record->GetWishID(), call.GetWishID());
    ASSERT_EQ(mMapping.GetAddedWishes().size(), 1U);

    // A task record of a repeating task makes no task of its own.
    MacFramework::MutableDictionary occurrence(added);
    occurrence.Set("summary", S("Occurrence"));
    occurrence.SetRelation("main task", S("rec-call"));
    mMapping.AddTaskRecord(mDB.NewRecord(S("rec-occ"), kICalTaskRecord),
                           MacFramework::Dictionary(occurrence));
    EXPECT_FALSE(mDocument.FindWishByName("Occurrence"));

    // A modification renames and reopens it; a record of no task is ignored.
    MacFramework::MutableDictionary modified;
    modified.Set("summary", S("Call back"));
    mMapping.ModifyTask(record, MacFramework::Dictionary(modified));
    EXPECT_EQ(call->GetName().to_utf8(), "Call back");
    EXPECT_FALSE(call->IsDone());
    mMapping.ModifyTask(mDB.NewRecord(S("rec-none"), kICalTaskRecord),
                        MacFramework::Dictionary(modified));
}

TEST(ICalRecordMappingValues, WeekdayNamesAndNumberLists) {
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(Vantrell::Merrow::StringToWeekday(Vantrell::Merrow::WeekdayToString(day)), day);
    }
    EXPECT_EQ(Vantrell::Merrow::WeekdayToString(7).to_utf8(), "");
    EXPECT_EQ(Vantrell::Merrow::WeekdayToString(-1).to_utf8(), "");
    EXPECT_EQ(Vantrell::Merrow::StringToWeekday(S("Monday")), 7);
    EXPECT_EQ(Vantrell::Merrow::StringToWeekday(S("")), 7);

    MacFramework::MutableDictionary dictionary;
    Vantrell::Merrow::SetDictFromArray(dictionary, "bymonth", {1, 6, 12});
    Vantrell::Merrow::SetDictFromArray(dictionary, "bysetpos", {});
    EXPECT_FALSE(dictionary.ContainsKey(CFSTR("bysetpos")));
    std::vector<int> values{-1};
    Vantrell::Merrow::PushArrayOfInts(MacFramework::Dictionary(dictionary), "bymonth", values);
    Vantrell::Merrow::PushArrayOfInts(MacFramework::Dictionary(dictionary), "absent", values);
    EXPECT_EQ(values, (std::vector<int>{-1, 1, 6, 12}));
}

} // namespace
