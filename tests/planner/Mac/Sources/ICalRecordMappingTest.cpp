// The mapping of calendars and tasks to calendar records and back: values
// in, records out and back in, with what the planner keeps in place of a
// pulled value handed back as the formatted record.
#include "Mac/Sources/ICalRecordMapping.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Platform/CFArray.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/Dictionary.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/TimeZone.h"
#include "STL/AppointmentRecord.h"
#include "Support/LibcLocalTime.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/OutlineFixture.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFTimeZone.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

using MacFramework::String;
using TestSupport::OutlineFixture;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalRecord;
using Vantrell::Merrow::ICalRecordMapping;
using Vantrell::Merrow::kICalEventRecord;
using Vantrell::Merrow::kICalTaskRecord;
using Vantrell::Merrow::MerrowDataDocument;

namespace {

// Counted in minutes, as Time is; the fixture's clock stands at this value throughout.
constexpr Time kNow{221000000};

String S(const char* text) {
    return String::UTF8(text);
}

// The date is in seconds from the start of 2001 GMT, as Core Foundation counts. Callers use .Get()
// within the same expression, while the returned holder still lives.
RetainedCFTypeRef<CFDateRef> DateAt(double absoluteTime) {
    return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, absoluteTime));
}

// Keeps what the mapping hands back for the current record.
class RecordingMapping : public ICalRecordMapping {
public:
    using ICalRecordMapping::ICalRecordMapping;

    // Corrections pile up here under their property names. Nothing empties it between records, so
    // a test puts in a fresh dictionary before the update it wants to look at.
    MacFramework::MutableDictionary mFormatted;
    // Only ever set by the mapping; a test that expects a later record to be accepted has to clear
    // it first.
    bool mRefused = false;

protected:
    // All four overloads write into the one dictionary, so a count of 0 shows that no correction
    // of any type was handed back.
    void FormatRecordProperty(const char* key, const String& value) override {
        mFormatted.Set(key, value);
    }
    void FormatRecordProperty(const char* key, CFDateRef value) override {
        mFormatted.Set(key, static_cast<CFTypeRef>(value));
    }
    void FormatRecordProperty(const char* key, bool value) override { mFormatted.Set(key, value); }
    void FormatRecordProperty(const char* key, const Vantrell::CalendarDate& value) override {
        mFormatted.Set(key, value);
    }
    void RefuseRecord() override { mRefused = true; }
    // Kept as "record: what: why", so a test can count the reports or search one for the name of
    // the property.
    void ReportNotTaken(const String& record, const char* what, const String& why) override {
        mNotTaken.push_back(record.to_utf8() + ": " + what + ": " + why.to_utf8());
    }
    void ReportRounded(const String& record, const char* what, const String& why) override {
        mRounded.push_back(record.to_utf8() + ": " + what + ": " + why.to_utf8());
    }

public:
    std::vector<std::string> mNotTaken;
    std::vector<std::string> mRounded;
};

// Reads the time's clock value as if it were GMT, with no zone applied: 5 March 2025 00:00 is 8829
// days after the base, so 762825600 seconds. AsAbsoluteTime, by contrast, goes by the planner's
// own clock.
double GMT(Time time) {
    return double(time.GetValue() - kCFDateTimeBase.GetValue()) * 60.0;
}

// A missing date gives -1.0, one second before 2001, which no test here uses as a real date.
double DateIn(const MacFramework::Dictionary& record, const char* key) {
    Vantrell::CFDate date;
    return record.Get(key, date) ? CFDateGetAbsoluteTime(date) : -1.0;
}

// The same for a correction: -1.0 means that the mapping handed back no date under this key.
double FormattedDate(const RecordingMapping& mapping, const char* key) {
    const MacFramework::Dictionary formatted(mapping.mFormatted);
    Vantrell::CFDate date;
    return formatted.Get(key, date) ? CFDateGetAbsoluteTime(date) : -1.0;
}

class ICalRecordMappingTest : public testing::Test {
protected:
    // Sets up one writable calendar paired with the project Work through the number 1. The
    // calendar has to be stored before FindCalendar can give it its number.
    ICalRecordMappingTest()
        : mDB(mDocument.GetICalCalendarDB())
        , mOutline(mDocument, "Work1 Report2 Draft2 Home1 Garden2") {
        MacFramework::MutableDictionary calendar;
        calendar.Set("title", S("Work"));
        calendar.Set("read only", false);
        mDB.UpdateCalendarRecord(S("cal-work").Get(), MacFramework::Dictionary(calendar));
        mDB.FindCalendar(S("cal-work").Get())->SetGroupNumber(1);
        mDB.NewProject(mOutline["Work"].GetWishID(), 1, 0);
    }

    // The order of these members matters. The clock is fixed before the document is made, and the
    // database reference, the outline and the mapping are all built from the document, so they
    // follow it and are destroyed before it.
    const FixedClock mClock{kNow};
    MerrowDataDocument mDocument{false};
    ICalCalendarDB& mDB;
    OutlineFixture mOutline;
    RecordingMapping mMapping{mDocument};
};

TEST_F(ICalRecordMappingTest, CalendarRecordCarriesTitleAndFlagBackIntoTheBookkeeping) {
    Vantrell::Merrow::ICalCalendar* work = mDB.FindCalendar(S("cal-work").Get());
    // The fixture stored the calendar as not read only, so a true flag in the copy can only have
    // come from this change.
    work->SetIsReadOnly(true);
    const MacFramework::Dictionary record = mMapping.FormatCalendarRecord(*work);
    String entity;
    ASSERT_TRUE(record.Get(Vantrell::Merrow::kRecordEntityNameKey, entity));
    EXPECT_TRUE(entity == ICalCalendarDB::kCalendarEntityName);

    // A second, empty document: whatever its calendar knows was read from the record.
    MerrowDataDocument other{false};
    other.GetICalCalendarDB().UpdateCalendarRecord(S("cal-work").Get(), record);
    const Vantrell::Merrow::ICalCalendar* copy =
        other.GetICalCalendarDB().FindCalendar(S("cal-work").Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName().to_utf8(), "Work");
    EXPECT_TRUE(copy->IsReadOnly());
}

// A task's values go out and come back unchanged, into a task of other
// values: name and notes, due date or none, done with its date or not.
TEST_F(ICalRecordMappingTest, TaskValuesRoundTrip) {
    const Time due = Date(2025, 3, 5, 10, 30);
    const Time doneAt = Date(2025, 3, 4, 17, 15);
    // The four cases are the combinations of having a due date and being done.
    struct Case {
        const char* name;
        bool byDueDate;
        bool done;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"due", true, false},
                          Case{"done", false, true}, Case{"due and done", true, true}}) {
        SCOPED_TRACE(c.name);
        WishRecord* source = mOutline["Report"].Get();
        // The notes carry the case's name, so notes left over from the case before would not pass.
        source->SetNotes(S(c.name));
        source->SetWishScheduleType(c.byDueDate ? kScheduleByDueDate : kScheduleNone);
        if (c.byDueDate) {
            source->SetWishScheduledTime(due);
        }
        // The same source serves every case and done can only be toggled here, so the state is
        // compared first. In "due and done" the task is still done from the case before, and a
        // toggle would reopen it.
        if (source->IsDone() != c.done) {
            source->ToggleWishDone(mDocument);
        }
        // Set after the toggle, so that doneAt is the date that stands and not whatever the toggle
        // left.
        if (c.done) {
            source->SetWishLastDone(doneAt);
        }
        const MacFramework::Dictionary record =
            mMapping.FormatTaskRecord(source, S("cal-work").Get());
        String calendar;
        // The calendar goes out as a relation holding the calendar's record ID, not as a plain
        // value.
        EXPECT_TRUE(record.GetRelation("calendar", calendar));
        EXPECT_EQ(calendar.to_utf8(), "cal-work");

        // The target starts out the opposite way.
        WishRecord* target = mOutline["Garden"].Get();
        target->SetNotes(S("old notes"));
        target->SetWishScheduleType(c.byDueDate ? kScheduleNone : kScheduleByDueDate);
        // A date unlike the source's, so an update that set the schedule type but left the time
        // would be noticed.
        target->SetWishScheduledTime(Date(2024, 1, 1, 9, 0));
        // Equal states are toggled apart, so the update has to change done in every case, in both
        // directions.
        if (target->IsDone() == c.done) {
            target->ToggleWishDone(mDocument);
        }
        mMapping.mFormatted = MacFramework::MutableDictionary();
        // A task can be updated without a bookkeeping record; null is passed for it here.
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
    // From here on the notes go out with the task's number added; the flag is turned off again
    // further down.
    mDB.SetAttachMWNumbers(true);
    WishRecord* report = mOutline["Report"].Get();
    // The second line ends in a word that looks like a tag, but it does not stand alone on its
    // line.
    const std::string notes = "## heading\nreplace part MW2000";
    report->SetNotes(S(notes.c_str()));
    const MacFramework::Dictionary record = mMapping.FormatTaskRecord(report, S("cal-work").Get());
    String description;
    ASSERT_TRUE(record.Get("description", description));
    EXPECT_EQ(description.to_utf8(),
              "## heading\nMW" + std::to_string(report->GetWishID()) + "\nreplace part MW2000");

    WishRecord* garden = mOutline["Garden"].Get();
    // The record carries Report's number but is read into Garden, so the tag comes off even where
    // the number is not the target's own.
    mMapping.UpdateTask(nullptr, record, garden);
    EXPECT_EQ(garden->GetNotes().to_utf8(), notes);
    String formatted;
    // The shortened text is also handed back as a correction, so that the formatted record agrees
    // with the notes the planner now holds.
    ASSERT_TRUE(MacFramework::Dictionary(mMapping.mFormatted).Get("description", formatted));
    EXPECT_EQ(formatted.to_utf8(), notes);

    // Without the flag the notes go as they are; empty notes go as null.
    mDB.SetAttachMWNumbers(false);
    // Empty notes are sent as an explicit null instead of leaving the key out. kCFNull is a single
    // shared object, so comparing pointers is enough.
    report->SetNotes(String());
    const MacFramework::Dictionary plain = mMapping.FormatTaskRecord(report, S("cal-work").Get());
    EXPECT_EQ(CFDictionaryGetValue(plain, CFSTR("description")), kCFNull);
    // Garden still has the notes from above; the null has to clear them.
    mMapping.UpdateTask(nullptr, plain, garden);
    EXPECT_EQ(garden->GetNotes().to_utf8(), "");
}

// Pulled dates are outside input: seconds are dropped and said, and the
// calendar keeps the value as it gave it; a date-only due day is shown at the usual start
// time and stays the calendar's day, nothing of it sent back; a date outside
// the planner's range leaves the task's own, is reported, and the calendar
// keeps it.
TEST_F(ICalRecordMappingTest, PulledDueDatesAreKeptAsThePlannerCanHoldThem) {
    WishRecord* task = mOutline["Report"].Get();
    const Time halfPastTen = Date(2025, 3, 5, 10, 30);

    {
        SCOPED_TRACE("seconds");
        MacFramework::MutableDictionary record;
        // 10:30:20 comes in as 10:30. The 20 seconds are reported through mRounded, and no
        // corrected date is handed back.
        record.Set("due date",
                   static_cast<CFTypeRef>(DateAt(halfPastTen.AsAbsoluteTime() + 20.0).Get()));
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        EXPECT_EQ(task->GetScheduleType(), kScheduleByDueDate);
        EXPECT_EQ(task->GetScheduledTime(), halfPastTen);
        EXPECT_FALSE(task->IsDueDay());
        // -1.0 here means that no "due date" correction was made.
        EXPECT_EQ(FormattedDate(mMapping, "due date"), -1.0);
        ASSERT_EQ(mMapping.mRounded.size(), 1u);
        EXPECT_NE(mMapping.mRounded[0].find("due date"), std::string::npos);
    }
    {
        SCOPED_TRACE("date only");
        MacFramework::MutableDictionary record;
        // 5 March at 00:00 GMT.
        const double midnightGMT =
            double(Time(Date(2025, 3, 5, 0, 0)).GetValue() - kCFDateTimeBase.GetValue()) * 60.0;
        // The day has to be read in GMT. On a clock west of Greenwich this instant still belongs
        // to 4 March: in New York it is 19:00 of the evening before.
        record.Set("due date", static_cast<CFTypeRef>(DateAt(midnightGMT).Get()));
        record.Set("due date is date only", true);
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        // The clock time is the document's default start, not midnight; if that were 09:00, the
        // task would show at 09:00 on 5 March. IsDueDay keeps the fact that only the day was
        // given.
        const Time expected =
            Time(Date(2025, 3, 5, 0, 0)) + mDocument.GetDefaultAppointmentStartTime();
        EXPECT_EQ(task->GetScheduledTime(), expected);
        EXPECT_TRUE(task->IsDueDay());
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
    }
    // The due date left by the block above; each date in the loop must leave it as it is.
    const Time kept = task->GetScheduledTime();
    // Far beyond, the first day after the last the planner holds, a day
    // before the first.
    for (const double far : {1e15, -1e15, GMT(Date(5000, 12, 31, 0, 0)) + 86400.0 * 2,
                             GMT(Date(1601, 1, 1, 0, 0)) - 86400.0 * 2}) {
        SCOPED_TRACE(far);
        MacFramework::MutableDictionary record;
        record.Set("due date", static_cast<CFTypeRef>(DateAt(far).Get()));
        mMapping.mFormatted = MacFramework::MutableDictionary();
        // Cleared for each date, so that the count of 1 below belongs to this update alone.
        mMapping.mNotTaken.clear();
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(record), task);
        EXPECT_EQ(task->GetScheduleType(), kScheduleByDueDate);
        EXPECT_EQ(task->GetScheduledTime(), kept);
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
        EXPECT_EQ(mMapping.mNotTaken.size(), 1U);
    }
    {
        SCOPED_TRACE("no due date");
        // An empty record has no due date key, and a missing key means no due date rather than no
        // change: the schedule goes back to none.
        mMapping.UpdateTask(nullptr, MacFramework::Dictionary(), task);
        EXPECT_EQ(task->GetScheduleType(), kScheduleNone);
    }
}

TEST_F(ICalRecordMappingTest, PulledTaskIsPlacedUnderTheCalendarsProjectOrRefused) {
    MacFramework::MutableDictionary elsewhere;
    // No calendar of this ID is in the database, so there is no project to put the task under.
    elsewhere.SetRelation("calendar", S("cal-unknown").Get());
    elsewhere.Set("summary", S("Lost"));
    ICalRecord* lost = mDB.NewRecord(S("rec-lost").Get(), kICalTaskRecord);
    mMapping.AddTaskRecord(lost, MacFramework::Dictionary(elsewhere));
    EXPECT_TRUE(mMapping.mRefused);
    // A refused record stays without a task: its wish ID remains 0, and nothing named "Lost" is in
    // the document.
    EXPECT_EQ(lost->GetWishID(), 0U);
    EXPECT_FALSE(mDocument.FindWishByName("Lost"));

    mMapping.mRefused = false;
    MacFramework::MutableDictionary added;
    added.SetRelation("calendar", S("cal-work").Get());
    added.Set("summary", S("Call"));
    added.Set("status", S("completed"));
    ICalRecord* record = mDB.NewRecord(S("rec-call").Get(), kICalTaskRecord);
    mMapping.AddTaskRecord(record, MacFramework::Dictionary(added));
    EXPECT_FALSE(mMapping.mRefused);
    const Wish call = mDocument.FindWishByName("Call");
    ASSERT_TRUE(call);
    // The calendar's number 1 leads to the project of the same number, which is Work.
    EXPECT_EQ(call->GetParentID(), mOutline["Work"].GetWishID());
    EXPECT_TRUE(call->IsDone());
    // This link is what ModifyTask uses further down to get from the record to its task.
    EXPECT_EQ(record->GetWishID(), call.GetWishID());
    // The refused record added nothing to this list; the one entry is "Call".
    ASSERT_EQ(mMapping.GetAddedWishes().size(), 1U);

    // A task record of a repeating task makes no task of its own.
    MacFramework::MutableDictionary occurrence(added);
    // It starts out from the values of "Call", with a known calendar, so a missing calendar is not
    // the reason why no task is made; the relation to the main task is.
    occurrence.Set("summary", S("Occurrence"));
    occurrence.SetRelation("main task", S("rec-call").Get());
    mMapping.AddTaskRecord(mDB.NewRecord(S("rec-occ").Get(), kICalTaskRecord),
                           MacFramework::Dictionary(occurrence));
    EXPECT_FALSE(mDocument.FindWishByName("Occurrence"));

    // A modification renames and reopens it; a record of no task is ignored.
    MacFramework::MutableDictionary modified;
    // It carries no status, and that alone reopens the completed task: a missing status reads as
    // not done.
    modified.Set("summary", S("Call back"));
    mMapping.ModifyTask(record, MacFramework::Dictionary(modified));
    EXPECT_EQ(call->GetName().to_utf8(), "Call back");
    EXPECT_FALSE(call->IsDone());
    // Nothing is checked after this call; it only has to return, with a record whose wish ID is 0.
    mMapping.ModifyTask(mDB.NewRecord(S("rec-none").Get(), kICalTaskRecord),
                        MacFramework::Dictionary(modified));
}

// An appointment's values go out and come back unchanged into another one:
// all-day of one and of three days, timed, with exceptions. An all-day day
// travels as 12:00 GMT.
TEST_F(ICalRecordMappingTest, EventValuesRoundTrip) {
    const Time march5 = Date(2025, 3, 5, 0, 0);
    // Durations are in minutes; startSent and endSent are the absolute seconds expected in the
    // record.
    struct Case {
        const char* name;
        bool specific;
        Time start;
        std::int32_t duration;
        double startSent;
        double endSent;
    };
    const Time at930 = Date(2025, 3, 5, 9, 30);
    // 43200 seconds are the 12 hours to noon GMT. The end is the day after the last one: one day
    // goes from noon on 5 March to noon on 6 March, three days to noon on 8 March. A length of 0
    // is sent like one day. The timed case runs from 09:30 to 11:00 on the planner's clock, with
    // no noon added.
    for (const Case& c : {Case{"one day", false, march5, 1440, GMT(march5) + 43200.0,
                               GMT(march5 + Minutes(1440)) + 43200.0},
                          Case{"three days", false, march5, 3 * 1440, GMT(march5) + 43200.0,
                               GMT(march5 + Minutes(3 * 1440)) + 43200.0},
                          Case{"no length", false, march5, 0, GMT(march5) + 43200.0,
                               GMT(march5 + Minutes(1440)) + 43200.0},
                          Case{"timed", true, at930, 90, at930.AsAbsoluteTime(),
                               (at930 + Minutes(90)).AsAbsoluteTime()}}) {
        SCOPED_TRACE(c.name);
        const Context::Appointment source =
            mDocument.CreateAppointment(mOutline["Report"].GetWishID(), c.start, c.specific, 0);
        source->SetDuration(c.duration);
        source->SetNotes(S(c.name));
        // Exceptions are days at midnight, here 12 and 19 March.
        source->SetExceptions({march5 + Minutes(7 * 1440), march5 + Minutes(14 * 1440)});
        const MacFramework::Dictionary record =
            mMapping.FormatEventRecord(source.Get(), S("cal-work").Get());
        EXPECT_EQ(DateIn(record, "start date"), c.startSent);
        EXPECT_EQ(DateIn(record, "end date"), c.endSent);

        // The target starts as the other kind of appointment, with a four-day length, so the kind,
        // the start and the length all have to be overwritten.
        const Context::Appointment target = mDocument.CreateAppointment(
            mOutline["Garden"].GetWishID(), Date(2024, 1, 1, 8, 0), !c.specific, 0);
        target->SetDuration(4 * 1440);
        // This day must be gone afterwards: the record's exceptions replace the target's and are
        // not merged with them.
        target->SetExceptions({Date(2024, 2, 1, 0, 0)});
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.UpdateEvent(mDB.NewRecord(S(c.name).Get(), kICalEventRecord), record,
                             target.Get());
        EXPECT_EQ(target->IsSpecificTime(), c.specific);
        EXPECT_EQ(target->GetStartTime(), c.start);
        // An all-day event of no length went out as one day, and a target that held another length
        // takes it as 1440 minutes.
        EXPECT_EQ(target->GetDuration(), c.specific ? c.duration : std::max(c.duration, 1440));
        EXPECT_EQ(target->GetNotes().to_utf8(), c.name);
        EXPECT_EQ(target->GetExceptions(), source->GetExceptions());
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);

        // Sent back unchanged, the source keeps its values.
        mMapping.UpdateEvent(mDB.NewRecord(S(c.name).Get(), kICalEventRecord), record,
                             source.Get());
        EXPECT_EQ(source->GetStartTime(), c.start);
        // Here the "no length" case keeps its 0: one day coming back to an appointment that
        // already stands for one day is no change, unlike for the target above, which became 1440.
        EXPECT_EQ(source->GetDuration(), c.duration);
    }
}

// Pulled event dates are outside input: a start the planner cannot hold
// refuses the event as it is; an end it cannot hold, or one before the
// start, is no length (the event keeps its start without one, as an
// imported file's). Neither is clamped, nor handed back.
TEST_F(ICalRecordMappingTest, PulledEventDatesAreChecked) {
    const Time start = Date(2025, 3, 5, 9, 30);
    const double at = start.AsAbsoluteTime();
    const double day = 86400.0;
    // The start and end are absolute seconds as the calendar would send them; the duration is in
    // minutes.
    struct Case {
        const char* name;
        double start;
        double end;
        bool refused;
        std::int32_t duration; // the appointment's, 60 before
    };
    // The multiples of 365 days leave out leap days but still land in the years named: 365000 days
    // after the end of 5000 is within 6000, and 36865 days before 1601 is in January 1500. Only
    // the last case is wholly accepted: 5400 seconds are 90 minutes.
    const Case cases[] = {
        {"an end before the start", at, at - 3600.0, false, 0},
        {"an end past 5000", at, GMT(Date(5001, 1, 2, 0, 0)), false, 0},
        {"an end far beyond", at, 1e15, false, 0},
        {"a start in 6000", GMT(Date(5000, 12, 31, 0, 0)) + 365 * 1000 * day, at, true, 60},
        {"a start in 1500", GMT(Date(1601, 1, 1, 0, 0)) - 101 * 365 * day, at, true, 60},
        {"a start far before", -1e15, at, true, 60},
        {"ninety minutes", at, at + 5400.0, false, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Context::Appointment appointment =
            mDocument.CreateAppointment(mOutline["Report"].GetWishID(), start, true, 0);
        // A length that tells the outcomes apart: 60 afterwards means that the event was left
        // alone, 0 that its end was not taken, 90 that it was.
        appointment->SetDuration(60);
        ICalRecord* record = mDB.NewRecord(S(c.name).Get(), kICalEventRecord);
        MacFramework::MutableDictionary event;
        event.Set("start date", static_cast<CFTypeRef>(DateAt(c.start).Get()));
        event.Set("end date", static_cast<CFTypeRef>(DateAt(c.end).Get()));
        // The formatted values, the refusal and the reports are all cleared for each case, since
        // the mapping object is shared by the whole loop.
        mMapping.mFormatted = MacFramework::MutableDictionary();
        mMapping.mRefused = false;
        mMapping.mNotTaken.clear();
        mMapping.UpdateEvent(record, MacFramework::Dictionary(event), appointment.Get());
        EXPECT_EQ(mMapping.mRefused, c.refused);
        // True in every case for one of two reasons: a refused event does not touch the
        // appointment, and the others bring the start it already has.
        EXPECT_EQ(appointment->GetStartTime(), start);
        EXPECT_EQ(appointment->GetDuration(), c.duration);
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
        // Each date not taken is reported exactly once, whether it refuses the event or only costs
        // it its length.
        EXPECT_EQ(mMapping.mNotTaken.size(), c.duration == 90 ? 0U : 1U);
    }
}

// An occurrence the calendar holds as a moved event is not sent as an
// exception; pulled back, its original date becomes one, where the planner
// holds that date.
TEST_F(ICalRecordMappingTest, MovedOccurrenceIsAnExceptionOnlyOnThePlannersSide) {
    const Time start = Date(2025, 3, 5, 9, 30);
    const Time moved = Date(2025, 3, 12, 0, 0);
    const Time kept = Date(2025, 3, 19, 0, 0);
    const Context::Appointment appointment =
        mDocument.CreateAppointment(mOutline["Report"].GetWishID(), start, true, 0);
    // The exceptions are whole days, while the event itself is at 09:30.
    appointment->SetExceptions({moved, kept});
    ICalRecord* event = mDB.NewRecord(S("ev-main").Get(), kICalEventRecord);
    // The appointment is tied to its event record, and through that record to the detached events
    // listed below.
    event->SetAppointmentID(appointment->GetAppointmentID());
    // The list holds only record IDs. The records themselves are made after it is read, so they
    // are looked up when the mapping needs them.
    Vantrell::CFMutableArray detached;
    CFArrayAppendValue(detached, S("ev-moved").Get());
    CFArrayAppendValue(detached, S("ev-far").Get());
    MacFramework::MutableDictionary relations;
    relations.Set("detached events",
                  static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(detached)));
    event->ReadFromDictionary(relations);
    // The original date is the instant of the occurrence, 12 March at 09:30, while the exception
    // is the day at midnight. The mapping has to match the two by day.
    const double movedAt = (moved + Minutes(9 * 60 + 30)).AsAbsoluteTime();
    mDB.NewRecord(S("ev-moved").Get(), kICalEventRecord)
        ->SetOriginalDate(Vantrell::CalendarDate(movedAt, nullptr));
    // An original date the planner cannot hold names none of its days.
    mDB.NewRecord(S("ev-far").Get(), kICalEventRecord)
        ->SetOriginalDate(Vantrell::CalendarDate(1e15, nullptr));

    const MacFramework::Dictionary record =
        mMapping.FormatEventRecord(appointment.Get(), S("cal-work").Get());
    Vantrell::CFArray exceptions;
    ASSERT_TRUE(record.Get("exception dates", exceptions));
    // Of the two exceptions only 19 March goes out, as 12 March is held by the detached event. The
    // unreadably distant date of "ev-far" hides neither of them.
    ASSERT_EQ(CFArrayGetCount(exceptions), 1);
    Vantrell::CFDate only;
    ASSERT_TRUE(exceptions.Get(0, only));
    // An exception of a timed event is sent at the time of the occurrence it removes, 09:30, and
    // not at midnight.
    EXPECT_EQ(CFDateGetAbsoluteTime(only), (kept + Minutes(9 * 60 + 30)).AsAbsoluteTime());

    // With the exceptions cleared, only what the detached events give comes back: 12 March from
    // "ev-moved", nothing from "ev-far", and 19 March stays gone.
    appointment->ClearExceptions();
    mMapping.AddExceptionsForMovedEvents(appointment.Get());
    EXPECT_EQ(appointment->GetExceptions(), std::vector<Time>{moved});
}

TEST_F(ICalRecordMappingTest, PulledEventMakesATaskAndAppointmentOrIsRefused) {
    MacFramework::MutableDictionary event;
    event.SetRelation("calendar", S("cal-unknown").Get());
    event.Set("summary", S("Dentist"));
    event.Set("all day", false);
    const Time start = Date(2025, 3, 5, 14, 0);
    event.Set("start date", static_cast<CFTypeRef>(DateAt(start.AsAbsoluteTime()).Get()));
    // 2700 seconds are the 45 minutes expected as the duration below.
    event.Set("end date", static_cast<CFTypeRef>(DateAt(start.AsAbsoluteTime() + 2700.0).Get()));
    ICalRecord* record = mDB.NewRecord(S("ev-dentist").Get(), kICalEventRecord);
    mMapping.AddEventRecord(record, MacFramework::Dictionary(event));
    EXPECT_TRUE(mMapping.mRefused);
    EXPECT_FALSE(mDocument.FindWishByName("Dentist"));

    mMapping.mRefused = false;
    // The same event and the same record are tried again with a calendar that is known, so the
    // calendar alone decided the refusal.
    event.SetRelation("calendar", S("cal-work").Get());
    mMapping.AddEventRecord(record, MacFramework::Dictionary(event));
    EXPECT_FALSE(mMapping.mRefused);
    const Wish dentist = mDocument.FindWishByName("Dentist");
    ASSERT_TRUE(dentist);
    EXPECT_EQ(dentist->GetParentID(), mOutline["Work"].GetWishID());
    // The task made for an event is scheduled by its appointment, not by a due date.
    EXPECT_EQ(dentist->GetScheduleType(), kScheduleByCalendar);
    // The record leads to the appointment, and the appointment to its task; both links have to be
    // set for ModifyEvent to reach the two of them.
    const Context::Appointment appointment = mDocument.FindAppointment(record->GetAppointmentID());
    ASSERT_TRUE(appointment);
    EXPECT_EQ(appointment->GetWishID(), dentist.GetWishID());
    EXPECT_EQ(appointment->GetStartTime(), start);
    EXPECT_EQ(appointment->GetDuration(), 45);
    EXPECT_TRUE(appointment->IsSpecificTime());

    // A modification renames the task and moves the appointment.
    MacFramework::MutableDictionary modified;
    modified.Set("summary", S("Dentist again"));
    // The start moves from 14:00 to 15:00, by 60 minutes; the appointment object found above is
    // the one that changes.
    modified.Set("start date",
                 static_cast<CFTypeRef>(DateAt((start + Minutes(60)).AsAbsoluteTime()).Get()));
    mMapping.ModifyEvent(record, MacFramework::Dictionary(modified));
    EXPECT_EQ(dentist->GetName().to_utf8(), "Dentist again");
    EXPECT_EQ(appointment->GetStartTime(), start + Minutes(60));

    // An event of no date is refused and makes no task.
    mMapping.mRefused = false;
    MacFramework::MutableDictionary undated;
    // The calendar is a known one, so the missing start date is what refuses the event. It must
    // not leave a task without an appointment behind.
    undated.SetRelation("calendar", S("cal-work").Get());
    undated.Set("summary", S("Someday"));
    mMapping.AddEventRecord(mDB.NewRecord(S("ev-undated").Get(), kICalEventRecord),
                            MacFramework::Dictionary(undated));
    EXPECT_TRUE(mMapping.mRefused);
    EXPECT_FALSE(mDocument.FindWishByName("Someday"));
}

// A rule goes out key by key and comes back as the same series; the owner
// is the appointment's event record.
TEST_F(ICalRecordMappingTest, RepeatRulesRoundTrip) {
    const Time start = Date(2025, 3, 5, 9, 30);
    const Context::Appointment source =
        mDocument.CreateAppointment(mOutline["Report"].GetWishID(), start, true, 0);
    mDB.NewRecord(S("ev-main").Get(), kICalEventRecord)
        ->SetAppointmentID(source->GetAppointmentID());
    const Context::Appointment target =
        mDocument.CreateAppointment(mOutline["Garden"].GetWishID(), start, true, 0);
    // Lists the series by stepping from each occurrence to the next, beginning from an unset time.
    // Some rules have no end, so the list stops at 40; a rule with COUNT or UNTIL can end earlier.
    auto occurrences = [](const Context::Appointment& appointment) {
        std::vector<Time> times;
        for (Time at = appointment->NextOccurrence(Time(), false); at.IsSet() && times.size() < 40;
             at = appointment->NextOccurrence(at, false)) {
            times.push_back(at);
        }
        return times;
    };
    for (const char* rule :
         {"FREQ=DAILY;INTERVAL=2", "FREQ=WEEKLY;BYDAY=MO,WE;WKST=MO",
          "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TH", "FREQ=MONTHLY;BYDAY=-1FR;COUNT=10",
          "FREQ=MONTHLY;BYMONTHDAY=1,15", "FREQ=YEARLY;BYMONTH=3;BYDAY=1SU",
          "FREQ=WEEKLY;UNTIL=20250630T235900;BYDAY=TU"}) {
        SCOPED_TRACE(rule);
        // The source is used for every rule, so its repeat and start are set back first and
        // nothing of the rule before carries over.
        source->SetRepeatType(kRepeatNone);
        source->SetStartTime(start);
        source->SetRecurrence(S(rule));
        const MacFramework::Dictionary record = mMapping.FormatRecurrenceRecord(source.Get());
        String owner;
        EXPECT_TRUE(record.GetRelation("owner", owner));
        EXPECT_EQ(owner.to_utf8(), "ev-main");

        // The target begins with an unrelated rule of three occurrences. A frequency or count left
        // standing would give another series than the source's.
        target->SetRecurrence(S("FREQ=YEARLY;COUNT=3"));
        // The record holds only the rule, so the start that the series counts from has to be made
        // equal by hand.
        target->SetStartTime(source->GetStartTime());
        mMapping.mFormatted = MacFramework::MutableDictionary();
        // The returned text is the reason why a rule cannot be held; empty means that it was
        // taken.
        EXPECT_EQ(mMapping.UpdateAppointmentFromRecurrence(target.Get(), record).to_utf8(), "");
        // The series are compared, not the rule texts, so a rule written differently with the same
        // occurrences passes.
        EXPECT_EQ(occurrences(target), occurrences(source));
        EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
    }

    // BYDAY travels as two lists in rule order.
    source->SetRecurrence(S("FREQ=WEEKLY;BYDAY=MO,WE"));
    const MacFramework::Dictionary record = mMapping.FormatRecurrenceRecord(source.Get());
    Vantrell::CFArray days;
    ASSERT_TRUE(record.Get("bydaydays", days));
    String first;
    String second;
    EXPECT_TRUE(days.Get(0, first) && days.Get(1, second));
    EXPECT_EQ(first.to_utf8() + "," + second.to_utf8(), "monday,wednesday");
    std::vector<int> ordinals;
    // The second list runs beside the first, one number for each weekday; 0 stands for a day the
    // rule gives no ordinal, as with MO and WE here.
    Vantrell::Merrow::PushArrayOfInts(record, "bydayfreq", ordinals);
    EXPECT_EQ(ordinals, (std::vector<int>{0, 0}));
}

// A rule the planner cannot hold leaves the appointment single at its
// event's start (without an event record, where it stands), and says why;
// a rule without a related appointment is refused.
TEST_F(ICalRecordMappingTest, UnholdableOrUnplacedRulesAreRefused) {
    const Time start = Date(2025, 3, 5, 9, 30);
    const Context::Appointment appointment =
        mDocument.CreateAppointment(mOutline["Report"].GetWishID(), start, true, 0);
    struct Case {
        const char* frequency;
        int interval;
        const char* why;
    };
    // An interval too large, a frequency that is not supported and an interval of 0. The first and
    // the last get the same reason, the middle one its own.
    for (const Case& c :
         {Case{"daily", 100000, "The recurrence rule is not valid."},
          Case{"hourly", 1, "The recurrence rule does not have a frequency which Merrow supports."},
          Case{"daily", 0, "The recurrence rule is not valid."}}) {
        SCOPED_TRACE(c.frequency);
        // A weekly rule is put on first, so that the refusal has a rule to take away.
        appointment->SetRecurrence(S("FREQ=WEEKLY;BYDAY=TU"));
        // Read after the weekly rule is set, so it is where the appointment stands with that rule,
        // even if the rule moved it from Wednesday 5 March to a Tuesday.
        const Time first = appointment->GetStartTime();
        MacFramework::MutableDictionary rule;
        rule.Set("frequency", S(c.frequency));
        rule.Set("interval", c.interval);
        EXPECT_EQ(
            mMapping
                .UpdateAppointmentFromRecurrence(appointment.Get(), MacFramework::Dictionary(rule))
                .to_utf8(),
            c.why);
        EXPECT_EQ(appointment->GetRepeatType(), kRepeatNone);
        // No event record is tied to this appointment, so there is no event start to return to and
        // it stays put.
        EXPECT_EQ(appointment->GetStartTime(), first);
    }

    // The rule itself is plain; it is refused because it has no "owner" relation to lead to an
    // appointment.
    MacFramework::MutableDictionary daily;
    daily.Set("frequency", S("daily"));
    mMapping.mRefused = false;
    mMapping.AddRecurrenceRecord(
        mDB.NewRecord(S("rule-lost").Get(), Vantrell::Merrow::kICalRecurrenceRecord),
        MacFramework::Dictionary(daily));
    EXPECT_TRUE(mMapping.mRefused);
}

// An event the calendar keeps in another zone repeats on that zone's clock:
// 20:00 on Mondays in New York is 02:00 on Tuesdays in Berlin. The rule is
// held where every occurrence falls at the zone's instant, and refused (to
// come again) where the two clocks part, as New York's and Berlin's do in
// March.
TEST_F(ICalRecordMappingTest, ARuleRunsOnTheClockOfItsEventsZone) {
    // The planner's clock is Berlin's for the whole test, so every Date below is a Berlin time.
    const ScopedTimeZone berlin("Europe/Berlin");
    const Vantrell::TimeZone newYork(
        CFTimeZoneCreateWithName(nullptr, S("America/New_York").Get(), false));
    // A time in January 2024 on New York's clock, with the zone attached to the value.
    auto inNewYork = [&](int day, int hour) {
        return Vantrell::CalendarDate(2024, 1, static_cast<unsigned>(day),
                                      static_cast<unsigned>(hour), 0, 0, newYork);
    };
    MacFramework::MutableDictionary event;
    event.SetRelation("calendar", S("cal-work").Get());
    event.Set("summary", S("Call"));
    event.Set("all day", false);
    event.Set("start date", inNewYork(15, 20));
    event.Set("end date", inNewYork(15, 21));
    ICalRecord* record = mDB.NewRecord(S("ev-call").Get(), kICalEventRecord);
    mMapping.AddEventRecord(record, MacFramework::Dictionary(event));
    ASSERT_FALSE(mMapping.mRefused);
    // The zone's name stays with the record, and the rules below are read on its clock although
    // they carry no zone themselves.
    EXPECT_EQ(record->GetStartZone().to_utf8(), "America/New_York");
    const Context::Appointment call = mDocument.FindAppointment(record->GetAppointmentID());
    ASSERT_TRUE(call);
    // 20:00 in New York is 01:00 GMT on the 16th, so 02:00 in Berlin: the start falls on the next
    // day, a Tuesday.
    EXPECT_EQ(call->GetStartTime(), Time(Date(2024, 1, 16, 2, 0)));
    EXPECT_EQ(call->GetDuration(), 60);

    struct Case {
        const char* name;
        std::vector<const char*> days;
        int untilDay; // 0: none
        bool refused;
        std::vector<Time> occurrences;
    };
    // Each New York day shows one day later in Berlin: Mondays 15, 22 and 29 become 16, 23 and 30;
    // with Wednesdays 17 and 24, the 18th and 25th come in. The endless rule reaches 11 March,
    // when New York has changed its clock and Berlin has not: 20:00 there is then 01:00 in Berlin,
    // not 02:00.
    const Case cases[] = {
        {"Mondays until the 29th",
         {"monday"},
         29,
         false,
         {Date(2024, 1, 16, 2, 0), Date(2024, 1, 23, 2, 0), Date(2024, 1, 30, 2, 0)}},
        {"Mondays and Wednesdays until the 24th",
         {"monday", "wednesday"},
         24,
         false,
         {Date(2024, 1, 16, 2, 0), Date(2024, 1, 18, 2, 0), Date(2024, 1, 23, 2, 0),
          Date(2024, 1, 25, 2, 0)}},
        {"Mondays without end", {"monday"}, 0, true, {Date(2024, 1, 16, 2, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before: its rule, its end and any start it moved.
        call->SetRepeatType(kRepeatNone);
        call->SetRepeatLastTime(Time());
        call->SetStartTime(Date(2024, 1, 16, 2, 0));
        MacFramework::MutableDictionary rule;
        rule.Set("frequency", S("weekly"));
        rule.Set("interval", 1);
        Vantrell::CFMutableArray days;
        for (const char* day : c.days) {
            CFArrayAppendValue(days, static_cast<CFStringRef>(S(day)));
        }
        rule.Set("bydaydays", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(days)));
        // 23:00 and 3599 seconds make 23:59:59 in New York. For the 29th that is 05:59:59 on the
        // 30th in Berlin, so the occurrence at 02:00 on the 30th still belongs to the series.
        if (c.untilDay != 0) {
            // The end of the day in New York, as a plain date.
            rule.Set("until",
                     static_cast<CFTypeRef>(
                         DateAt(inNewYork(c.untilDay, 23).GetAbsoluteTime() + 3599.0).Get()));
        }
        EXPECT_EQ(
            mMapping.UpdateAppointmentFromRecurrence(call.Get(), MacFramework::Dictionary(rule))
                .empty(),
            !c.refused);
        // A refused rule leaves a single appointment, and its one occurrence is the start.
        EXPECT_EQ(call->GetRepeatType(), c.refused ? kRepeatNone : kRepeatWeekly);
        std::vector<Time> occurrences;
        // Gathers up to one more than expected, so a series that runs on is caught while an
        // endless one still stops the loop.
        for (Time at = call->NextOccurrence(Time(), false);
             at.IsSet() && occurrences.size() <= c.occurrences.size();
             at = call->NextOccurrence(at, false)) {
            occurrences.push_back(at);
        }
        EXPECT_EQ(occurrences, c.occurrences);
    }

    // Moved to a plain date, the event is the planner's own zone's again,
    // and so are the days of its rule.
    event.Set("start date",
              static_cast<CFTypeRef>(DateAt(Time(Date(2024, 1, 15, 9, 0)).AsAbsoluteTime()).Get()));
    mMapping.ModifyEvent(record, MacFramework::Dictionary(event));
    // A start without a zone clears the name kept from New York; otherwise "monday" below would
    // still mean a New York Monday.
    EXPECT_EQ(record->GetStartZone().to_utf8(), "");
    MacFramework::MutableDictionary rule;
    rule.Set("frequency", S("weekly"));
    Vantrell::CFMutableArray monday;
    CFArrayAppendValue(monday, static_cast<CFStringRef>(S("monday")));
    rule.Set("bydaydays", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(monday)));
    // The rule has no interval and is taken all the same, as every week.
    EXPECT_EQ(mMapping.UpdateAppointmentFromRecurrence(call.Get(), MacFramework::Dictionary(rule))
                  .to_utf8(),
              "");
    // 15 January 2024 is a Monday in Berlin too, so the next occurrence is exactly a week on, at
    // the same 09:00.
    EXPECT_EQ(call->NextOccurrence(call->GetStartTime(), false), Time(Date(2024, 1, 22, 9, 0)));
}

// A pulled start given in a zone comes in at the planner's clock of its
// instant, both clocks the C library's: zones changed in recent years, read
// by a planner in one of them.
TEST_F(ICalRecordMappingTest, PulledZonedStartsComeInAtThePlannersClock) {
    // Gives each of the eight pairings its own record ID, as they all share one database.
    int n = 0;
    for (const char* planner : {"Asia/Almaty", "Europe/Berlin"}) {
        for (const char* zone :
             {"America/Mexico_City", "America/Ciudad_Juarez", "America/Nuuk", "Africa/Cairo"}) {
            SCOPED_TRACE(std::string(zone) + " pulled in " + planner);
            std::time_t instant = 0;
            {
                // The zone holds only inside this block; it ends before the planner's zone is set,
                // so the two never overlap.
                const ScopedTimeZone eventClock(zone);
                std::tm wall{};
                // The C library counts years from 1900 and months from 0, so this is 7 July 2025
                // at 10:00, the time the event is given below.
                wall.tm_year = 2025 - 1900;
                wall.tm_mon = 6;
                wall.tm_mday = 7;
                wall.tm_hour = 10;
                // A negative value lets mktime work out for itself whether summer time applies.
                wall.tm_isdst = -1;
                instant = std::mktime(&wall);
            }
            const ScopedTimeZone plannerClock(planner);
            const Vantrell::TimeZone eventZone(
                CFTimeZoneCreateWithName(nullptr, S(zone).Get(), false));
            // Stops here if the system does not know the zone, since the dates below are built on
            // it.
            ASSERT_TRUE(static_cast<CFTimeZoneRef>(eventZone));
            MacFramework::MutableDictionary event;
            event.SetRelation("calendar", S("cal-work").Get());
            event.Set("summary", S("Call"));
            event.Set("all day", false);
            event.Set("start date", Vantrell::CalendarDate(2025, 7, 7, 10, 0, 0, eventZone));
            event.Set("end date", Vantrell::CalendarDate(2025, 7, 7, 11, 0, 0, eventZone));
            ICalRecord* record = mDB.NewRecord(S(("ev-zoned-" + std::to_string(n++)).c_str()).Get(),
                                               kICalEventRecord);
            mMapping.mRefused = false;
            mMapping.AddEventRecord(record, MacFramework::Dictionary(event));
            ASSERT_FALSE(mMapping.mRefused);
            const Context::Appointment call = mDocument.FindAppointment(record->GetAppointmentID());
            ASSERT_TRUE(call);
            // The expected value comes from the C library's reading of the instant in the
            // planner's zone, so it has to be computed while plannerClock is in force. The event's
            // path goes through the CFTimeZone instead.
            EXPECT_EQ(call->GetStartTime(), LibcLocalTime(instant));
            EXPECT_EQ(call->GetDuration(), 60);
        }
    }
}

// Monrovia's clock ran 44 minutes 30 seconds behind GMT until 1972: an
// event at 10:00 GMT, a whole minute, shows at 09:15 there, and the
// calendar keeps its instant; a new length goes back ending at a whole
// minute of GMT too.
TEST_F(ICalRecordMappingTest, AnOldOffsetsSecondsMoveNoPulledTime) {
    const ScopedTimeZone monrovia("Africa/Monrovia");
    // On Monrovia's clock this instant is 09:15:30; the planner holds whole minutes and so shows
    // 09:15.
    const double ten = GMT(Date(1971, 6, 1, 10, 0));
    MacFramework::MutableDictionary event;
    event.SetRelation("calendar", S("cal-work").Get());
    event.Set("summary", S("Call"));
    event.Set("all day", false);
    event.Set("start date", static_cast<CFTypeRef>(DateAt(ten).Get()));
    event.Set("end date", static_cast<CFTypeRef>(DateAt(ten + 3600).Get()));
    ICalRecord* record = mDB.NewRecord(S("ev-monrovia").Get(), kICalEventRecord);
    mMapping.mFormatted = MacFramework::MutableDictionary();
    mMapping.AddEventRecord(record, MacFramework::Dictionary(event));
    const Context::Appointment call = mDocument.FindAppointment(record->GetAppointmentID());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->GetStartTime(), Time(Date(1971, 6, 1, 9, 15)));
    EXPECT_EQ(call->GetDuration(), 60);
    EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0) << "nothing corrected";

    // The length is changed on the planner's side, so a new end has to be worked out for the
    // record.
    call->SetDuration(90);
    const MacFramework::Dictionary sent =
        mMapping.FormatEventRecord(call.Get(), S("cal-work").Get());
    // Were the start computed from the shown 09:15, it would be sent as 09:59:30 GMT, half a
    // minute early.
    EXPECT_EQ(DateIn(sent, "start date"), ten);
    // 5400 seconds are the 90 minutes, counted from the kept instant: the end is 11:30 GMT and not
    // 11:29:30.
    EXPECT_EQ(DateIn(sent, "end date"), ten + 5400);
}

// A time given with its zone and seconds is held at its minute, said, and
// stays in the calendar as it came; a day given with its zone is the day it
// has there (in Tokyo, 5 March begins on 4 March in GMT), and goes back as
// it came.
TEST_F(ICalRecordMappingTest, DatesWithTheirZoneAreReadOnTheirClock) {
    const ScopedTimeZone berlin("Europe/Berlin");
    const Vantrell::TimeZone tokyo(CFTimeZoneCreateWithName(nullptr, S("Asia/Tokyo").Get(), false));
    const Context::Appointment appointment = mDocument.CreateAppointment(
        mOutline["Report"].GetWishID(), Date(2025, 3, 1, 9, 0), true, 0);
    ICalRecord* record = mDB.NewRecord(S("ev").Get(), kICalEventRecord);

    MacFramework::MutableDictionary timed;
    // 18:30:20 in Tokyo is 09:30:20 GMT, so 10:30:20 in Berlin, held as 10:30.
    timed.Set("start date", Vantrell::CalendarDate(2025, 3, 5, 18, 30, 20, tokyo));
    mMapping.UpdateEvent(record, MacFramework::Dictionary(timed), appointment.Get());
    EXPECT_EQ(appointment->GetStartTime(), Time(Date(2025, 3, 5, 10, 30)));
    EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
    ASSERT_EQ(mMapping.mRounded.size(), 1u);
    EXPECT_NE(mMapping.mRounded[0].find("start date"), std::string::npos);
    // What the calendar holds, and an edit of another field sends back.
    ASSERT_TRUE(record->GetCalendarStart());
    EXPECT_EQ(record->GetCalendarStart()->date.Description().to_utf8(),
              Vantrell::CalendarDate(2025, 3, 5, 18, 30, 20, tokyo).Description().to_utf8());

    MacFramework::MutableDictionary day;
    day.Set("all day", true);
    // Midnight in Tokyo is 16:00 on 4 March in Berlin, so the day must be taken from the date's
    // own zone. The end, 6 March, is the day after the last, which makes one day.
    day.Set("start date", Vantrell::CalendarDate(2025, 3, 5, 0, 0, 0, tokyo));
    day.Set("end date", Vantrell::CalendarDate(2025, 3, 6, 0, 0, 0, tokyo));
    mMapping.mFormatted = MacFramework::MutableDictionary();
    mMapping.UpdateEvent(record, MacFramework::Dictionary(day), appointment.Get());
    EXPECT_FALSE(appointment->IsSpecificTime());
    EXPECT_EQ(appointment->GetStartTime().DateOnly(), Time(Date(2025, 3, 5, 0, 0)));
    // One day, as a length of 0 stands for.
    EXPECT_EQ(appointment->GetDuration(), 0);
    EXPECT_EQ(CFDictionaryGetCount(mMapping.mFormatted), 0);
}

TEST(ICalRecordMappingValues, WeekdayNamesAndNumberLists) {
    // The seven days are numbered 0 to 6, and each name has to lead back to its own number.
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(Vantrell::Merrow::StringToWeekday(Vantrell::Merrow::WeekdayToString(day)), day);
    }
    // Outside the range there is no name, and a text that is no day gives 7, one past the last.
    // The names are matched by case: "Monday" is none, while "monday" is what the rules use.
    EXPECT_EQ(Vantrell::Merrow::WeekdayToString(7).to_utf8(), "");
    EXPECT_EQ(Vantrell::Merrow::WeekdayToString(-1).to_utf8(), "");
    EXPECT_EQ(Vantrell::Merrow::StringToWeekday(S("Monday")), 7);
    EXPECT_EQ(Vantrell::Merrow::StringToWeekday(S("")), 7);

    MacFramework::MutableDictionary dictionary;
    Vantrell::Merrow::SetDictFromArray(dictionary, "bymonth", {1, 6, 12});
    // An empty list writes no key at all, so it cannot be told from a part the rule never had.
    Vantrell::Merrow::SetDictFromArray(dictionary, "bysetpos", {});
    EXPECT_FALSE(dictionary.ContainsKey(CFSTR("bysetpos")));
    // The vector starts with a value of its own to show that PushArrayOfInts appends: -1 stays in
    // front, "bymonth" adds its three numbers, and a missing key adds nothing.
    std::vector<int> values{-1};
    Vantrell::Merrow::PushArrayOfInts(MacFramework::Dictionary(dictionary), "bymonth", values);
    Vantrell::Merrow::PushArrayOfInts(MacFramework::Dictionary(dictionary), "absent", values);
    EXPECT_EQ(values, (std::vector<int>{-1, 1, 6, 12}));
}

} // namespace
