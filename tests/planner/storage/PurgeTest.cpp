// Purging old completed tasks and destroying deleted records that no sync
// partner needs: which tasks go, which stay, and what the views hear.
#include "Engine/CompletionRecord.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;

namespace {

// The times of these tests hang on these three: the horizon is 30 days of 1440 minutes, 43200 in
// all, and the cutoff lies that far before the fixed present. Completions are placed relative to
// the cutoff, so a change of the horizon moves them along with it.
const Time kNow = Date(2024, 5, 15, 10, 30);
const Minutes kHorizon(1440 * 30);
const Time kCutoff = kNow - kHorizon;

// How a task of a row is set up.
struct TaskSetup {
    const char* mName;
    ScheduleType mSchedule;
    // Minutes after the cutoff of the last completion; no completion when
    // the task is not done.
    bool mDone;
    // Negative values lie before the cutoff, so -60 is an hour older than the horizon and 1 is a
    // minute too young to go. Read only when mDone is true.
    int mDoneAfterCutoff;
};

// The date is written after the done flag, so the row's date is the one that stands, whatever
// marking the task done stores.
void Prepare(const OutlineFixture& outline, const TaskSetup& setup) {
    Wish w = outline[setup.mName];
    w->SetWishScheduleType(setup.mSchedule);
    if (setup.mDone) {
        w->SetWishIsDone(true);
        w->SetWishLastDone(kCutoff + Minutes(setup.mDoneAfterCutoff));
    }
}

struct PurgeRow {
    const char* mName;
    const char* mOutline;
    std::vector<TaskSetup> mTasks;
    // The state a purged task is put in: deleted or archived.
    RecordExistence mMode;
    // Each task is its name and level, so "A1 B2" is B under A. A trailing "-" marks a deleted
    // task and "~" an archived one; the empty string means that no task is left.
    const char* mExpected;
    // Whether the views hear "Purged"; a purge that takes nothing must stay silent.
    bool mBroadcast;
};

class CountingProgress : public ProgressMonitor {
public:
    void Step() override { ++mSteps; }
    int mSteps = 0;
};

// Age alone does not decide. In "A1 B2 C3" all three tasks are older than the cutoff, yet routine
// B stays, holds its parent A in place and keeps its plain subtask C.
TEST(Purge, DecidesEachTaskByItsCompletionScheduleAndSubtasks) {
    const std::vector<PurgeRow> rows = {
        {"done exactly at the horizon goes",
         "A1 B1",
         {{"A", kScheduleNone, true, 0}},
         kRecordDeleted,
         "B1",
         true},
        {"done a minute later stays",
         "A1 B1",
         {{"A", kScheduleNone, true, 1}},
         kRecordDeleted,
         "A1 B1",
         false},
        {"due-date tasks go like plain ones",
         "A1",
         {{"A", kScheduleByDueDate, true, -60}},
         kRecordDeleted,
         "",
         true},
        {"routine tasks, their ancestors and plain subtasks stay",
         "A1 B2 C3",
         {{"A", kScheduleNone, true, -1},
          {"B", kScheduleRoutinely, true, -1},
          {"C", kScheduleNone, true, -1}},
         kRecordDeleted,
         "A1 B2 C3",
         false},
        {"a subtask not done keeps its parent",
         "A1 B2",
         {{"A", kScheduleNone, true, -1}},
         kRecordDeleted,
         "A1 B2",
         false},
        {"a done subtask goes with its done parent",
         "A1 B2 C2 D1",
         {{"A", kScheduleNone, true, -1},
          {"B", kScheduleNone, true, -1},
          {"C", kScheduleNone, true, -5}},
         kRecordDeleted,
         "D1",
         true},
        {"archiving leaves deleted tasks alone",
         "A1 B1",
         {{"A", kScheduleNone, true, -1}, {"B", kScheduleNone, true, -1}},
         kRecordArchived,
         "A1~ B1~",
         true},
    };
    for (const PurgeRow& row : rows) {
        SCOPED_TRACE(row.mName);
        // Declared before the context, so the fixed time is in force for the context's whole life.
        FixedClock clock(kNow);
        DesktopContext context(false);
        context.SetPurgeHorizon(kHorizon);
        OutlineFixture outline(context, row.mOutline);
        // Tasks of the outline that the row does not name are left not done, as B in the first
        // row, and so must survive.
        for (const TaskSetup& setup : row.mTasks) {
            Prepare(outline, setup);
        }
        // Attached only after the tasks are prepared, so that it hears the purge and not the
        // setup.
        TestSupport::WishRecorder recorder(context.GetWishDataChannel());
        CountingProgress progress;
        context.PurgeCompletedTasks(progress, row.mMode);
        // Deleted sections that no partner needs are destroyed: they leave
        // the outline.
        EXPECT_EQ(DescribeOutline(context), row.mExpected);
        EXPECT_EQ(OutlineProblems(context), "");
        int purged = 0;
        for (const std::string& heard : recorder.mHeard) {
            purged += heard == "Purged";
        }
        // One message covers the whole purge: the row that loses A, B and C together still expects
        // a single "Purged".
        EXPECT_EQ(purged, row.mBroadcast ? 1 : 0);
    }
}

TEST(Purge, DeletingAlsoPurgesArchivedTasksButArchivingSkipsDeletedOnes) {
    for (RecordExistence mode : {kRecordDeleted, kRecordArchived}) {
        SCOPED_TRACE(mode);
        FixedClock clock(kNow);
        DesktopContext context(false);
        context.SetPurgeHorizon(kHorizon);
        OutlineFixture outline(context, "A1 B1 C1");
        for (const char* name : {"A", "B", "C"}) {
            Prepare(outline, {name, kScheduleNone, true, -1});
        }
        // A partner that received everything keeps deleted tasks in the
        // outline, so what happened to each stays visible.
        context.LookupSyncInfo(77)->StoreLocalStamp(context.GetCurrentModificationStamp());
        // Moves on from the stamp the partner has stored, so the archiving and deleting below
        // count as changes it has not received.
        context.IncrementCurrentModificationStamp();
        outline["A"]->ArchiveSection(false);
        outline["B"]->DeleteSection(false);
        CountingProgress progress;
        context.PurgeCompletedTasks(progress, mode);
        // Deleting turns archived A into a deleted task, while archiving leaves B deleted instead
        // of bringing it back as archived. C, neither before, takes the mode's state in both runs.
        EXPECT_EQ(DescribeOutline(context), mode == kRecordDeleted ? "A1- B1- C1-" : "A1~ B1- C1~");
    }
}

TEST(Purge, CalendarTasksStayWhileTheirEventsCanComeAgain) {
    for (bool repeating : {false, true}) {
        SCOPED_TRACE(repeating);
        FixedClock clock(kNow);
        DesktopContext context(false);
        context.SetPurgeHorizon(kHorizon);
        OutlineFixture outline(context, "A1");
        Wish a = outline["A"];
        a->SetWishScheduleType(kScheduleByCalendar);
        // The event lies a day before the cutoff and the completion below an hour before it, so
        // both are old enough and only the weekly repeat can keep the task.
        auto event = context.CreateAppointment(a->GetWishID(), kCutoff - Minutes(1440), true, 0);
        if (repeating) {
            event->SetRepeatType(kRepeatWeekly);
        }
        a->SetWishIsDone(true);
        a->SetWishLastDone(kCutoff - Minutes(60));
        CountingProgress progress;
        context.PurgeCompletedTasks(progress, kRecordDeleted);
        EXPECT_EQ(DescribeOutline(context), repeating ? "A1" : "");
        // The one task costs one step whether it is purged or kept.
        EXPECT_EQ(progress.mSteps, 1);
    }
}

// A monitor that gives up at one of its steps.
class ThrowingProgress : public ProgressMonitor {
public:
    explicit ThrowingProgress(int at)
        : mAt(at) {}
    void Step() override {
        // Steps count from 1, and the count rises before the test, so with 2 the first step passes
        // and the second throws.
        if (++mSteps == mAt) {
            throw UserCanceled();
        }
    }

private:
    int mAt;
    int mSteps = 0;
};

TEST(Purge, ACanceledPurgeKeepsWhatItPurgedAndTellsTheViewsIfAny) {
    // A is decided when the walk reaches B: throwing at B's step purges
    // nothing; throwing at C's step leaves A purged.
    for (int at : {2, 3}) {
        SCOPED_TRACE(at);
        FixedClock clock(kNow);
        DesktopContext context(false);
        context.SetPurgeHorizon(kHorizon);
        OutlineFixture outline(context, "A1 B1 C1");
        for (const char* name : {"A", "B", "C"}) {
            Prepare(outline, {name, kScheduleNone, true, -1});
        }
        TestSupport::WishRecorder recorder(context.GetWishDataChannel());
        ThrowingProgress progress(at);
        EXPECT_THROW(context.PurgeCompletedTasks(progress, kRecordDeleted),
                     ProgressMonitor::UserCanceled);
        // With 3, B is as old as A but stays, because C's step throws before B is decided. A is
        // absent, not shown as "A1-", so it was destroyed although the purge ended in an
        // exception.
        EXPECT_EQ(DescribeOutline(context), at == 2 ? "A1 B1 C1" : "B1 C1");
        int purged = 0;
        for (const std::string& heard : recorder.mHeard) {
            purged += heard == "Purged";
        }
        EXPECT_EQ(purged, at == 2 ? 0 : 1);
    }
}

TEST(Purge, TheDesktopPurgeDropsCompletionsUpToTheHorizon) {
    // CreateCompletion is given no date, so the clock is moved to date each one: A's exactly at
    // the cutoff, B's a minute later.
    FixedClock clock(kCutoff);
    DesktopContext context(false);
    context.SetPurgeHorizon(kHorizon);
    OutlineFixture outline(context, "A1 B1");
    context.CreateCompletion(1, outline["A"]->GetWishID());
    clock.Set(kCutoff + Minutes(1));
    context.CreateCompletion(2, outline["B"]->GetWishID());
    // The purge measures its horizon back from the present, so the clock must return to kNow
    // before it runs.
    clock.Set(kNow);
    CountingProgress progress;
    context.PurgeCompletedTasks(progress, kRecordDeleted);
    EXPECT_FALSE(context.FindMostRecentCompletion(outline["A"]->GetWishID()));
    EXPECT_TRUE(context.FindMostRecentCompletion(outline["B"]->GetWishID()));
}

TEST(DestroyUnnecessaryRecords, DestroysWhatNoPartnerProtects) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        FixedClock clock(kNow);
        DesktopContext context(false);
        // A partner that synced after D was made and before it was deleted
        // still needs to hear of the deletion; the rest it never had.
        OutlineFixture protectedOne(context, "D1");
        context.LookupSyncInfo(77)->StoreLocalStamp(context.GetCurrentModificationStamp());
        context.IncrementCurrentModificationStamp();
        OutlineFixture outline(context, "A1 B2 C1 E1");
        Place deleted = context.CreatePlace(String::UTF8("Gone"), 0);
        Place archived = context.CreatePlace(String::UTF8("Old"), 0);
        auto event = context.CreateAppointment(outline["E"]->GetWishID(), kNow, true, 0);
        // Sets the deletions and archivings below at a later stamp than the creation of their
        // records.
        context.IncrementCurrentModificationStamp();
        protectedOne["D"]->DeleteSection(false);
        outline["A"]->DeleteSection(false);
        outline["C"]->ArchiveSection(false);
        deleted->Delete(kPlaceAnywhere);
        archived->Archive(kPlaceAnywhere);
        event->Delete();

        context.DestroyUnnecessaryRecords(force);
        // B was not deleted itself but goes with A, whose section it is in. Force adds archived C
        // to what is destroyed, yet D stays even then because the partner still needs it; E
        // outlives its deleted event.
        EXPECT_EQ(DescribeOutline(context), force ? "D1- E1" : "D1- C1~ E1");
        EXPECT_EQ(OutlineProblems(context), "");
        EXPECT_FALSE(context.FindPlace(deleted->GetPlaceID()));
        // The archived place follows the same rule as C: still found without force, gone with it.
        EXPECT_EQ(!context.FindPlace(archived->GetPlaceID()), force);
        EXPECT_FALSE(context.FindAppointment(event->GetAppointmentID()));
    }
}

} // namespace
