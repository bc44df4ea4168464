// The appointment schedule edits for each answer to "which occurrences":
// the whole series, one occurrence cut out, or the series split, with undo
// giving the document back and redo the same records; and which edits a
// pending edit absorbs.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using MacFramework::String;
using Bytes = std::vector<unsigned char>;

// The clock stands three days before the series begins, so both the first occurrence and the
// edited one lie ahead of it.
const Time kNow = Date(2024, 5, 10, 12, 0);
const Time kSeriesStart = Date(2024, 5, 13, 9, 0); // a Monday
// With the cut at the second occurrence, exactly one occurrence stays in front of it. A split
// series must therefore end at kSeriesStart, which the tests compare against directly.
const Time kOccurrence = Date(2024, 5, 20, 9, 0);  // the series' second occurrence

// Each test starts from one weekly, 60 minute series belonging to the task "A". Edits go through
// mContext.Perform, and the tests then judge them by the series' fields, by the written document
// and by the action queue's serial number.
class AppointmentActions : public testing::Test {
protected:
    void SetUp() override {
        mTask->SetWishScheduleType(kScheduleByCalendar);
        mSeries = mContext.CreateAppointment(mTask->GetWishID(), kSeriesStart, true, 0);
        mSeries->SetDuration(Minutes(60));
        mSeries->SetRepeatType(kRepeatWeekly);
        // Steps the stamp once the series is complete, so that building it and the edits under
        // test do not share one stamp.
        mContext.IncrementCurrentModificationStamp();
        mContext.Select(mSeries, kOccurrence, false);
    }

    // Writes the document to bytes, so comparing two snapshots covers whatever Write puts out,
    // stamps included, and not just the fields a test thinks of asking for.
    Bytes Snapshot() {
        VectorOutputStream stream;
        mContext.Write(stream);
        return stream.GetData();
    }

    // A set makes the comparison independent of the order in which the events are listed. Equal
    // sets before undo and after redo show that a cut event came back under its own id and not as
    // a newly numbered one.
    std::set<AppointmentID> ExistingIDs() {
        std::vector<Context::Appointment> events;
        mContext.ExistingAppointmentsForWish(mTask->GetWishID(), events);
        std::set<AppointmentID> ids;
        for (const auto& e : events) {
            ids.insert(e->GetAppointmentID());
        }
        return ids;
    }

    // Compared before and after an edit, this tells whether the edit made an entry of its own or
    // was absorbed by the pending one.
    uint32_t Serial() { return mContext.GetActionQueue().GetCurrentSerialNumber(); }

    // Members are built in this order and depend on it: the clock is fixed before the document
    // exists, the outline fills the document, and mTask is looked up in the outline.
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mOutline{mContext, "A1"};
    Wish mTask = mOutline["A"];
    Context::Appointment mSeries;
};

// kDelete has no case label of its own: both switches over this type handle it under default, so a
// new enumerator without a case would be treated as a deletion.
enum Edit { kStart, kDuration, kRepeatType, kDelete };

// Builds the action for one edit. The occurrence passed in is the same for each flag, so the flag
// alone decides whether the series is changed whole, cut or split. The new values differ from
// those of SetUp (30 minutes against 60, daily against weekly, 90 minutes later), so an edit that
// did nothing would be noticed.
std::unique_ptr<ModifyAppointmentAction> MakeEdit(Context& context, Edit edit,
                                                  const Context::Appointment& series,
                                                  AppointmentModificationFlag flag) {
    switch (edit) {
    case kStart:
        return std::make_unique<SetAppointmentStartTimeAction>(
            context, series, kOccurrence, kOccurrence + Minutes(90), true, flag);
    case kDuration:
        return std::make_unique<SetAppointmentDurationAction>(context, series, kOccurrence,
                                                              Minutes(30), flag);
    case kRepeatType:
        return std::make_unique<SetAppointmentRepeatTypeAction>(context, series, kOccurrence,
                                                                kRepeatDaily, flag);
    default:
        return std::make_unique<DeleteAppointmentAction>(context, series, kOccurrence, flag);
    }
}

// Runs 4 edits with 4 flags, 16 combinations, on one document. Each round ends with an undo, so
// the next one begins from the state held in `start`.
TEST_F(AppointmentActions, EachEditForEachFlag) {
    const Bytes start = Snapshot();
    for (Edit edit : {kStart, kDuration, kRepeatType, kDelete}) {
        for (auto flag : {kModifyNotAsked, kModifyAllOccurrences, kModifyThisOccurrence,
                          kModifyThisAndLaterOccurrences}) {
            SCOPED_TRACE("edit " + std::to_string(edit) + ", flag " + std::to_string(flag));
            // kModifyNotAsked counts as the whole series here: no event is cut for it.
            const bool cut =
                flag == kModifyThisOccurrence || flag == kModifyThisAndLaterOccurrences;
            // Perform takes ownership of the action, so a plain pointer is kept to ask for the
            // target afterwards. It is used once, straight after Perform; from then on the test
            // holds the target itself.
            auto owned = MakeEdit(mContext, edit, mSeries, flag);
            ModifyAppointmentAction* action = owned.get();
            mContext.Perform(String(), std::move(owned));
            const Context::Appointment target = action->GetTarget();

            // The edit lands on the series or on the event cut from it.
            EXPECT_EQ(target.Get() == mSeries.Get(), !cut);
            // Only cutting out a single occurrence leaves an exception. A split shortens the
            // series instead, so its last time becomes 13 May, the occurrence before the cut on 20
            // May; otherwise the last time stays unset.
            EXPECT_EQ(mSeries->IsException(kOccurrence), flag == kModifyThisOccurrence);
            EXPECT_EQ(mSeries->GetRepeatLastTime(),
                      flag == kModifyThisAndLaterOccurrences ? kSeriesStart : Time());
            if (cut) {
                EXPECT_EQ(target->GetStartTime() == kOccurrence, edit != kStart);
                // A single occurrence cut from the series does not repeat, unless the edit is the
                // one that gives it a repeat type. The later part of a split goes on repeating.
                EXPECT_EQ(target->GetRepeatType() == kRepeatNone,
                          flag == kModifyThisOccurrence && edit != kRepeatType);
            }
            switch (edit) {
            case kStart:
                // The occurrence moves on by 90 minutes; a whole series moves
                // with it from its first occurrence.
                EXPECT_EQ(target->GetStartTime(), (cut ? kOccurrence : kSeriesStart) + Minutes(90));
                // For a whole series this checks the second occurrence: the start moves to 13 May
                // 10:30, and a week later 20 May 10:30 must be an occurrence too.
                EXPECT_TRUE(target->OccursAt(kOccurrence + Minutes(90)));
                break;
            case kDuration:
                EXPECT_EQ(target->GetDuration(), Minutes(30));
                // A cut must leave the series at its old 60 minutes; without one, target and
                // series are the same event and both read 30.
                EXPECT_EQ(mSeries->GetDuration(), Minutes(cut ? 60 : 30));
                break;
            case kRepeatType:
                EXPECT_EQ(target->GetRepeatType(), kRepeatDaily);
                break;
            default:
                // Deleting marks the record and does not free it, so its state can still be asked
                // for here. When an event was cut first, only that event is deleted and the series
                // lives on.
                EXPECT_EQ(target->GetExistence(), kRecordDeleted);
                EXPECT_EQ(mSeries->GetExistence(), cut ? kRecordExists : kRecordDeleted);
                break;
            }
            // A cut leaves the series and the new event, 2 in all, and a deletion takes one away:
            // deleting a cut event gives 2 - 1 = 1, deleting the whole series 1 - 1 = 0.
            EXPECT_EQ(ExistingIDs().size(), (cut ? 2u : 1u) - (edit == kDelete ? 1u : 0u));

            // Taken before the undo, as the redo below has to reproduce exactly this state.
            const Bytes after = Snapshot();
            const auto ids = ExistingIDs();
            mContext.GetActionQueue().Undo();
            EXPECT_TRUE(Snapshot() == start);
            mContext.GetActionQueue().Redo();
            EXPECT_TRUE(Snapshot() == after);
            EXPECT_EQ(ExistingIDs(), ids);
            // Takes the redone edit back, so that the next combination finds the series uncut and
            // unchanged.
            mContext.GetActionQueue().Undo();
        }
    }
}

// A pending edit absorbs the next one of its kind only when both apply to
// the whole of the same event: one undo then takes back both.
TEST_F(AppointmentActions, MergingTwoEditsIntoOneEntry) {
    // One run of two edits: the first is a duration edit with mFirstFlag, the second is mSecond
    // with mSecondFlag, and mMerged says whether the two should share an entry.
    struct Row {
        const char* mName;
        AppointmentModificationFlag mFirstFlag;
        Edit mSecond;
        AppointmentModificationFlag mSecondFlag;
        bool mMerged;
    };
    const Row rows[] = {
        {"two durations", kModifyNotAsked, kDuration, kModifyNotAsked, true},
        {"two durations of the series", kModifyAllOccurrences, kDuration, kModifyAllOccurrences,
         true},
        {"then one occurrence", kModifyAllOccurrences, kDuration, kModifyThisOccurrence, false},
        {"then the later occurrences", kModifyNotAsked, kDuration, kModifyThisAndLaterOccurrences,
         false},
        {"a start after a duration", kModifyNotAsked, kStart, kModifyNotAsked, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        const Bytes before = Snapshot();
        // 45 minutes lies apart from the 60 of the start and the 30 that MakeEdit sets, so the
        // duration read later shows which of the edits are in force.
        mContext.Perform(
            String(), std::make_unique<SetAppointmentDurationAction>(mContext, mSeries, kOccurrence,
                                                                     Minutes(45), row.mFirstFlag));
        const uint32_t serial = Serial();
        mContext.Perform(String(), MakeEdit(mContext, row.mSecond, mSeries, row.mSecondFlag));
        // An absorbed edit makes no entry and takes no serial number.
        EXPECT_EQ(Serial() == serial, row.mMerged);
        if (row.mMerged) {
            EXPECT_EQ(mSeries->GetDuration(), Minutes(30));
        }
        // A merged pair goes from 30 straight back to 60 here. Otherwise this undo takes back the
        // second edit alone, the series reads 45, and a second undo is needed to reach `before`.
        mContext.GetActionQueue().Undo();
        if (!row.mMerged) {
            EXPECT_EQ(mSeries->GetDuration(), Minutes(45));
            mContext.GetActionQueue().Undo();
        }
        EXPECT_TRUE(Snapshot() == before);
        // The next row starts a new run of edits.
        mContext.GetActionQueue().FinishPendingAction(nullptr);
    }
}

// Two durations that end where they began still leave one entry whose undo
// puts back the stamp, and whose redo gives the stamp after the run.
TEST_F(AppointmentActions, MergedRunBackToTheStartUndoesExactly) {
    const Bytes before = Snapshot();
    mContext.Perform(String(), std::make_unique<SetAppointmentDurationAction>(
                                   mContext, mSeries, kOccurrence, Minutes(45), kModifyNotAsked));
    mContext.Perform(String(), std::make_unique<SetAppointmentDurationAction>(
                                   mContext, mSeries, kOccurrence, Minutes(60), kModifyNotAsked));
    const Bytes after = Snapshot();
    // One undo and one redo are enough for both edits, because they merge as in the "two
    // durations" row above.
    mContext.GetActionQueue().Undo();
    EXPECT_TRUE(Snapshot() == before);
    mContext.GetActionQueue().Redo();
    EXPECT_TRUE(Snapshot() == after);
}

} // namespace
