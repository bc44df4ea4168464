// The aggregator of an open document during a synchronisation from outside
// the user: the reminder channel is collected with the data set's channels,
// the timers stand still, and the outcome decides what the views hear.
#include "storage/ICalSyncAggregator.h"

#include "Engine/ReminderDatabase.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/DualChannel.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "planner/support/TestDocument.h"

#include <gtest/gtest.h>

#include <memory>

using MacFramework::String;
using TestSupport::TestDocument;
using Vantrell::Merrow::ICalSyncAggregator;

namespace {

// Counts single notices and summaries apart: ChangedWishName reports one rename at once, while
// ChangedWishes is the summary for the task channel. A collected change must not show up as a
// single notice.
struct Heard : public ReminderMonitor, public WishMonitor {
    void RemindersChanged() override { ++mReminders; }
    void ChangedWishes() override { ++mWishSummaries; }
    void ChangedWishName(Wish) override { ++mRenames; }
    int mReminders = 0;
    int mWishSummaries = 0;
    int mRenames = 0;
};

// A list cursor over nothing: only its channel matters here.
class EmptyCursor : public WishCursor {
public:
    using WishCursor::WishCursor;
    // The stubs can stay empty because the test broadcasts through the cursor itself and does not
    // move it or ask for its content.
    std::unique_ptr<WishCursor> Clone() const override { return nullptr; }
    void Next() override {}
    void Prev() override {}
    void Goto(WishID) override {}
    void GotoFirst() override {}
    bool Contains(Wish) const override { return false; }
};

struct CursorHeard : public WishCursorMonitor {
    void CursorChanged() override { ++mChanges; }
    int mChanges = 0;
};

// A document with an outline, an undoable edit in its history and
// monitors on its reminder and task channels.
struct Fixture {
    // The edit goes through Perform to enter the undo history, and the monitors are added
    // afterwards so that their counts start at 0. The action captures this, so a Fixture must stay
    // where it was built. Afterwards Work is called Office, while Home and Paint keep the names
    // the tests look up.
    Fixture() {
        const TestSupport::OutlineFixture outline(document.mContext, "Home1 Paint2 Work1");
        document.mContext.Perform(std::make_unique<TestSupport::TestAction>(
            [this] { document.mContext.FindWishByName("Work")->SetName(String::UTF8("Office")); }));
        document.mContext.GetReminderDB().AddMonitor(static_cast<ReminderMonitor*>(&heard));
        document.mContext.GetWishUIChannel().AddMonitor(static_cast<WishMonitor*>(&heard));
    }
    bool CanUndo() const {
        String name;
        return document.mContext.GetActionQueue().CurrentUndoActionName(name);
    }
    // Sends the notice without changing a reminder. The cast selects the reminder channel among
    // the database's bases; with an aggregator in place the notice is held back.
    void ChangeReminders() {
        static_cast<UIChannel<ReminderMonitor>&>(document.mContext.GetReminderDB())
            .Broadcast(&ReminderMonitor::RemindersChanged);
    }

    // Mutable because CanUndo is const but has to reach the action queue through the context.
    mutable TestDocument document;
    Heard heard;
};

} // namespace

TEST(ICalSyncAggregator, ChangedRemindersAloneSendOneSummaryAndEndTheUndoHistory) {
    Fixture f;
    ASSERT_TRUE(f.CanUndo());
    {
        // The braces end the aggregator's life before the final counts are checked, so these
        // include what its destructor does.
        ICalSyncAggregator aggregator(f.document);
        EXPECT_EQ(f.document.mSuspended, 1);
        EXPECT_EQ(f.document.mResumed, 0);
        f.ChangeReminders();
        f.ChangeReminders();
        EXPECT_EQ(f.heard.mReminders, 0);
        EXPECT_TRUE(aggregator.AnyChanges());
        aggregator.SyncSucceeded();
    }
    // Two notices were held back and one summary arrives. No task changed, so the task channel
    // stays silent.
    EXPECT_EQ(f.heard.mReminders, 1);
    EXPECT_EQ(f.heard.mWishSummaries, 0);
    EXPECT_FALSE(f.CanUndo());
    EXPECT_EQ(f.document.mResumed, 1);
    f.ChangeReminders();
    // One summary and one direct notice make 2, which shows that the channel delivers at once
    // again.
    EXPECT_EQ(f.heard.mReminders, 2);
}

// Failing, or being destroyed with no outcome, sends nothing, keeps the
// undo history and gives the channels and the timers back.
TEST(ICalSyncAggregator, FailureAndDestructionRestoreWithoutSummary) {
    for (const bool destroyOnly : {false, true}) {
        SCOPED_TRACE(destroyOnly ? "destroyed" : "failed");
        Fixture f;
        {
            ICalSyncAggregator aggregator(f.document);
            f.ChangeReminders();
            // Gives the task channel a pending change too, so that both kinds have something to
            // discard. The rename bypasses Perform and adds no undo step of its own.
            f.document.mContext.FindWishByName("Paint")->SetName(String::UTF8("Paint it"));
            if (!destroyOnly) {
                aggregator.SyncFailed();
            }
        }
        EXPECT_EQ(f.heard.mReminders, 0);
        EXPECT_EQ(f.heard.mWishSummaries, 0);
        EXPECT_EQ(f.heard.mRenames, 0);
        EXPECT_TRUE(f.CanUndo());
        EXPECT_EQ(f.document.mSuspended, 1);
        // Must be 1 in both passes: after SyncFailed the destructor still runs, and it must not
        // resume the timers a second time.
        EXPECT_EQ(f.document.mResumed, 1);
        EXPECT_EQ(f.document.mContext.GetReminderDB().GetAggregator(), nullptr);
        f.ChangeReminders();
        f.document.mContext.FindWishByName("Home")->SetName(String::UTF8("House"));
        EXPECT_EQ(f.heard.mReminders, 1);
        EXPECT_EQ(f.heard.mRenames, 1);
    }
}

TEST(ICalSyncAggregator, TheRegisteredListCursorsAreCollectedToo) {
    Fixture f;
    EmptyCursor cursor(f.document.mContext.GetWishDataChannel());
    CursorHeard cursorHeard;
    cursor.AddMonitor(&cursorHeard);
    // The registration is kept in a named variable so that it lasts through the test, and it is
    // made before the aggregator, which has to find the cursor among the registered ones.
    const Context::ListCursorRegistration registration =
        f.document.mContext.RegisterListCursor(cursor);
    ICalSyncAggregator aggregator(f.document);
    cursor.Broadcast(&WishCursorMonitor::CursorChanged);
    cursor.Broadcast(&WishCursorMonitor::CursorChanged);
    EXPECT_EQ(cursorHeard.mChanges, 0);
    aggregator.SyncSucceeded();
    // Checked while the aggregator still exists, so it is SyncSucceeded that sends the single
    // summary and releases the cursor, not the destructor.
    EXPECT_EQ(cursorHeard.mChanges, 1);
    EXPECT_EQ(cursor.GetAggregator(), nullptr);
}
