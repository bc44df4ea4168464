// The task and place editing actions, case by case: where the keyboard moves
// send a task, the check box with and without a completion, postponing each
// kind of schedule, deleting the To Do list's place, what a deletion's commit
// destroys, and the outline helpers they stand on.
#include "Engine/CheckBoxAction.h"
#include "Engine/CompletionDatabase.h"
#include "Engine/CompletionRecord.h"
#include "Engine/ContextMonitor.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PostponeAction.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using MacFramework::String;
using TestSupport::DescribeOutline;
using TestSupport::OutlineFixture;
using TestSupport::OutlineProblems;
using Bytes = std::vector<unsigned char>;

// The tests pin their FixedClock to this moment, so the scheduled times they work out stay the
// same on whatever day they run.
const Time kNow = Date(2024, 5, 15, 10, 30);

// Serialises the whole document, so comparing two results checks everything that gets written and
// not just the fields a test names. Callers compare with EXPECT_TRUE and ==, which keeps a failing
// check from printing both byte vectors.
Bytes Snapshot(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

// A null task becomes "-", the same mark the move table uses for "no previous task", so a move to
// the top of the outline can be compared as text.
std::string NameOf(const Wish& wish) {
    return wish ? wish->GetName().to_utf8() : "-";
}

// The four keyboard moves: whether each may move the task, where to, and
// the outline after the move. Undo must give the outline back.
struct MoveRow {
    const char* mName;
    // Each word is a one-letter task name and its level, in outline order: "A1 B2 C3" is A at the
    // top, B under A and C under B.
    const char* mOutline;
    const char* mDeleted; // a task deleted before the move, or empty
    char mMove;           // U, D, L, R
    const char* mTask;
    bool mCan;
    // The task whose row the moved one follows, not a sibling or a parent as such; "-" means it
    // becomes the first row. In a row with mCan false, this field, the level and mAfter are not
    // compared.
    const char* mNewPrevious;
    int mNewLevel;
    // A trailing "-" marks a task that is deleted but still linked: "D2-" is D, deleted, at level
    // 2.
    const char* mAfter;
};

// Calls the three-argument CanDo, which also gives the destination. The caller sets its answer
// against that of the one-argument overload, since the two must agree on every row.
template <typename Move>
bool Ask(const Wish& wish, Wish& previous, int& level) {
    return Move::CanDo(wish, previous, level);
}

TEST(MoveTaskActions, CanDoAndMove) {
    const char* const outline = "A1 B2 C3 D2 E1";
    // Two rows worth tracing: D2 going up passes C3 and takes its slot, so it follows B at level
    // 3. In the last row H7 itself would fit at level 8, but its child I8 would be pushed to 9, so
    // the move is refused.
    const MoveRow rows[] = {
        {"first task cannot go up", outline, "", 'U', "A", false, "-", 0, ""},
        {"up to the top", outline, "", 'U', "B", true, "-", 1, "B1 C2 A1 D2 E1"},
        {"up under the grandparent", outline, "", 'U', "C", true, "A", 2, "A1 C2 B2 D2 E1"},
        {"up into the previous section", outline, "", 'U', "D", true, "B", 3, "A1 B2 D3 C3 E1"},
        {"up over a deleted task", outline, "D", 'U', "E", true, "B", 3, "A1 B2 E3 C3 D2-"},
        {"down past the next section", outline, "", 'D', "A", true, "E", 1, "E1 A1 B2 C3 D2"},
        {"down past a sibling", outline, "", 'D', "B", true, "D", 2, "A1 D2 B2 C3 E1"},
        {"down into the next sibling", outline, "", 'D', "C", true, "D", 3, "A1 B2 D2 C3 E1"},
        {"down out of the section", outline, "", 'D', "D", true, "E", 2, "A1 B2 C3 E1 D2"},
        {"last section cannot go down", outline, "", 'D', "E", false, "-", 0, ""},
        {"top level cannot go left", outline, "", 'L', "A", false, "-", 0, ""},
        {"left after the later siblings", outline, "", 'L', "B", true, "D", 1, "A1 D2 B1 C2 E1"},
        {"left as the last child", outline, "", 'L', "C", true, "B", 2, "A1 B2 C2 D2 E1"},
        {"left out of the top section", outline, "", 'L', "D", true, "C", 1, "A1 B2 C3 D1 E1"},
        {"right needs a previous task", outline, "", 'R', "A", false, "A", 0, ""},
        {"right but no deeper", outline, "", 'R', "B", false, "A", 0, ""},
        {"right under the previous", outline, "", 'R', "D", true, "C", 3, "A1 B2 C3 D3 E1"},
        {"right into a section", outline, "", 'R', "E", true, "D", 2, "A1 B2 C3 D2 E2"},
        {"right to level 8", "A1 B2 C3 D4 E5 F6 G7 H7", "", 'R', "H", true, "G", 8,
         "A1 B2 C3 D4 E5 F6 G7 H8"},
        {"right past level 8", "A1 B2 C3 D4 E5 F6 G7 H7 I8", "", 'R', "H", false, "G", 0, ""},
    };
    // Each row builds its own clock, document and outline, so neither a move nor a deletion
    // carries over to the next row.
    for (const MoveRow& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture fixture(context, row.mOutline);
        // Deleted directly and not through an action, so the history holds the move alone and the
        // single Undo below cannot bring this task back.
        if (*row.mDeleted != '\0') {
            fixture[row.mDeleted]->DeleteSection(true);
        }
        // Taken after the deletion, because Undo has to return to the outline with the deleted
        // task still marked in it.
        const std::string before = DescribeOutline(context);
        const Wish wish = fixture[row.mTask];
        Wish previous;
        int level = 0;
        bool can = false;
        switch (row.mMove) {
        case 'U':
            can = Ask<MoveTaskUpAction>(wish, previous, level);
            EXPECT_EQ(MoveTaskUpAction::CanDo(wish), can);
            break;
        case 'D':
            can = Ask<MoveTaskDownAction>(wish, previous, level);
            EXPECT_EQ(MoveTaskDownAction::CanDo(wish), can);
            break;
        case 'L':
            can = Ask<MoveTaskLeftAction>(wish, previous, level);
            EXPECT_EQ(MoveTaskLeftAction::CanDo(wish), can);
            break;
        default:
            can = Ask<MoveTaskRightAction>(wish, previous, level);
            EXPECT_EQ(MoveTaskRightAction::CanDo(wish), can);
            break;
        }
        // An ASSERT here ends the whole test, not just this row: previous and level would mean
        // nothing if the answer were wrong.
        ASSERT_EQ(can, row.mCan);
        if (!can) {
            continue;
        }
        EXPECT_EQ(NameOf(previous), row.mNewPrevious);
        EXPECT_EQ(level, row.mNewLevel);
        // The direction classes just work out a destination; one shared action carries it out. A
        // null previous is valid here and puts the task at the top, as in "up to the top".
        context.Perform(String(), std::make_unique<MoveTaskAction>(context, wish, previous, level));
        EXPECT_EQ(DescribeOutline(context), row.mAfter);
        // Checked apart from the text above: an outline can read in the right order and at the
        // right levels while its links are inconsistent.
        EXPECT_EQ(OutlineProblems(context), "");
        context.GetActionQueue().Undo();
        EXPECT_EQ(DescribeOutline(context), before);
        EXPECT_EQ(OutlineProblems(context), "");
    }
}

// Ticking, and unticking with and without a completion left to detach.
class CheckBox : public testing::Test {
protected:
    // Members are built in the order declared, and this order matters: the clock is in place
    // before the document, the outline is filled into the document, and mTask is looked up in the
    // outline. Destruction runs the other way, so the clock outlasts the document.
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, "A1"};
    Wish mTask = mOutline["A"];

    // A completion taken back by an undo does not count here: the tests expect 0 after undoing a
    // tick.
    size_t Completions() { return mContext.GetCompletionDB().Count(); }
};

TEST_F(CheckBox, TickCreatesOneCompletionThatUndoAndRedoReuse) {
    // Both snapshots bracket the action alone: Undo has to restore this one byte for byte, and
    // Redo the one taken after the tick.
    const Bytes before = Snapshot(mContext);
    mContext.Perform(String(), std::make_unique<CheckBoxAction>(mContext, mTask));
    EXPECT_TRUE(mTask->IsDone());
    ASSERT_EQ(Completions(), 1u);
    // The handle is kept across Undo so that the pointer comparison after Redo can tell the same
    // record from a new one with equal contents.
    const auto completion = mContext.FindMostRecentCompletion(mTask->GetWishID());
    EXPECT_EQ(completion->GetStamp(), mContext.GetCurrentModificationStamp());
    const Bytes after = Snapshot(mContext);
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(Completions(), 0u);
    EXPECT_TRUE(Snapshot(mContext) == before);
    mContext.GetActionQueue().Redo();
    EXPECT_EQ(mContext.FindMostRecentCompletion(mTask->GetWishID()).Get(), completion.Get());
    EXPECT_TRUE(Snapshot(mContext) == after);
}

TEST_F(CheckBox, UntickWithAndWithoutARemainingCompletion) {
    // Both rounds share one fixture, so the first must leave the task unticked and without
    // completions, the state in which the second begins.
    for (bool purged : {false, true}) {
        SCOPED_TRACE(purged ? "completion purged" : "completion kept");
        // The tick and its completion are made by hand, outside the action queue, so the untick is
        // the one action to undo.
        mTask->ToggleWishDone(mContext);
        mContext.CreateCompletion(mContext.GetCurrentModificationStamp(), mTask->GetWishID());
        if (purged) {
            mContext.GetCompletionDB().PurgeCompletions(kNow);
        }
        // Read from the database and not written as a number, so the check after Undo holds for
        // both rounds, whatever the purge left.
        const size_t completions = Completions();
        const Bytes before = Snapshot(mContext);
        mContext.Perform(String(), std::make_unique<CheckBoxAction>(mContext, mTask));
        EXPECT_FALSE(mTask->IsDone());
        // Expected in both rounds: unticking detaches the completion if there is one and must also
        // work when there is none.
        EXPECT_EQ(Completions(), 0u);
        mContext.GetActionQueue().Undo();
        EXPECT_EQ(Completions(), completions);
        EXPECT_TRUE(Snapshot(mContext) == before);
        mContext.GetActionQueue().Redo();
        EXPECT_FALSE(mTask->IsDone());
        EXPECT_EQ(Completions(), 0u);
        // Empties the history, so the second round's Undo and Redo cannot reach the actions of
        // this one.
        mContext.GetActionQueue().CommitAllActions();
    }
}

TEST_F(CheckBox, RestoreBroadcastsFourTimesAfterTheSetters) {
    CheckBoxSavedState state;
    // Saved while the task is still unticked; Restore must therefore undo the toggle that follows.
    state.Save(mTask);
    mTask->ToggleWishDone(mContext);
    // Attached after the toggle, so the recorded text holds what Restore broadcasts and nothing
    // from the tick. The expected text fixes the order as well as the number of messages.
    TestSupport::WishRecorder recorder(mContext.GetWishDataChannel());
    state.Restore(mTask);
    EXPECT_EQ(recorder.Take(), "Done LastDone Credits Schedule");
    EXPECT_FALSE(mTask->IsDone());
}

// Postponing each kind of schedule to a target, with and without a time of
// day: undo gives the document back, redo the same records as Do.
enum EventKind { kNoEvent, kSingleEvent, kRepeatingEvent };

struct PostponeRow {
    const char* mName;
    ScheduleType mType;
    EventKind mEvents;
    // False means the target counts as a date: its time of day is dropped, and the resulting event
    // must not be marked as having a specific time.
    bool mSpecificTime;
    // Differs from mType just in the rows without a schedule, where postponing gives the task a
    // due date.
    ScheduleType mTypeAfter;
    size_t mEventsAfter; // existing events
};

// A task made after another, then a file's tasks imported after that same
// task, which puts them before the made one; both undone and redone, the
// outline is as it was: the made task after the imported ones, not moved
// back next to the task it was made after.
class MadeThenImported : public ScratchFolder {};

TEST_F(MadeThenImported, RedoneTheyKeepTheirOrder) {
    // Points the temporary folder at the test's own scratch folder while this object lives, so it
    // is declared before the work that may use it.
    const ScopedEnvironment temporary("TMPDIR", mFolder.c_str());
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture fixture(context, "Keep1 Last1");
    context.Perform(
        std::make_unique<NewWishAction>(context, fixture["Keep"], String::UTF8("Made"), 0));
    const std::filesystem::path file =
        Write("In.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                        "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                        "<task><name>In</name></task><task><name>Also</name></task>"
                        "</outline></merrow-exchange>");
    // Swallows the import's error reports. A failed import still shows, because the outline is
    // asserted right after it.
    struct Quiet : InsertExchangeFileErrorHandler {
        void XCalError(const String&, const String&, const String&, const String&) override {}
    } quiet;
    // The import is handed no position, so Keep has to be selected for the new tasks to land right
    // after it.
    context.Select(fixture["Keep"]);
    context.Perform(std::make_unique<InsertExchangeFileAction>(context, file, quiet));
    const std::string done = TestSupport::DescribeExisting(context);
    // In and Also push in between Keep and Made, since both actions insert directly after Keep.
    // This must hold before the undo steps mean anything, hence the ASSERT.
    ASSERT_EQ(done, "Keep In Also Made Last");
    ActionQueue& queue = context.GetActionQueue();
    queue.Undo();
    queue.Undo();
    EXPECT_EQ(TestSupport::DescribeExisting(context), "Keep Last");
    // Redo runs oldest first: Made returns after Keep, then the import slips In and Also between
    // them. Were Made put back beside Keep afterwards, the result would read "Keep Made In Also
    // Last".
    queue.Redo();
    EXPECT_EQ(TestSupport::DescribeExisting(context), "Keep Made Last");
    queue.Redo();
    EXPECT_EQ(TestSupport::DescribeExisting(context), done);
    EXPECT_EQ(OutlineProblems(context), "");
}

// A task made right after a deleted one (a child of the task it was made
// after), undone and redone after that deletion was committed, which
// destroys the deleted task: the redone task comes back in its place, in
// the outline's links.
TEST(NewWishAction, RedoneAfterTheDeletionBeforeItWasCommitted) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture fixture(context, "Keep1 Gone2 Last1");
    ActionQueue& queue = context.GetActionQueue();
    // Gone stays linked in the outline while its deletion can be undone, so the task made next
    // gets a deleted neighbour.
    context.Perform(String(), std::make_unique<DeleteWishSectionAction>(context, fixture["Gone"]));
    context.Perform(
        std::make_unique<NewWishAction>(context, fixture["Keep"], String::UTF8("Made"), 0));
    // Steps after it to fill the history: the deletion is committed.
    const int steps = queue.GetMaximumQueueSize() - 1;
    // With a history of 10 steps this makes 9 fillers; with the deletion and Made that is 11
    // actions, one too many, so the oldest, the deletion, drops out and is committed.
    for (int i = 0; i < steps; ++i) {
        context.Perform(
            std::make_unique<NewWishAction>(context, fixture["Last"], String::UTF8("Filler"), 0));
    }
    // The case depends on this: if Gone were merely deleted, the redo below would still find its
    // old neighbour. The fixture's handle can still be asked for its state after the record is
    // destroyed.
    ASSERT_EQ(fixture["Gone"]->GetRecordExistence(), kRecordDestroyed);
    const std::string done = TestSupport::DescribeExisting(context);
    // One more turn than there are fillers, so the last Undo takes back Made itself. The deletion
    // is past undoing by now, and Gone does not return.
    for (int i = 0; i <= steps; ++i) {
        queue.Undo();
    }
    EXPECT_EQ(TestSupport::DescribeExisting(context), "Keep Last");
    // Made returns first, without the neighbour it had when it was created; the fillers follow in
    // the loop below.
    queue.Redo();
    EXPECT_EQ(TestSupport::DescribeExisting(context), "Keep Made Last");
    EXPECT_EQ(OutlineProblems(context), "");
    for (int i = 0; i < steps; ++i) {
        queue.Redo();
    }
    EXPECT_EQ(TestSupport::DescribeExisting(context), done);
    EXPECT_EQ(OutlineProblems(context), "");
}

TEST(PostponeAction, EachScheduleAndOccurrence) {
    // The event counts show the three ways to postpone by calendar: with no event one is created
    // (1), a single event is moved (still 1), and a repeating one stays while a separate event is
    // added for the target (2).
    const PostponeRow rows[] = {
        {"none becomes due date", kScheduleNone, kNoEvent, true, kScheduleByDueDate, 0},
        {"none, date only", kScheduleNone, kNoEvent, false, kScheduleByDueDate, 0},
        {"due date", kScheduleByDueDate, kNoEvent, true, kScheduleByDueDate, 0},
        {"routinely", kScheduleRoutinely, kNoEvent, true, kScheduleRoutinely, 0},
        {"routinely, date only", kScheduleRoutinely, kNoEvent, false, kScheduleRoutinely, 0},
        {"calendar without event", kScheduleByCalendar, kNoEvent, true, kScheduleByCalendar, 1},
        {"calendar without event, date only", kScheduleByCalendar, kNoEvent, false,
         kScheduleByCalendar, 1},
        {"single event moves", kScheduleByCalendar, kSingleEvent, true, kScheduleByCalendar, 1},
        {"single event, date only", kScheduleByCalendar, kSingleEvent, false, kScheduleByCalendar,
         1},
        {"repeating event is cut", kScheduleByCalendar, kRepeatingEvent, true, kScheduleByCalendar,
         2},
        {"repeating event, date only", kScheduleByCalendar, kRepeatingEvent, false,
         kScheduleByCalendar, 2},
    };
    const Time target = Date(2024, 5, 20, 9, 15);
    for (const PostponeRow& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture fixture(context, "A1");
        const Wish task = fixture["A"];
        task->SetWishScheduleType(row.mType);
        task->SetWishPeriod(Minutes(1440));
        // With a period of 1440 minutes, one day, a last-done time two days back makes a routine
        // task due on 14 May at 10:30, already past at kNow.
        task->SetWishLastDone(kNow - Minutes(2 * 1440));
        Context::Appointment event;
        if (row.mEvents != kNoEvent) {
            event = context.CreateAppointment(task->GetWishID(), Date(2024, 5, 16, 8, 0), true, 0);
            if (row.mEvents == kRepeatingEvent) {
                event->SetRepeatType(kRepeatDaily);
            }
        }
        // Run once the schedule type, period, last-done time and event are all set, because the
        // scheduled time is worked out from them.
        task->UpdateScheduledTime();
        // Kept before the action changes it; for a repeating event it names the occurrence that
        // must end up excluded.
        const Time oldScheduled = task->GetScheduledTime();
        // Gives the action a later stamp than the setup. With one stamp for both, an undo that
        // left its own stamp on a record could go unnoticed.
        context.IncrementCurrentModificationStamp();
        context.Select(task);

        const Bytes before = Snapshot(context);
        ASSERT_TRUE(PostponeAction::CanPostpone(task));
        context.Perform(String(),
                        std::make_unique<PostponeAction>(task, target, row.mSpecificTime));
        // For the target of 20 May 09:15 this is that very time, or just 20 May when no time of
        // day is asked for.
        const Time due = row.mSpecificTime ? target : target.DateOnly();
        EXPECT_EQ(task->GetScheduleType(), row.mTypeAfter);
        EXPECT_EQ(task->GetDueFlag(), kDueFlagPostponed);
        EXPECT_EQ(context.CountExistingAppointments(), row.mEventsAfter);
        // Switches on the type before the action, so the rows without a schedule share the default
        // branch with the due-date row.
        switch (row.mType) {
        case kScheduleRoutinely:
            // A routine task is postponed through its last-done time: 20 May 09:15 less 1440
            // minutes is 19 May 09:15, and one period later it falls due at the target.
            EXPECT_EQ(task->GetLastDone(), due - Minutes(1440));
            break;
        case kScheduleByCalendar: {
            std::vector<Context::Appointment> events;
            context.ExistingAppointmentsForWish(task->GetWishID(), events);
            bool atTarget = false;
            // Scans every event, so their order does not matter. Requiring kRepeatNone keeps a
            // daily series from passing as the event made for the target.
            for (const auto& e : events) {
                atTarget =
                    atTarget || (e->GetStartTime() == due && e->GetRepeatType() == kRepeatNone &&
                                 e->IsSpecificTime() == row.mSpecificTime);
            }
            EXPECT_TRUE(atTarget);
            if (row.mEvents == kRepeatingEvent) {
                // The postponed occurrence must leave the series, or the task would be due both
                // then and at the target.
                EXPECT_TRUE(event->IsException(oldScheduled));
            }
            break;
        }
        default:
            EXPECT_EQ(task->GetScheduledTime(), due);
            break;
        }
        const Bytes after = Snapshot(context);
        context.GetActionQueue().Undo();
        EXPECT_TRUE(Snapshot(context) == before);
        context.GetActionQueue().Redo();
        EXPECT_TRUE(Snapshot(context) == after);
    }
}

// Redo brings back the very event Do created, under its identifier.
TEST(PostponeAction, RedoReusesTheCreatedEvent) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture fixture(context, "A1");
    const Wish task = fixture["A"];
    task->SetWishScheduleType(kScheduleByCalendar);
    const auto series =
        context.CreateAppointment(task->GetWishID(), Date(2024, 5, 16, 8, 0), true, 0);
    series->SetRepeatType(kRepeatWeekly);
    task->UpdateScheduledTime();
    context.Perform(String(),
                    std::make_unique<PostponeAction>(task, Date(2024, 5, 17, 9, 0), true));
    // Collects identifiers in a set, so two calls compare equal whatever order the events are
    // listed in.
    auto ids = [&] {
        std::vector<Context::Appointment> events;
        context.ExistingAppointmentsForWish(task->GetWishID(), events);
        std::set<AppointmentID> result;
        for (const auto& e : events) {
            result.insert(e->GetAppointmentID());
        }
        return result;
    };
    const auto afterDo = ids();
    ASSERT_EQ(afterDo.size(), 2u);
    context.GetActionQueue().Undo();
    // What remains is the original series; the event that Do created no longer counts as existing.
    EXPECT_EQ(ids().size(), 1u);
    context.GetActionQueue().Redo();
    // Comparing identifiers is stricter than counting: a redo that made a fresh event would still
    // give 2 but would fail here.
    EXPECT_EQ(ids(), afterDo);
}

// A task whose scheduled date the series already excludes: undoing the
// postpone must not lose that excluded date.
TEST(PostponeAction, UndoKeepsADateExcludedBefore) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture fixture(context, "A1");
    const Wish task = fixture["A"];
    task->SetWishScheduleType(kScheduleByCalendar);
    const auto series =
        context.CreateAppointment(task->GetWishID(), Date(2024, 5, 16, 8, 0), true, 0);
    series->SetRepeatType(kRepeatDaily);
    task->UpdateScheduledTime();
    // Stored as a document holds it, with the task's scheduled time not yet
    // moved on.
    series->StoreAdditionalException(task->GetScheduledTime().DateOnly());
    // Holds the scheduled date already. The action must neither add it a second time nor, on Undo,
    // remove an exception that was there before it ran.
    const std::vector<Time> excluded = series->GetExceptions();
    context.Perform(String(),
                    std::make_unique<PostponeAction>(task, Date(2024, 5, 20, 9, 0), true));
    EXPECT_EQ(series->GetExceptions(), excluded);
    context.GetActionQueue().Undo();
    EXPECT_EQ(series->GetExceptions(), excluded);
}

// Deleting the place the To Do list shows, with tasks on it.
TEST(DeletePlaceAction, ToDoListPlaceWithTasksUndoAndRedo) {
    FixedClock clock(kNow);
    DesktopContext context(false);
    OutlineFixture fixture(context, "A1 B2");
    const Place home = context.CreatePlace(String::UTF8("Home"), 0);
    const Place office = context.CreatePlace(String::UTF8("Office"), 0);
    // Both tasks and the To Do list point at Home, so the deletion has three references to move to
    // Office and Undo has three to give back.
    fixture["A"]->SetWishPlaceID(home->GetPlaceID());
    fixture["B"]->SetWishPlaceID(home->GetPlaceID());
    context.SetToDoListPlaceID(home->GetPlaceID());
    context.IncrementCurrentModificationStamp();
    context.Select(home);

    const Bytes before = Snapshot(context);
    context.Perform(String(),
                    std::make_unique<DeletePlaceAction>(context, home, office->GetPlaceID()));
    // Used after Do, Undo and Redo alike: the list and both tasks must always agree on one place.
    // Home is expected to be deleted and not destroyed, since Undo revives the same record.
    auto check = [&](const char* when, PlaceID expected, RecordExistence existence) {
        SCOPED_TRACE(when);
        EXPECT_EQ(home->GetRecordExistence(), existence);
        EXPECT_EQ(context.GetToDoListPlaceID(), expected);
        EXPECT_EQ(fixture["A"]->GetPlaceID(), expected);
        EXPECT_EQ(fixture["B"]->GetPlaceID(), expected);
    };
    check("do", office->GetPlaceID(), kRecordDeleted);
    const Bytes after = Snapshot(context);
    context.GetActionQueue().Undo();
    check("undo", home->GetPlaceID(), kRecordExists);
    EXPECT_TRUE(Snapshot(context) == before);
    context.GetActionQueue().Redo();
    check("redo", office->GetPlaceID(), kRecordDeleted);
    EXPECT_TRUE(Snapshot(context) == after);
}

// A deletion that falls off the undo history destroys the records no sync
// partner still has to hear about, and keeps the rest: a partner that knows
// the section keeps its head (and the head's event) to hear of the deletion,
// while the head's children go.
TEST(DeletionCommit, DestroysWhatNoPartnerProtects) {
    for (bool partnerSynced : {false, true}) {
        SCOPED_TRACE(partnerSynced ? "a partner knows the records" : "no partner knows them");
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture fixture(context, "A1 B2 C1");
        const Place place = context.CreatePlace(String::UTF8("Gone"), 0);
        const auto event = context.CreateAppointment(fixture["A"]->GetWishID(), kNow, true, 0);
        if (partnerSynced) {
            // Marks the partner as up to date with everything made so far, so it knows A, B, the
            // event and the place.
            context.LookupSyncInfo(77)->StoreLocalStamp(context.GetCurrentModificationStamp());
        }
        // Puts the deletions after the partner's stamp. If the partner stood at 5, they would be
        // stamped 6, which is news it still has to receive.
        context.IncrementCurrentModificationStamp();

        context.Perform(String(), std::make_unique<DeleteWishSectionAction>(context, fixture["A"]));
        context.Perform(String(), std::make_unique<DeletePlaceAction>(context, place, 0));
        // Ends any chance of Undo, and it is at this point that the deleted records are destroyed
        // or kept.
        context.GetActionQueue().CommitAllActions();
        // Lookups go by identifier, read through the handles the test still holds, so they work
        // even when the document has let go of the record.
        EXPECT_EQ(context.FindWish(fixture["A"]->GetWishID()) != nullptr, partnerSynced);
        // B goes in both rounds: the partner learns of the deletion from the head of the section,
        // so its children need not be kept.
        EXPECT_FALSE(context.FindWish(fixture["B"]->GetWishID()));
        EXPECT_EQ(context.FindAppointment(event->GetAppointmentID()) != nullptr, partnerSynced);
        EXPECT_EQ(context.FindPlace(place->GetPlaceID()) != nullptr, partnerSynced);
        EXPECT_TRUE(context.FindWish(fixture["C"]->GetWishID()));
        EXPECT_EQ(OutlineProblems(context), "");
    }
}

// What the hide-done outline hides: a task with no unticked task below it.
TEST(OutlineHelpers, HasUncheckedDescendents) {
    struct Row {
        const char* mName;
        // One-letter names separated by single spaces, or empty for none; the loop below depends
        // on that form.
        const char* mDone;
        const char* mDeleted;
        bool mExpected;
    };
    // The row with B and D ticked shows that ticking a parent does not tick its child C, and the
    // last row that the task's own tick is not counted.
    const Row rows[] = {
        {"an unticked child", "", "", true},
        {"every descendent ticked", "B C D", "", false},
        {"an unticked grandchild", "B D", "", true},
        {"the unticked one deleted", "B D", "C", false},
        {"only the parent ticked", "A", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture fixture(context, "A1 B2 C3 D2 E1");
        // Steps over a letter and its space, but by one after the last letter. In "B D" it goes
        // from 0 to 2 and then to 3, the terminator; a step of two there would run past the end of
        // the string.
        for (const char* name = row.mDone; *name != '\0'; name += name[1] ? 2 : 1) {
            fixture[std::string(1, *name)]->ToggleWishDone(context);
        }
        if (*row.mDeleted != '\0') {
            fixture[row.mDeleted]->DeleteSection(true);
        }
        EXPECT_EQ(fixture["A"]->HasUncheckedDescendents(), row.mExpected);
        // E is unticked but has no children, so the answer is false: a task is not its own
        // descendent.
        EXPECT_FALSE(fixture["E"]->HasUncheckedDescendents());
    }
}

TEST(OutlineHelpers, SpliceInUnderAParentBeforeASibling) {
    struct Row {
        const char* mName;
        const char* mParent; // empty for the top level
        const char* mBefore; // empty for the end
        const char* mAfter;
    };
    // X's level comes from the parent and not from the task it precedes: under B and before D, X
    // gets level 3 although D is at 2, and so becomes B's last child.
    const Row rows[] = {
        {"before the first child", "A", "B", "A1 X2 B2 C3 D2 E1"},
        {"before a later child", "A", "D", "A1 B2 C3 X2 D2 E1"},
        {"at the end of the parent", "A", "", "A1 B2 C3 D2 X2 E1"},
        {"before a task of another parent", "B", "D", "A1 B2 C3 X3 D2 E1"},
        {"at the top before a section", "", "E", "A1 B2 C3 D2 X1 E1"},
        {"at the end of the outline", "", "", "A1 B2 C3 D2 E1 X1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(kNow);
        DesktopContext context(false);
        OutlineFixture fixture(context, "A1 B2 C3 D2 E1 X1");
        const Wish x = fixture["X"];
        // X begins as the last row of the outline and has to be unlinked before it can be linked
        // in elsewhere.
        x->SpliceOut();
        // A null parent stands for the top level, and a null sibling for the end of that parent's
        // children.
        x->SpliceIn(*row.mParent ? fixture[row.mParent] : Wish(),
                    *row.mBefore ? fixture[row.mBefore] : Wish());
        EXPECT_EQ(DescribeOutline(context), row.mAfter);
        EXPECT_EQ(OutlineProblems(context), "");
    }
}

// Before a data set goes away, its undo history is committed (a deletion
// destroys what it may) and the selection is dropped without a word.
TEST(ContextDestruction, PrepareCommitsTheQueueAndDeselectsSilently) {
    // Counts both callbacks in one number, so a change of selection reported either way breaks the
    // expected silence.
    struct Heard : ContextMonitor {
        explicit Heard(Context& context)
            : ContextMonitor(context.GetSelectionChannel()) {}
        void SelectionChanged() override { ++mCalls; }
        void DeselectedWish(Wish) override { ++mCalls; }
        int mCalls = 0;
    };
    // The using declaration makes the base class's preparation step callable from the test.
    struct ClosingContext : DesktopContext {
        ClosingContext()
            : DesktopContext(false) {}
        using Context::PrepareContextForDestruction;
    };
    FixedClock clock(kNow);
    ClosingContext context;
    OutlineFixture fixture(context, "A1 B1");
    // Noted beforehand, because the last check looks the task up by identifier after its record
    // should be gone.
    const WishID deleted = fixture["A"]->GetWishID();
    context.Perform(String(), std::make_unique<DeleteWishSectionAction>(context, fixture["A"]));
    context.Select(fixture["B"]);
    // Starts listening after B is selected, so that selection is not counted; a count of 0
    // therefore speaks for the preparation alone.
    Heard heard(context);
    context.PrepareContextForDestruction();
    EXPECT_EQ(heard.mCalls, 0);
    EXPECT_FALSE(context.GetSelectedWish());
    String name;
    // False means there is nothing left to undo, which shows the history was emptied.
    EXPECT_FALSE(context.GetActionQueue().CurrentUndoActionName(name));
    // No sync partner is set up here, so the committed deletion has no reason to keep the record
    // and it can no longer be found.
    EXPECT_FALSE(context.FindWish(deleted));
}

} // namespace
