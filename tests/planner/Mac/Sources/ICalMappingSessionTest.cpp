// The record mapping through one real session of the sync engine, with the
// scripted calendar application on the other side: a task goes out with
// its calendar, comes back renamed and completed, and the calendar's own
// properties survive the planner's next push.
#include "Mac/Sources/ICalRecordMapping.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "Vantrell/SyncServices/SyncSession.h"

#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "planner/support/OutlineFixture.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFString.h>
#include <gtest/gtest.h>

#include <optional>

using MacFramework::String;
using SyncTest::Value;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalRecord;
using Vantrell::SyncServices::SyncSession;

namespace {

// Callers write S("...").Get() inside a single call: the temporary String lives only to the end of
// that full expression, so the raw reference must not be kept in a variable.
String S(const char* text) {
    return String::UTF8(text);
}

// The least of a synchronizer: pushes the paired calendar and one task,
// hands pulled tasks to the mapping.
class TaskSync : public SyncSession::Callbacks, public Vantrell::Merrow::ICalRecordMapping {
public:
    TaskSync(Vantrell::Merrow::MerrowDataDocument& document, Wish task)
        : ICalRecordMapping(document)
        , mTask(std::move(task)) {}

    void RemoveAllRecordsForEntity(CFStringRef /*entity*/) override {}
    // Full and changed pushes take the same path, so the test does not depend on which of the two
    // the session asks for.
    void PushAllRecordsForEntity(CFStringRef entity) override { Push(entity); }
    void PushChangedRecordsForEntity(CFStringRef entity) override { Push(entity); }
    // Additions and modifications share one path; ModifyRecord tells them apart by the
    // bookkeeping, not by which callback came.
    void AddRecord(CFStringRef recordID, CFDictionaryRef record) override {
        ModifyRecord(recordID, record);
    }
    void ModifyRecord(CFStringRef recordID, CFDictionaryRef record) override {
        const MacFramework::Dictionary dictionary = MacFramework::Dictionary::Retain(record);
        String entity;
        dictionary.Get(Vantrell::Merrow::kRecordEntityNameKey, entity);
        // Only task records reach the mapping; a pulled calendar record is dropped here.
        if (!(entity == ICalCalendarDB::kTaskEntityName)) {
            return;
        }
        // The lookup has to come before NewRecord, so that a null result still marks the record as
        // new when the branch below is chosen.
        ICalRecord* known = GetDatabase().FindRecord(recordID);
        ICalRecord* bookkeeping =
            known ? known : GetDatabase().NewRecord(recordID, Vantrell::Merrow::kICalTaskRecord);
        bookkeeping->ReadFromDictionary(record);
        // A record can be known and yet have no task (wish ID 0); it is then added like a new one,
        // since there is nothing to modify.
        if (known && known->GetWishID() != 0) {
            ModifyTask(bookkeeping, dictionary);
        } else {
            AddTaskRecord(bookkeeping, dictionary);
        }
    }
    void DeleteRecord(CFStringRef /*recordID*/) override {}
    // Whether the task counts as changed on the planner's side.
    bool mPushTask = true;
    void SyncStarted() override {}
    void SyncFinished() override {}
    void SyncCanceled() override {}

protected:
    // Both bases have this function. The override takes the mapping's corrections and passes them
    // to the session's callbacks; without the qualified name it would call itself.
    void FormatRecordProperty(const char* key, const String& value) override {
        Callbacks::FormatRecordProperty(key, value);
    }
    void FormatRecordProperty(const char* key, CFDateRef value) override {
        Callbacks::FormatRecordProperty(key, Vantrell::CFDate::Retain(value));
    }
    // Corrections of boolean values go nowhere in this test.
    void FormatRecordProperty(const char* /*key*/, bool /*value*/) override {}
    void FormatRecordProperty(const char* key, const Vantrell::CalendarDate& value) override {
        Callbacks::FormatRecordProperty(key, value);
    }
    void RefuseRecord() override { Callbacks::RefuseRecord(); }

private:
    // The record IDs are fixed. "task-report" is the ID under which the test registers its task,
    // so a pulled change to it is found again by FindRecord.
    void Push(CFStringRef entity) {
        if (CFStringCompare(entity, ICalCalendarDB::kCalendarEntityName.Get(), 0) ==
            kCFCompareEqualTo) {
            // The calendar must be in the database before the first sync, because the result of
            // FindCalendar is dereferenced at once.
            PushChanges(S("cal-work").Get(),
                        FormatCalendarRecord(*GetDatabase().FindCalendar(S("cal-work").Get())));
        } else if (mPushTask && CFStringCompare(entity, ICalCalendarDB::kTaskEntityName.Get(), 0) ==
                                    kCFCompareEqualTo) {
            PushChanges(S("task-report").Get(), FormatTaskRecord(mTask.Get(), S("cal-work").Get()));
        }
    }

    Wish mTask;
};

class ICalMappingSession : public ScratchFolder {
protected:
    // The scratch folder has to exist first, as mFolder goes into the environment and to the
    // calendar application. XDG_DATA_HOME is set before the client is made, so the client already
    // runs with it.
    void SetUp() override {
        ScratchFolder::SetUp();
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mCalendarApp.emplace("com.example.calendar", mFolder);
        mClient.emplace(CFSTR("com.vantrell.merrow.document:42"), CFSTR("SyncServicesDescription"),
                        CFSTR("2"));
    }
    // Taken down in the reverse order of SetUp: the client goes while the environment still points
    // into the folder, and the folder goes last.
    void TearDown() override {
        mClient.reset();
        mCalendarApp.reset();
        mData.reset();
        ScratchFolder::TearDown();
    }

    // One whole session per call. The numbers chain: each call's previous is the next of the call
    // before it (0 to 1, 1 to 2, 2 to 3). Calendars are named before tasks, which refer to them.
    void Sync(TaskSync& sync, std::uint32_t previous, std::uint32_t next) {
        SyncSession session(*mClient, sync);
        for (const CFStringRef entity :
             {static_cast<CFStringRef>(ICalCalendarDB::kCalendarEntityName),
              static_cast<CFStringRef>(ICalCalendarDB::kTaskEntityName)}) {
            session.SyncEntityName(entity, previous);
        }
        session.PerformSync(next);
    }

    std::optional<ScopedEnvironment> mData;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendarApp;
    std::optional<Vantrell::SyncServices::SyncClient> mClient;
};

TEST_F(ICalMappingSession, TaskTravelsBothWaysAndTheCalendarsOwnPropertiesStay) {
    const FixedClock clock(Time(221000000));
    Vantrell::Merrow::MerrowDataDocument document(false);
    const TestSupport::OutlineFixture outline(document, "Work1 Report2");
    ICalCalendarDB& database = document.GetICalCalendarDB();
    MacFramework::MutableDictionary calendar;
    calendar.Set("title", S("Work"));
    calendar.Set("read only", false);
    database.UpdateCalendarRecord(S("cal-work").Get(), MacFramework::Dictionary(calendar));
    // The calendar and the project of Work get the same number, 1, which is what pairs them.
    database.FindCalendar(S("cal-work").Get())->SetGroupNumber(1);
    database.NewProject(outline["Work"].GetWishID(), 1, 0);
    outline["Report"]->SetNotes(S("first draft"));
    // Ties the record to the task before anything is synced. ModifyRecord then finds a known
    // record with a wish ID and changes Report; without this the pulled record would be added as a
    // second task.
    database.NewRecord(S("task-report").Get(), Vantrell::Merrow::kICalTaskRecord)
        ->SetWishID(outline["Report"].GetWishID());

    TaskSync sync(document, outline["Report"]);
    Sync(sync, 0, 1);
    mCalendarApp->Sync();
    std::string taskID;
    // The task is looked up by entity, as the calendar application's ID for it is not assumed to
    // be "task-report".
    for (const auto& [id, record] : mCalendarApp->Records()) {
        if (record.entity == SyncTest::kTask) {
            taskID = id;
        }
    }
    ASSERT_FALSE(taskID.empty()) << mCalendarApp->Dump();
    EXPECT_EQ(mCalendarApp->Describe(taskID, "summary"), Value::String("Report").Describe());
    EXPECT_EQ(mCalendarApp->Describe(taskID, "description"),
              Value::String("first draft").Describe());
    EXPECT_EQ(mCalendarApp->Describe(taskID, "status"), Value::String("none").Describe());

    mCalendarApp->Set(taskID, "summary", Value::String("Final report"));
    mCalendarApp->Set(taskID, "status", Value::String("completed"));
    // The location is set on the calendar's side alone; the test never gives the planner one.
    mCalendarApp->Set(taskID, "location", Value::String("Office"));
    mCalendarApp->Sync();
    // The planner does not push its task in this round, so the old name and status are not sent
    // against the calendar's changes.
    sync.mPushTask = false;
    Sync(sync, 1, 2);
    EXPECT_EQ(outline["Report"]->GetName().to_utf8(), "Final report");
    EXPECT_TRUE(outline["Report"]->IsDone());

    // Only the notes change here, but Push formats the task's whole record again; the location
    // must outlive that push.
    outline["Report"]->SetNotes(S("second draft"));
    sync.mPushTask = true;
    Sync(sync, 2, 3);
    mCalendarApp->Sync();
    EXPECT_EQ(mCalendarApp->Describe(taskID, "description"),
              Value::String("second draft").Describe());
    EXPECT_EQ(mCalendarApp->Describe(taskID, "location"), Value::String("Office").Describe());
}

} // namespace
