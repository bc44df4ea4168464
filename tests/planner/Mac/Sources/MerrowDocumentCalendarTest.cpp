// The planner's document with the calendar: a new document imported from
// the calendars, and the two document commands, the calendar sync ('iSyn')
// and the set-up of the task "MW testing" ('MWts'), sent as Apple events.
// The scripted calendar application is on the other side of a real engine
// store; syncs run on the sync manager's worker threads.
#include "Mac/Sources/MerrowDocument.h"

#include "Mac/Sources/ICalSyncManager.h"
#include "Support/CodeOf.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "Vantrell/SyncServices/SyncSession.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"
#include "planner/support/TestAction.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalProject.h"

#include "planner/Mac/Sources/TestApplication.h"
#include "planner/Mac/Sources/TestDocument.h"
#include <Carbon/EventClock.h>
#include <Carbon/GuiApplication.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>
#include <MacErrors.h>
#include <SyncServices/ISyncSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using AppleEventWrappers::Desc;
using MacFramework::String;
using SyncTest::Value;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;

namespace {

enum : DescType {
    kDocumentClass = 'docu',
    kSyncWithCalendar = 'iSyn',
    kSetUpCalendarTesting = 'MWts',
};

String S(const char* text) {
    return String::UTF8(text);
}

// 2026-03-10 09:00 GMT, seconds after 2001.
constexpr double kMarch10 = 794826000.0;

using TestSupport::DocumentPtr;

class DocumentCalendar : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetEventClock(&mClock);
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        Carbon::EnsureGuiApplication();
        // The calendar application: two calendars with a task and an event,
        // and the calendar of the test set-up.
        mCalendar.emplace("com.example.calendar", mFolder);
        for (const auto& [id, title] :
             {std::pair{"cal-work", "Work"}, std::pair{"cal-home", "Home"},
              std::pair{"cal-test", "MW testing"}}) {
            mCalendar->Put(id, SyncTest::kCalendar,
                           {{"title", Value::String(title)}, {"read only", Value::Bool(false)}});
        }
        mCalendar->Put(
            "task-call", SyncTest::kTask,
            {{"summary", Value::String("Call Anna")}, {"calendar", Value::Strings({"cal-work"})}});
        mCalendar->Put("event-dentist", SyncTest::kEvent,
                       {{"summary", Value::String("Dentist")},
                        {"start date", Value::Date(kMarch10)},
                        {"end date", Value::Date(kMarch10 + 3600)},
                        {"all day", Value::Bool(false)},
                        {"calendar", Value::Strings({"cal-home"})}});
        mCalendar->Sync();
    }
    void TearDown() override {
        Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(5.0);
        mDocuments.clear();
        mCalendar.reset();
        mData.reset();
        Carbon::SetEventClock(nullptr);
        ScratchFolder::TearDown();
    }

    MerrowDocument& NewDocument() {
        mDocuments.emplace_back(new MerrowDocument(false));
        return *mDocuments.back();
    }

    // Sends the document command to the document; its status.
    static OSErr Send(MerrowDocument& document, AEEventID command) {
        AEDesc specifier{typeNull, nullptr};
        document.CreateObjectSpecifier(&specifier);
        AppleEvent event{typeNull, nullptr};
        AppleEvent reply{typeNull, nullptr};
        AECreateAppleEvent(AppleEventWrappers::kAppEventClass, command, nullptr,
                           kAutoGenerateReturnID, kAnyTransactionID, &event);
        AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &reply);
        AEPutParamDesc(&event, keyDirectObject, &specifier);
        const OSErr status = AEDispatchAppleEvent(&event, &reply);
        AEDisposeDesc(&specifier);
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
        return status;
    }

    // The existing top-level tasks' names, in outline order.
    static std::vector<std::string> Sections(MerrowDocument& document) {
        std::vector<std::string> names;
        for (Wish section = document.FindFirstExistingWish(); section;
             section = section->NextExistingSection()) {
            names.push_back(section->GetName().to_utf8());
        }
        return names;
    }
    static std::vector<std::string> SortedSections(MerrowDocument& document) {
        std::vector<std::string> names = Sections(document);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The first existing task of that name, or null.
    static Wish Existing(MerrowDocument& document, const char* name) {
        for (Wish task = document.FindFirstExistingWish(); task; task = task->NextExisting()) {
            if (task->GetName().to_utf8() == name) {
                return task;
            }
        }
        return {};
    }
    // The calendar that the calendar application's record of that summary
    // is in, or "-".
    std::string CalendarOf(const char* summary) const {
        for (const auto& [id, record] : mCalendar->Records()) {
            if (mCalendar->Describe(id, "summary") == Value::String(summary).Describe()) {
                return mCalendar->Describe(id, "calendar");
            }
        }
        return "-";
    }

    ScopedTimeZone mZone{"UTC"};
    Carbon::ManualEventClock mClock{1000.0};
    FixedClock mTime{Date(2026, 3, 1, 8, 0)};
    std::optional<ScopedEnvironment> mData;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendar;
    TestApplication mApplication;
    std::vector<DocumentPtr> mDocuments;
};

TEST_F(DocumentCalendar, ImportMakesOneSyncedSectionPerCalendar) {
    MerrowDocument& document = NewDocument();
    document.ImportFromICal();

    EXPECT_EQ(SortedSections(document), (std::vector<std::string>{"Home", "MW testing", "Work"}));
    ICalCalendarDB& database = document.GetICalCalendarDB();
    EXPECT_TRUE(database.GetSyncWithICal());
    EXPECT_EQ(database.GetSyncFrequency(), ICalCalendarDB::kSyncOnRequest);
    // The sections in outline order are groups 1, 2, 3, each the project of
    // the calendar of its name.
    std::int32_t group = 1;
    for (const std::string& name : Sections(document)) {
        SCOPED_TRACE(name);
        const Vantrell::Merrow::ICalCalendar* calendar =
            database.FindCalendarByName(S(name.c_str()).Get());
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->GetGroupNumber(), group);
        EXPECT_EQ(calendar->GetIndexInGroup(), 0);
        const Vantrell::Merrow::ICalProject* project =
            database.FindProject(Existing(document, name.c_str())->GetWishID());
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->GetGroupNumber(), group);
        EXPECT_EQ(project->GetIndexInGroup(), 0);
        ++group;
    }

    // The calendars' records came in under their sections.
    const Wish call = Existing(document, "Call Anna");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Parent(), Existing(document, "Work"));
    const Wish dentist = Existing(document, "Dentist");
    ASSERT_TRUE(dentist);
    EXPECT_EQ(dentist->Parent(), Existing(document, "Home"));
    EXPECT_EQ(document.CountExistingAppointments(), 1U);
}

TEST_F(DocumentCalendar, SyncCommandSyncsADocumentSetToSyncAndWaitsForTheEnd) {
    // Not set to sync: the command answers and nothing travels.
    MerrowDocument& unsynced = NewDocument();
    TestSupport::OutlineFixture outline(unsynced, "Chores1 Laundry2");
    EXPECT_EQ(Send(unsynced, kSyncWithCalendar), noErr);
    EXPECT_FALSE(unsynced.GetICalCalendarDB().GetSyncWithICal());
    mCalendar->Sync();
    EXPECT_EQ(CalendarOf("Laundry"), "-");

    // Imported: a task added under a section travels to its calendar by
    // the time the command answers; the calendar's edit comes back.
    MerrowDocument& document = NewDocument();
    document.ImportFromICal();
    const Wish report = document.CreateWish(S("Report"), Existing(document, "Work"), 1);
    EXPECT_EQ(Send(document, kSyncWithCalendar), noErr);
    mCalendar->Sync();
    EXPECT_EQ(CalendarOf("Report"), Value::Strings({"cal-work"}).Describe());
    mCalendar->Put(
        "task-plants", SyncTest::kTask,
        {{"summary", Value::String("Water plants")}, {"calendar", Value::Strings({"cal-home"})}});
    mCalendar->Sync();
    EXPECT_EQ(Send(document, kSyncWithCalendar), noErr);
    const Wish plants = Existing(document, "Water plants");
    ASSERT_TRUE(plants);
    EXPECT_EQ(plants->Parent(), Existing(document, "Home"));
    EXPECT_TRUE(report->GetGoverningExistence() == kRecordExists);
}

// A sync that fails (here no session can begin while the calendar
// application holds one) fails the command with its code; an import whose
// calendar list cannot be fetched fails rather than leaving an empty
// document.
TEST_F(DocumentCalendar, ASyncThatFailsFailsTheCommandAndTheImport) {
    MerrowDocument& document = NewDocument();
    document.ImportFromICal();
    Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(0.2);
    {
        const auto busy = mCalendar->Hold();
        ASSERT_TRUE(busy);
        EXPECT_EQ(Send(document, kSyncWithCalendar), errAEEventFailed);
        MerrowDocument& imported = NewDocument();
        EXPECT_EQ(CodeOf([&] { imported.ImportFromICal(); }), errAEEventFailed);
    }
    Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(5.0);
    EXPECT_EQ(Send(document, kSyncWithCalendar), noErr) << "the next sync goes through";
}

// The set-up binds the first existing task named "MW testing" alone to the
// calendar of that name, and nothing else: a calendar that shared its group
// before no longer takes its records.
TEST_F(DocumentCalendar, TestingSetUpBindsTheTaskToItsCalendarAlone) {
    MerrowDocument& document = NewDocument();
    // A deleted task of the name comes first; it is passed over.
    TestSupport::OutlineFixture outline(document, "Gone1");
    const Wish deleted = outline["Gone"];
    deleted->SetName(S("MW testing"));
    deleted->DeleteSection(false);
    document.ImportFromICal();
    const Wish testing = Existing(document, "MW testing");
    ASSERT_TRUE(testing);
    ASSERT_NE(testing, deleted);

    EXPECT_EQ(Send(document, kSetUpCalendarTesting), noErr);
    ICalCalendarDB& database = document.GetICalCalendarDB();
    EXPECT_TRUE(database.GetSyncWithICal());
    const Vantrell::Merrow::ICalCalendar* calendar = database.FindCalendar(S("cal-test").Get());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetGroupNumber(), 1);
    EXPECT_EQ(calendar->GetIndexInGroup(), 0);
    EXPECT_EQ(database.ProjectToGroupNumber(testing->GetWishID()), 1);
    EXPECT_EQ(database.ProjectToGroupNumber(Existing(document, "Work")->GetWishID()), 0);
    EXPECT_FALSE(database.IsInValidSyncGroup(database.FindCalendar(S("cal-work").Get())));

    // A task made under it goes to its calendar.
    document.CreateWish(S("Probe"), testing, 1);
    EXPECT_EQ(Send(document, kSyncWithCalendar), noErr);
    mCalendar->Sync();
    EXPECT_EQ(CalendarOf("Probe"), Value::Strings({"cal-test"}).Describe());
}

TEST_F(DocumentCalendar, TestingSetUpWithoutItsTaskOrCalendarChangesNothing) {
    // No existing task of the name (only a deleted one).
    MerrowDocument& without = NewDocument();
    TestSupport::OutlineFixture outline(without, "Gone1");
    outline["Gone"]->SetName(S("MW testing"));
    outline["Gone"]->DeleteSection(false);
    EXPECT_EQ(Send(without, kSetUpCalendarTesting), noErr);
    EXPECT_FALSE(without.GetICalCalendarDB().GetSyncWithICal());
    EXPECT_EQ(without.GetICalCalendarDB().FindCalendar(S("cal-test").Get()), nullptr)
        << "the calendars were not fetched";

    // The task, but no calendar of the name.
    mCalendar->Remove("cal-test");
    mCalendar->Sync();
    MerrowDocument& document = NewDocument();
    TestSupport::OutlineFixture tasks(document, "Testing1");
    tasks["Testing"]->SetName(S("MW testing"));
    EXPECT_EQ(Send(document, kSetUpCalendarTesting), noErr);
    ICalCalendarDB& database = document.GetICalCalendarDB();
    EXPECT_FALSE(database.GetSyncWithICal());
    EXPECT_NE(database.FindCalendar(S("cal-work").Get()), nullptr) << "the calendars were fetched";
    EXPECT_EQ(database.ProjectToGroupNumber(tasks["Testing"]->GetWishID()), 0);
}

// Another document's sync runs (started without waiting, as the timer
// does): the import still has the calendar list before it makes the
// sections, and its records when it returns.
TEST_F(DocumentCalendar, ImportWaitsForItsOwnSyncsWhileAnotherRuns) {
    MerrowDocument& other = NewDocument();
    other.ImportFromICal();
    ICalSyncManager::SyncDocument(other, ICalSyncManager::kFullSync, ICalSyncManager::kDontBlock);

    MerrowDocument& document = NewDocument();
    document.ImportFromICal();
    EXPECT_EQ(SortedSections(document), (std::vector<std::string>{"Home", "MW testing", "Work"}));
    EXPECT_TRUE(Existing(document, "Call Anna"));
    EXPECT_FALSE(ICalSyncManager::IsSyncing(document));
    ICalSyncManager::BlockUntilComplete();
    EXPECT_FALSE(ICalSyncManager::IsSyncing(other));
}

} // namespace
