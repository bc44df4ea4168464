// Calendar syncs of a document through the sync manager: each sync on a
// worker thread with the main loop pumped, the scripted calendar
// application on the other side of a real engine store.
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalDeletionChoices.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Interface/Application/ApplicationBase.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <Carbon/EventClock.h>
#include <CoreFoundation/CFString.h>
#include <MacErrors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using MacFramework::String;
using SyncTest::Value;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;

namespace {

// Shortens the conversion from UTF-8 literals to the framework's string type. Calls that want the
// underlying reference use S(...).Get() inside one expression, so that the temporary lives until
// the call returns.
String S(const char* text) {
    return String::UTF8(text);
}

// 2026-03-10 09:00 GMT, seconds after 2001.
constexpr double kMarch10 = 794826000.0;

// Serialises the whole synchronisation database to bytes, so that two states can be compared with
// one equality check instead of field by field.
std::vector<std::uint8_t> Bookkeeping(ICalCalendarDB& database) {
    VectorOutputStream stream;
    database.Write(stream);
    return stream.GetData();
}

// The records of an entity in the calendar, as "summary" values, sorted.
std::vector<std::string> Summaries(const SyncTest::ScriptedCalendarClient& calendar,
                                   const char* entity) {
    // Describe gives the printed form of a value rather than the bare text, so expected lists must
    // be built with Value::String(...).Describe(). Sorting makes the result independent of the
    // order in which the records are stored.
    std::vector<std::string> summaries;
    for (const auto& [id, record] : calendar.Records()) {
        if (record.entity == entity) {
            summaries.push_back(calendar.Describe(id, "summary"));
        }
    }
    std::sort(summaries.begin(), summaries.end());
    return summaries;
}

// Returns the identifier of the first record with that summary, whatever its entity, or an empty
// string when none matches. Summaries must therefore be unique within a test for the answer to be
// meaningful.
std::string FindBySummary(const SyncTest::ScriptedCalendarClient& calendar, const char* summary) {
    for (const auto& [id, record] : calendar.Records()) {
        if (calendar.Describe(id, "summary") == Value::String(summary).Describe()) {
            return id;
        }
    }
    return {};
}

// A record refers to its calendar through a list of identifiers, so even a single calendar is
// wrapped in a one-element list.
Value CalendarOf(const char* id) {
    return Value::Strings({id});
}

// Fixture holding a small outline with one plain task, one timed event and one all-day event. A
// planner change reaches the calendar through Sync() and then mCalendar->Sync(); a calendar change
// travels by the same two calls in the opposite order. Tests that skip one of the two calls leave
// the change waiting in the store.
class ICalSync : public CalendarSyncFixture {
protected:
    // Report, Meeting and Holiday belong to Work, whose calendar is cal-work. Home has no calendar
    // of its own at the start, and some tests depend on that.
    ICalSync()
        : CalendarSyncFixture("Work1 Report2 Meeting2 Holiday2 Home1") {}

    void SetUp() override {
        CalendarSyncFixture::SetUp();
        Task("Meeting")->SetWishScheduleType(kScheduleByCalendar);
        // A timed event on 10 March from 09:00 to 10:30, since durations are in minutes. The start
        // equals kMarch10 because the fixture's zone is UTC.
        const auto meeting =
            mDocument->CreateAppointment(Task("Meeting").GetWishID(), Date(2026, 3, 10, 9, 0), true,
                                         mDocument->NewAppointmentID());
        meeting->SetDuration(90);
        Task("Holiday")->SetWishScheduleType(kScheduleByCalendar);
        // An all-day event: the false argument says that the start has no specific time. Its
        // length is two whole days, 2 * 1440 minutes.
        const auto holiday =
            mDocument->CreateAppointment(Task("Holiday").GetWishID(), Date(2026, 3, 12, 0, 0),
                                         false, mDocument->NewAppointmentID());
        holiday->SetDuration(2 * 1440);
    }

    // The task of that name that exists, or null.
    Wish ExistingTask(const char* name) {
        // Walks all tasks in document order and skips records that no longer exist, so a deleted
        // task of the same name is not mistaken for a live one.
        for (Wish task = mDocument->FindFirstWish(); task; task = task->Next()) {
            if (task->GetName().to_utf8() == name && task->GetRecordExistence() == kRecordExists) {
                return task;
            }
        }
        return {};
    }
    // Counts where ExistingTask stops at the first match, which is what reveals a record that a
    // sync has created twice. Each comparison adds 0 or 1.
    int CountExisting(const char* name) {
        int count = 0;
        for (Wish task = mDocument->FindFirstWish(); task; task = task->Next()) {
            count +=
                task->GetName().to_utf8() == name && task->GetRecordExistence() == kRecordExists;
        }
        return count;
    }

    // Blocks until the sync is over, so a test can check the document on the next line. It moves
    // data between the planner and the store; the calendar application sees it at its own next
    // sync.
    void Sync() {
        ICalSyncManager::SyncDocument(*mDocument, ICalSyncManager::kFullSync,
                                      ICalSyncManager::kBlock);
    }

    // Members are initialised before SetUp runs, so the dates made there are already read in UTC
    // and under the fixed clock.
    ScopedTimeZone mZone{"UTC"};
    // Now is nine days before the first appointment, so every date in these tests lies in the
    // future whenever they are run.
    FixedClock mTime{Date(2026, 3, 1, 8, 0)};
};

// Takes one document through three rounds: the planner's first push, edits and additions from the
// calendar, then changes waiting on both sides at once.
TEST_F(ICalSync, TasksEventsAndCalendarsTravelBothWays) {
    Sync();
    mCalendar->Sync();
    // Work and Home are absent from the tasks: projects are not sent as tasks, and the two tasks
    // scheduled by calendar travel as events instead.
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kTask),
              std::vector<std::string>{Value::String("Report").Describe()});
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kEvent),
              (std::vector<std::string>{Value::String("Holiday").Describe(),
                                        Value::String("Meeting").Describe()}));
    const std::string meeting = FindBySummary(*mCalendar, "Meeting");
    const std::string holiday = FindBySummary(*mCalendar, "Holiday");
    EXPECT_EQ(mCalendar->Describe(meeting, "all day"), Value::Bool(false).Describe());
    EXPECT_EQ(mCalendar->Describe(holiday, "all day"), Value::Bool(true).Describe());
    EXPECT_EQ(mCalendar->Describe(meeting, "calendar"), CalendarOf("cal-work").Describe());

    // The calendar's side: a new task, a new timed and a new all-day event, a
    // renamed task, a moved meeting, a new calendar.
    const std::string report = FindBySummary(*mCalendar, "Report");
    mCalendar->Set(report, "summary", Value::String("Final report"));
    // Moves the meeting from 09:00-10:30 to 10:00-11:00. Start and length both change, so the
    // checks below expect 10:00 and 60 minutes rather than the old 90.
    mCalendar->Set(meeting, "start date", Value::Date(kMarch10 + 3600));
    mCalendar->Set(meeting, "end date", Value::Date(kMarch10 + 7200));
    mCalendar->Put("task-new", SyncTest::kTask,
                   {{"summary", Value::String("Call Anna")}, {"calendar", CalendarOf("cal-work")}});
    // An event on 11 March from 09:00 to 09:30. The planner has no task for it, so the pull has to
    // create a task as well as an appointment.
    mCalendar->Put("event-new", SyncTest::kEvent,
                   {{"summary", Value::String("Review")},
                    {"start date", Value::Date(kMarch10 + 86400)},
                    {"end date", Value::Date(kMarch10 + 86400 + 1800)},
                    {"all day", Value::Bool(false)},
                    {"calendar", CalendarOf("cal-work")}});
    mCalendar->Put("cal-home", SyncTest::kCalendar,
                   {{"title", Value::String("Home")}, {"read only", Value::Bool(false)}});
    mCalendar->Sync();
    Sync();
    EXPECT_EQ(Task("Report")->GetName().to_utf8(), "Final report");
    // The bookkeeping maps the record identifier to an appointment. Finding the meeting by the
    // identifier the calendar uses shows that both sides still speak of the same record.
    const auto moved = mDocument->FindAppointment(
        Database().FindRecord(S(meeting.c_str()).Get())->GetAppointmentID());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetStartTime(), Date(2026, 3, 10, 10, 0));
    EXPECT_EQ(moved->GetDuration(), 60);
    EXPECT_TRUE(ExistingTask("Call Anna"));
    const Wish review = ExistingTask("Review");
    ASSERT_TRUE(review);
    // A pulled event becomes a task scheduled by calendar, placed under the project that its
    // calendar belongs to.
    EXPECT_EQ(review->GetScheduleType(), kScheduleByCalendar);
    EXPECT_EQ(review->Parent().Get(), Task("Work").Get());
    ASSERT_NE(Database().FindCalendar(S("cal-home").Get()), nullptr);
    EXPECT_EQ(Database().FindCalendar(S("cal-home").Get())->GetName().to_utf8(), "Home");

    // Deletions both ways; the calendar's own properties survive the
    // planner's pushes.
    mCalendar->Set(report, "location", Value::String("Office"));
    mCalendar->Remove(holiday);
    mCalendar->Remove("cal-home");
    mCalendar->Sync();
    // These edits come after the calendar's sync, so the next Sync() has both the calendar's
    // deletions to pull and the planner's own changes to push.
    Task("Report")->SetNotes(S("two pages"));
    ExistingTask("Call Anna")->DeleteSection(false);
    Sync();
    EXPECT_FALSE(ExistingTask("Holiday"));
    EXPECT_EQ(Database().FindCalendar(S("cal-home").Get()), nullptr);
    mCalendar->Sync();
    EXPECT_EQ(mCalendar->Find("task-new"), nullptr);
    // The planner's push of the notes must change the description alone. A push that replaced the
    // whole record would lose the location, which the planner did not set.
    EXPECT_EQ(mCalendar->Describe(report, "description"), Value::String("two pages").Describe());
    EXPECT_EQ(mCalendar->Describe(report, "location"), Value::String("Office").Describe());
}

TEST_F(ICalSync, EveryDataSetAccessRunsOnTheMainThread) {
    Sync();
    // A new task makes the second sync write to the document during the pull; the first sync
    // mainly reads it for the push.
    mCalendar->Put("task-new", SyncTest::kTask,
                   {{"summary", Value::String("Call Anna")}, {"calendar", CalendarOf("cal-work")}});
    mCalendar->Sync();
    Sync();
    ASSERT_TRUE(ExistingTask("Call Anna"));
    // The document records the thread of each access. Comparing with a set that holds just this
    // thread fails both on a foreign thread and when nothing was recorded.
    EXPECT_EQ(mDocument->Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
}

// While a sync is under way the main loop still runs, so a user's action could land between two
// steps of it. Such an action must fail with paramErr and leave the document as it was.
TEST_F(ICalSync, AnEditBetweenTwoCallbacksIsRefused) {
    std::atomic<int> refused{0};
    std::atomic<int> attempts{0};
    mDocument->mSynchronizer.mBeforeCallback = [&] {
        // Posted ahead of the callback's own work, so it runs between two
        // callbacks.
        static CalendarDocument* sDocument;
        // Edit is a local type and cannot reach the automatic variables around it, so it works
        // through statics. They are assigned again at each callback because a static outlives the
        // test that set it.
        static std::atomic<int>* sRefused;
        static std::atomic<int>* sAttempts;
        sDocument = mDocument.get();
        sRefused = &refused;
        sAttempts = &attempts;
        struct Edit {
            void Run() {
                // Counted before the attempt, so an edit that succeeds, or fails with another
                // error code, leaves the two counters unequal.
                ++*sAttempts;
                try {
                    sDocument->Perform(std::make_unique<TestSupport::TestAction>(
                        [] { sDocument->FindFirstWish()->SetName(String::UTF8("Edited")); }));
                } catch (const ErrorCodeException& error) {
                    if (error.GetErrorCode() == paramErr) {
                        ++*sRefused;
                    }
                }
            }
        };
        // The delegate keeps a pointer to this object and runs after the lambda may have returned,
        // so the object needs static storage.
        static Edit sEdit;
        MacFramework::ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&sEdit, &Edit::Run));
    };
    Sync();
    // Without this the next check would also pass with no attempts at all, as 0 equals 0.
    EXPECT_GT(attempts.load(), 0);
    EXPECT_EQ(refused.load(), attempts.load());
    EXPECT_EQ(Task("Work")->GetName().to_utf8(), "Work");
    // The hook refers to local variables of this test, so it is removed before they go. The same
    // kind of edit must then succeed, which shows that the refusal ended with the sync.
    mDocument->mSynchronizer.mBeforeCallback = nullptr;
    mDocument->Perform(
        std::make_unique<TestSupport::TestAction>([&] { Task("Work")->SetName(S("Edited")); }));
    EXPECT_EQ(Task("Work")->GetName().to_utf8(), "Edited");
}

// Requests made during a sync are not run inside it and do not pile up: two of them lead to a
// single further sync.
TEST_F(ICalSync, ASecondRequestRunsOnceAfterTheFirstsCleanUp) {
    std::atomic<bool> requested{false};
    mDocument->mSynchronizer.mBeforeCallback = [&] {
        // exchange returns the previous value, so the first callback posts the request and all
        // later ones, including those of the second sync, return here. Otherwise each sync would
        // ask for another.
        if (requested.exchange(true)) {
            return;
        }
        static CalendarDocument* sDocument;
        sDocument = mDocument.get();
        struct Request {
            void Run() {
                // Marks in the document's event list where the request arrived, so its place
                // relative to suspend and resume can be checked below.
                sDocument->Record("request");
                for (int i = 0; i < 2; ++i) {
                    ICalSyncManager::SyncDocument(*sDocument, ICalSyncManager::kFullSync,
                                                  ICalSyncManager::kBlock);
                }
            }
        };
        static Request sRequest;
        MacFramework::ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&sRequest, &Request::Run));
    };
    Sync();
    // The outer blocking call returns after the follow-up sync as well, so nothing is left running
    // here.
    EXPECT_FALSE(ICalSyncManager::IsSyncing(*mDocument));
    std::vector<std::string> pushes;
    // Each sync pushes calendars once, so counting those lines counts the syncs: one for the outer
    // call and one for both requests together.
    for (const std::string& line : mDocument->mSynchronizer.Log()) {
        if (line.find(SyncTest::kCalendar) != std::string::npos && line.rfind("push", 0) == 0) {
            pushes.push_back(line);
        }
    }
    EXPECT_EQ(pushes.size(), 2U);
    // Held and collected once per sync; the second began after the first's
    // clean-up.
    EXPECT_EQ(mDocument->Events(),
              (std::vector<std::string>{"suspend", "request", "resume", "suspend", "resume"}));
}

// Lets a sync fail at its first callback, then at its second, and so on until one gets through.
// After each failure the document, the bookkeeping and the anchors must equal the state before the
// loop.
TEST_F(ICalSync, AFailureAtEachCallbackPutsEverythingBackAndTheRetryEndsClean) {
    Sync();
    mCalendar->Sync();
    const std::string report = FindBySummary(*mCalendar, "Report");
    const std::string holiday = FindBySummary(*mCalendar, "Holiday");
    mCalendar->Set(report, "summary", Value::String("Final report"));
    mCalendar->Remove(holiday);
    mCalendar->Put("task-new", SyncTest::kTask,
                   {{"summary", Value::String("Call Anna")}, {"calendar", CalendarOf("cal-work")}});
    mCalendar->Put("event-new", SyncTest::kEvent,
                   {{"summary", Value::String("Review")},
                    {"start date", Value::Date(kMarch10 + 86400)},
                    {"end date", Value::Date(kMarch10 + 86400 + 1800)},
                    {"calendar", CalendarOf("cal-work")}});
    mCalendar->Sync();
    // A change from the planner joins the calendar's four, so that the failing syncs have work in
    // both directions.
    mDocument->Perform(std::make_unique<TestSupport::TestAction>([&] {
        std::vector<Context::Appointment> appointments;
        mDocument->ExistingAppointmentsForWish(Task("Meeting").GetWishID(), appointments);
        appointments.front()->SetNotes(S("bring slides"));
    }));

    LoggingSynchronizer& synchronizer = mDocument->mSynchronizer;
    synchronizer.ClearLog();
    // The reference state is taken after all edits and before any failure. It stays fixed through
    // the loop, so damage that builds up over several rounds is noticed too.
    const std::string dataSet = TestSupport::DumpDataSet(*mDocument);
    const std::vector<std::uint8_t> bookkeeping = Bookkeeping(Database());
    const std::uint32_t recordAnchor = Database().GetRecordAnchor();
    const std::uint32_t serial = Database().GetSerialAtLastSync();
    int failAt = 1;
    // The end is found by running past it. If a sync makes 10 callbacks, rounds 1 to 10 fail, and
    // round 11 stops with Calls() at 10, below failAt.
    for (;; ++failAt) {
        SCOPED_TRACE(failAt);
        // Clearing per round makes Calls() count this sync alone; a running total would break the
        // end condition below.
        synchronizer.ClearLog();
        synchronizer.mFailAt = failAt;
        Sync();
        if (synchronizer.Calls() < failAt) {
            break; // every callback was passed: the sync succeeded
        }
        EXPECT_EQ(TestSupport::DumpDataSet(*mDocument), dataSet);
        EXPECT_EQ(Bookkeeping(Database()), bookkeeping);
        EXPECT_EQ(Database().GetRecordAnchor(), recordAnchor);
        EXPECT_EQ(Database().GetSerialAtLastSync(), serial);
        // The edit made before the loop must still be on offer for undo, so a rolled-back sync may
        // not empty the action queue.
        String undo;
        EXPECT_TRUE(mDocument->GetActionQueue().GetUndoMenuText(undo));
    }
    // Pushes of four entities and the pulled changes each failed once.
    EXPECT_GT(failAt, 8);
    // The retry that passed ended as a clean sync does: one of each task.
    EXPECT_EQ(CountExisting("Call Anna"), 1);
    EXPECT_EQ(CountExisting("Review"), 1);
    EXPECT_EQ(CountExisting("Holiday"), 0);
    EXPECT_EQ(Task("Report")->GetName().to_utf8(), "Final report");
    // The anchor moves on with the successful sync, in contrast to the failed rounds, where it had
    // to stay.
    EXPECT_NE(Database().GetRecordAnchor(), recordAnchor);
    mCalendar->Sync();
    EXPECT_EQ(mCalendar->Describe(FindBySummary(*mCalendar, "Meeting"), "description"),
              Value::String("bring slides").Describe());
    // The tasks are Final report and Call Anna; the events are Meeting and Review, Holiday being
    // deleted.
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kTask).size(), 2U);
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kEvent).size(), 2U);
}

// When the stored anchor differs from the store's, the planner cannot tell which changes it has
// missed and sends everything again. Those records must be matched with the existing ones, not
// added beside them.
TEST_F(ICalSync, AnAnchorMismatchForcesASlowSyncWithoutDuplicates) {
    Sync();
    mCalendar->Sync();
    // The document restored from an older copy: its anchors are behind.
    Database().SetRecordAnchor(Database().GetRecordAnchor() - 1);
    mDocument->mSynchronizer.ClearLog();
    Sync();
    const std::vector<std::string> log = mDocument->mSynchronizer.Log();
    // Records and calendars have separate anchors. Only the record anchor was set back, so tasks
    // are pushed in full while calendars still send just their changes.
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("push all ") + SyncTest::kTask),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("push changed ") + SyncTest::kCalendar),
              log.end());
    mCalendar->Sync();
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kTask).size(), 1U);
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kEvent).size(), 2U);
    EXPECT_EQ(CountExisting("Report"), 1);
    EXPECT_EQ(CountExisting("Meeting"), 1);
}

// A task whose calendar has no project in the outline cannot be placed, so it is refused. The
// refusal must not count as received, or the task would be lost for good.
TEST_F(ICalSync, ARefusedChangeComesAgainAndIsTakenOnceAProjectExists) {
    mCalendar->Put("cal-home", SyncTest::kCalendar,
                   {{"title", Value::String("Home")}, {"read only", Value::Bool(false)}});
    mCalendar->Put("task-garden", SyncTest::kTask,
                   {{"summary", Value::String("Garden")}, {"calendar", CalendarOf("cal-home")}});
    mCalendar->Sync();
    Sync();
    ASSERT_NE(Database().FindCalendar(S("cal-home").Get()), nullptr);
    EXPECT_FALSE(ExistingTask("Garden"));

    // The shared number 2 ties the calendar to the project made from Home. The calendar
    // application does nothing between the two syncs, so Garden can arrive only by being offered
    // again.
    Database().FindCalendar(S("cal-home").Get())->SetGroupNumber(2);
    Database().NewProject(Task("Home").GetWishID(), 2, 0);
    Sync();
    const Wish garden = ExistingTask("Garden");
    ASSERT_TRUE(garden);
    EXPECT_EQ(garden->Parent().Get(), Task("Home").Get());
}

TEST_F(ICalSync, RecurrencesRoundTrip) {
    // The lambda is called on the spot to get the identifier of Meeting's one appointment. The
    // object found with it is kept through all later syncs and shows their effect.
    const auto meeting = mDocument->FindAppointment([&] {
        std::vector<Context::Appointment> appointments;
        mDocument->ExistingAppointmentsForWish(Task("Meeting").GetWishID(), appointments);
        return appointments.front()->GetAppointmentID();
    }());
    meeting->SetRecurrence(S("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20260630;WKST=MO"));
    Sync();
    mCalendar->Sync();
    std::string rule;
    // A recurrence is a record of its own with no summary, so it is looked up by entity. The
    // document has one rule, which makes the match unambiguous.
    for (const auto& [id, record] : mCalendar->Records()) {
        if (record.entity == SyncTest::kRecurrence) {
            rule = id;
        }
    }
    ASSERT_FALSE(rule.empty()) << mCalendar->Dump();
    EXPECT_EQ(mCalendar->Describe(rule, "frequency"), Value::String("weekly").Describe());
    EXPECT_EQ(mCalendar->Describe(rule, "interval"), Value::Integer(2).Describe());
    EXPECT_EQ(mCalendar->Describe(rule, "bydaydays"),
              Value::Strings({"tuesday", "thursday"}).Describe());
    EXPECT_NE(mCalendar->Describe(rule, "until"), "-");
    EXPECT_EQ(mCalendar->Describe(rule, "weekstartday"), Value::String("monday").Describe());

    // The weekly rule becomes one for every third day, and the empty values clear the weekdays.
    // Counted from 10 March, 37 steps of 3 days reach 29 June and the next would pass 30 June, so
    // the end is expected as 20260629.
    mCalendar->Set(rule, "frequency", Value::String("daily"));
    mCalendar->Set(rule, "interval", Value::Integer(3));
    mCalendar->Set(rule, "bydaydays", Value());
    mCalendar->Set(rule, "bydayfreq", Value());
    mCalendar->Sync();
    Sync();
    // Kept to its last occurrence's day, as an end is.
    EXPECT_EQ(meeting->GetRecurrence().to_utf8(), "FREQ=DAILY;UNTIL=20260629;INTERVAL=3;WKST=MO");

    // Removing the rule's record ends the repetition and leaves the meeting itself in place.
    mCalendar->Remove(rule);
    mCalendar->Sync();
    Sync();
    EXPECT_EQ(meeting->GetRepeatType(), kRepeatNone);
}

// Guards against echoes, where a sync takes its own earlier push for a new change and sends it
// round again.
TEST_F(ICalSync, AResyncWithoutEditsChangesNothingOnEitherSide) {
    Sync();
    mCalendar->Sync();
    // One more planner sync after the calendar's, so that both sides have seen each other before
    // the state is recorded.
    Sync();
    const std::string dataSet = TestSupport::DumpDataSet(*mDocument);
    const std::string stamps = TestSupport::DumpStamps(*mDocument);
    const std::string calendar = mCalendar->Dump();
    mDocument->mSynchronizer.ClearLog();
    Sync();
    const SyncTest::SessionReport report = mCalendar->Sync();
    EXPECT_EQ(TestSupport::DumpDataSet(*mDocument), dataSet);
    // The stamps are compared as well as the data: a record rewritten with equal contents would
    // look the same in the data but count as changed at the next sync.
    EXPECT_EQ(TestSupport::DumpStamps(*mDocument), stamps);
    EXPECT_EQ(mCalendar->Dump(), calendar);
    EXPECT_TRUE(report.pulled.empty());
    // Every logged callback must begin with push, so no change was pulled. rfind with position 0
    // tests the start of the line alone.
    for (const std::string& line : mDocument->mSynchronizer.Log()) {
        EXPECT_EQ(line.rfind("push", 0), 0U) << line;
    }
}

// Nothing here calls Sync() after the first time; the later syncs must come from the timer, driven
// by the test's clock and a pass of the event loop.
TEST_F(ICalSync, TheTimerSyncsOnlyADocumentChangedSinceItsLastSync) {
    Database().SetSyncFrequency(ICalCalendarDB::kSyncAutomatically);
    Sync();
    mDocument->mSynchronizer.ClearLog();
    // One step beyond the interval makes the timer due. As the document is unchanged since its
    // last sync, the timer may fire but must not reach a callback.
    mClock.Advance(Vantrell::Merrow::ICalCalendarSynchronizer::kModificationInterval + 1);
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_EQ(mDocument->mSynchronizer.Calls(), 0);

    mDocument->Perform(
        std::make_unique<TestSupport::TestAction>([&] { Task("Report")->SetNotes(S("changed")); }));
    mClock.Advance(Vantrell::Merrow::ICalCalendarSynchronizer::kModificationInterval);
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_GT(mDocument->mSynchronizer.Calls(), 0);
    mCalendar->Sync();
    EXPECT_EQ(mCalendar->Describe(FindBySummary(*mCalendar, "Report"), "description"),
              Value::String("changed").Describe());
}

// The user's answers for one sync: deletions in either direction kept.
class KeepDeletions : public Vantrell::Merrow::ICalDeletionChoices {
public:
    KeepDeletions(bool ignoreFromCalendar, bool pushToCalendar)
        : mIgnore(ignoreFromCalendar)
        , mPush(pushToCalendar) {}
    // The task is ignored, so one answer holds for all deletions of a sync. True here keeps the
    // planner's task although the calendar deleted its record.
    bool ShouldIgnoreDeleteFromICal(Wish) override { return mIgnore; }
    // False here keeps the calendar's record although the planner deleted its task, the opposite
    // sense of the answer above.
    bool ShouldPushDeleteToICal(Wish) override { return mPush; }

private:
    bool mIgnore;
    bool mPush;
};

TEST_F(ICalSync, ChoicesKeepDeletionsForOneSync) {
    struct Case {
        const char* name;
        bool ignoreFromCalendar;
        bool pushToCalendar;
        bool reportStays;  // the planner's task after the calendar deleted it
        bool meetingStays; // the calendar's event after the planner deleted it
    };
    // The first case gives the answers under which deletions travel both ways. Each of the others
    // flips one answer and expects just the matching side to keep its record.
    const Case cases[] = {
        {"no choices", false, true, false, false},
        {"ignore the calendar's", true, true, true, false},
        {"keep the planner's", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh document and store.
        TearDown();
        // The framework has already run SetUp once, so each case tears down first. The last case
        // leaves a complete fixture for the framework's own TearDown.
        SetUp();
        Sync();
        mCalendar->Sync();
        const std::string report = FindBySummary(*mCalendar, "Report");
        const std::string meeting = FindBySummary(*mCalendar, "Meeting");
        // One deletion on each side waits for the same sync, so each case tests both directions
        // together.
        mCalendar->Remove(report);
        mCalendar->Sync();
        Task("Meeting")->DeleteSection(false);
        KeepDeletions choices(c.ignoreFromCalendar, c.pushToCalendar);
        // The synchronizer uses the object through this pointer during Sync(), so the object must
        // outlive that call, and the pointer is cleared before the object goes out of scope.
        mDocument->mSynchronizer.SetChoices(&choices);
        Sync();
        mCalendar->Sync();
        EXPECT_EQ(static_cast<bool>(ExistingTask("Report")), c.reportStays);
        EXPECT_EQ(mCalendar->Find(meeting) != nullptr, c.meetingStays);
        // The answers held for that sync only.
        mDocument->mSynchronizer.SetChoices(nullptr);
    }
}

TEST_F(ICalSync, ResettingTheRecordAnchorsSyncsRecordsSlowlyAndCalendarsFast) {
    Sync();
    mCalendar->Sync();
    // With false the calendar anchor is kept, so the next sync sends all records but only changed
    // calendars.
    mDocument->mSynchronizer.ResetSyncAnchors(false);
    mDocument->mSynchronizer.ClearLog();
    Sync();
    std::vector<std::string> pushes;
    for (const std::string& line : mDocument->mSynchronizer.Log()) {
        if (line.rfind("push", 0) == 0) {
            pushes.push_back(line);
        }
    }
    // The order is checked too: calendars go ahead of the events and tasks that refer to them, and
    // recurrences come last.
    EXPECT_EQ(pushes, (std::vector<std::string>{std::string("push changed ") + SyncTest::kCalendar,
                                                std::string("push all ") + SyncTest::kEvent,
                                                std::string("push all ") + SyncTest::kTask,
                                                std::string("push all ") + SyncTest::kRecurrence}));
    mCalendar->Sync();
    EXPECT_EQ(Summaries(*mCalendar, SyncTest::kTask).size(), 1U);
    EXPECT_EQ(CountExisting("Report"), 1);
}

// All-day events keep their days through a push and a pull in zones west
// and east of GMT, also across the change to summer time (8 March in Los
// Angeles, 29 March in Berlin).
TEST_F(ICalSync, AllDayEventsKeepTheirDaysInEveryZone) {
    // Berlin's change to summer time on 29 March falls inside the trip, so one of its four days
    // has 23 hours. A length taken from elapsed seconds in local time would come out an hour
    // short.
    for (const char* zone : {"America/Los_Angeles", "Asia/Tokyo", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        TearDown();
        // Set between TearDown and SetUp, so that the whole new document, its dates included, is
        // made in the zone under test.
        const ScopedTimeZone local(zone);
        SetUp();
        const Wish trip = mDocument->CreateWish(S("Trip"), Task("Work"), 1);
        trip->SetWishScheduleType(kScheduleByCalendar);
        const auto days = mDocument->CreateAppointment(trip.GetWishID(), Date(2026, 3, 27, 0, 0),
                                                       false, mDocument->NewAppointmentID());
        days->SetDuration(4 * 1440);
        Sync();
        mCalendar->Sync();
        const std::string id = FindBySummary(*mCalendar, "Trip");
        // All-day dates are sent as noon GMT, which is 05:00 in Los Angeles, 13:00 in Berlin and
        // 21:00 in Tokyo on 27 March, the same day in each. The end is the day after the last: 27
        // March plus 4 days gives the 31st.
        EXPECT_EQ(mCalendar->Describe(id, "start date"), "2026-03-27T12:00:00Z");
        EXPECT_EQ(mCalendar->Describe(id, "end date"), "2026-03-31T12:00:00Z");

        // Changing just the title makes the record come back through a pull, so the dates are read
        // again and any shift would show.
        mCalendar->Set(id, "summary", Value::String("Journey"));
        mCalendar->Sync();
        Sync();
        EXPECT_EQ(trip->GetName().to_utf8(), "Journey");
        EXPECT_EQ(days->GetStartTime(), Date(2026, 3, 27, 0, 0));
        EXPECT_EQ(days->GetDuration(), 4 * 1440);
        EXPECT_FALSE(days->IsSpecificTime());
    }
}

// The calendar application's "Home" and the planner's pair by title: the
// planner keeps its identifier, and events in it travel under each side's.
TEST_F(ICalSync, ACalendarMatchedByTitleKeepsThePlannersIdentifier) {
    // Both sides have a calendar titled Home before they first meet, here as app-home and in the
    // planner's database as cal-home.
    mCalendar->Put("app-home", SyncTest::kCalendar,
                   {{"title", Value::String("Home")}, {"read only", Value::Bool(false)}});
    mCalendar->Sync();
    MacFramework::MutableDictionary home;
    home.Set("title", S("Home"));
    home.Set("read only", false);
    Database().UpdateCalendarRecord(S("cal-home").Get(), MacFramework::Dictionary(home));
    // The number 2 links the calendar to the project Home, so the task below has a calendar to be
    // sent to.
    Database().FindCalendar(S("cal-home").Get())->SetGroupNumber(2);
    Database().NewProject(Task("Home").GetWishID(), 2, 0);
    const Wish errand = mDocument->CreateWish(S("Errand"), Task("Home"), 1);
    errand->SetWishScheduleType(kScheduleByCalendar);
    mDocument->CreateAppointment(errand.GetWishID(), Date(2026, 3, 11, 17, 0), true,
                                 mDocument->NewAppointmentID());
    Sync();
    mCalendar->Sync();

    int homes = 0;
    for (const auto& [id, record] : mCalendar->Records()) {
        // The assignment binds last, so each record adds 1 if it is a calendar titled Home and 0
        // otherwise.
        homes += record.entity == SyncTest::kCalendar &&
                 mCalendar->Describe(id, "title") == Value::String("Home").Describe();
    }
    EXPECT_EQ(homes, 1) << mCalendar->Dump();
    // The event left the planner under cal-home and must arrive under the calendar application's
    // own identifier.
    EXPECT_EQ(mCalendar->Describe(FindBySummary(*mCalendar, "Errand"), "calendar"),
              CalendarOf("app-home").Describe());
    // The planner must not take up the other identifier as a second calendar, or Home would appear
    // twice on its side.
    EXPECT_EQ(Database().FindCalendar(S("app-home").Get()), nullptr);

    // The opposite direction: an event on 12 March from 09:00 to 10:00 names app-home, and the
    // planner has to find its own project through the pairing.
    mCalendar->Put("event-shop", SyncTest::kEvent,
                   {{"summary", Value::String("Shop")},
                    {"start date", Value::Date(kMarch10 + 2 * 86400)},
                    {"end date", Value::Date(kMarch10 + 2 * 86400 + 3600)},
                    {"calendar", CalendarOf("app-home")}});
    mCalendar->Sync();
    Sync();
    const Wish shop = ExistingTask("Shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->Parent().Get(), Task("Home").Get());
}

// Blocks inside the event's handler until running syncs are complete, then reports the event as
// handled.
OSStatus WaitForCalendarSyncs(EventHandlerCallRef /*callRef*/, EventRef /*event*/,
                              void* /*userData*/) {
    ICalSyncManager::BlockUntilComplete();
    return noErr;
}

// Another client's sync alerts an automatically synced document: its sync
// starts without blocking, and the application's handler of the posted
// event waits for it.
TEST_F(ICalSync, AnAlertStartsASyncThatTheApplicationsHandlerWaitsFor) {
    const EventTypeSpec spec{ICalSyncManager::kCompletionEventClass,
                             ICalSyncManager::kCompletionEventKind};
    EventHandlerRef handler = nullptr;
    // The handler sits on the application's target, which outlives this test, so it is removed at
    // the end; otherwise it would also answer events of later tests.
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(),
                                  NewEventHandlerUPP(&WaitForCalendarSyncs), 1, &spec, nullptr,
                                  &handler),
              noErr);
    Database().SetSyncFrequency(ICalCalendarDB::kSyncAutomatically);
    Sync();
    // From here no line calls Sync() on the planner's side. The calendar's own sync raises the
    // alert, and that must start the planner's.
    mDocument->mSynchronizer.InstallAlertHandlerIfNecessary();
    mCalendar->Put("task-new", SyncTest::kTask,
                   {{"summary", Value::String("Call Anna")}, {"calendar", CalendarOf("cal-work")}});
    mCalendar->Sync();
    // Pumps the main loop until the pulled task is there. Alert, sync and completion event all
    // depend on the loop running.
    Carbon::RunEventLoopUntil([&] { return static_cast<bool>(ExistingTask("Call Anna")); });
    // The task can appear before the sync has finished its clean-up, so one more pass handles what
    // is still queued before the state is checked.
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_FALSE(ICalSyncManager::IsSyncing(*mDocument));
    EXPECT_EQ(mDocument->Events().back(), "resume");
    RemoveEventHandler(handler);
}

} // namespace
