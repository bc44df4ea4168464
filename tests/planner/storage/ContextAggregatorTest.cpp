// The aggregator that collects a data set's notifications while a
// synchronisation runs and sends one summary when it succeeds.
#include "Engine/ContextAggregator.h"

#include "Engine/FixedClock.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/DualChannel.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using MacFramework::String;
using Vantrell::Merrow::ContextAggregator;

namespace {

constexpr Time kNow{221000000};

struct Counts : public WishMonitor, public PlaceMonitor, public ActionQueueMonitor {
    void ChangedWishes() override { ++mChangedWishes; }
    void ChangedWishName(Wish) override { ++mOther; }
    void ChangedPlaces() override { ++mChangedPlaces; }
    void ActionQueueSerialNumberChanged() override { ++mSerialChanges; }
    int mChangedWishes = 0;
    int mChangedPlaces = 0;
    int mSerialChanges = 0;
    int mOther = 0;
};

struct CursorCounts : public WishCursorMonitor {
    void CursorChanged() override { ++mChanges; }
    int mChanges = 0;
};

// A list cursor over nothing: only its channel matters here.
class EmptyCursor : public WishCursor {
public:
    using WishCursor::WishCursor;
    std::unique_ptr<WishCursor> Clone() const override { return nullptr; }
    void Next() override {}
    void Prev() override {}
    void Goto(WishID) override {}
    void GotoFirst() override {}
    bool Contains(Wish) const override { return false; }
};

class CancelAt : public ProgressMonitor {
public:
    explicit CancelAt(int step)
        : mStep(step) {}
    void Step() override {
        if (--mStep == 0) {
            throw UserCanceled();
        }
    }

private:
    int mStep;
};

struct Fixture {
    Fixture() {
        const TestSupport::OutlineFixture outline(local, "Home1 Paint2 Work1");
        remote.CopyFrom(local);
        local.GetWishUIChannel().AddMonitor(static_cast<WishMonitor*>(&counts));
        local.GetPlaceUIChannel().AddMonitor(static_cast<PlaceMonitor*>(&counts));
        local.GetActionQueue().AddMonitor(static_cast<ActionQueueMonitor*>(&counts));
    }

    FixedClock clock{kNow};
    DesktopContext local{false};
    DesktopContext remote{false};
    Counts counts;
};

} // namespace

TEST(ContextAggregator, ARenameAloneSendsOneSummaryAndOneSerialChange) {
    Fixture f;
    f.remote.FindWishByName("Paint")->SetName(String::UTF8("Paint the house"));
    ContextAggregator aggregator(f.local, {});
    f.local.SyncWith(f.remote);
    EXPECT_EQ(f.counts.mOther, 0);
    EXPECT_EQ(f.counts.mChangedWishes, 0);
    aggregator.SyncSucceeded();
    EXPECT_EQ(f.counts.mChangedWishes, 1);
    EXPECT_EQ(f.counts.mChangedPlaces, 0);
    EXPECT_EQ(f.counts.mSerialChanges, 1);
    EXPECT_EQ(f.local.GetWishUIChannel().GetAggregator(), nullptr);
}

TEST(ContextAggregator, NothingChangedSendsNothing) {
    Fixture f;
    const std::uint32_t serial = f.local.GetActionQueue().GetCurrentSerialNumber();
    ContextAggregator aggregator(f.local, {});
    f.local.SyncWith(f.remote);
    aggregator.SyncSucceeded();
    EXPECT_EQ(f.counts.mChangedWishes, 0);
    EXPECT_EQ(f.counts.mSerialChanges, 0);
    EXPECT_EQ(f.local.GetActionQueue().GetCurrentSerialNumber(), serial);
}

// A failed sync withdraws in silence; an aggregator destroyed while pushed
// withdraws too, so no channel points at freed memory.
TEST(ContextAggregator, FailureAndDestructionWithdrawWithoutSummary) {
    for (bool destroyOnly : {false, true}) {
        Fixture f;
        EmptyCursor cursor(f.local.GetWishDataChannel());
        CursorCounts cursorCounts;
        cursor.AddMonitor(&cursorCounts);
        f.remote.FindWishByName("Paint")->SetName(String::UTF8("Paint the house"));
        {
            ContextAggregator aggregator(f.local, {&cursor, nullptr});
            CancelAt cancel(5);
            EXPECT_THROW(f.local.SyncWith(f.remote, cancel), ProgressMonitor::UserCanceled);
            if (!destroyOnly) {
                aggregator.SyncFailed();
            }
        }
        EXPECT_EQ(f.local.GetWishUIChannel().GetAggregator(), nullptr);
        EXPECT_EQ(f.local.GetActionQueue().GetAggregator(), nullptr);
        EXPECT_EQ(cursor.GetAggregator(), nullptr);
        EXPECT_EQ(f.counts.mChangedWishes, 0);
        EXPECT_EQ(f.counts.mSerialChanges, 0);
        EXPECT_EQ(cursorCounts.mChanges, 0);
        // Later changes reach the views again.
        f.local.FindWishByName("Work")->SetName(String::UTF8("Office work"));
        EXPECT_EQ(f.counts.mOther, 1);
    }
}

TEST(ContextAggregator, CursorChangesAreSummarisedOnce) {
    Fixture f;
    EmptyCursor cursor(f.local.GetWishDataChannel());
    CursorCounts cursorCounts;
    cursor.AddMonitor(&cursorCounts);
    ContextAggregator aggregator(f.local, {nullptr, &cursor});
    cursor.Broadcast(&WishCursorMonitor::CursorChanged);
    cursor.Broadcast(&WishCursorMonitor::CursorChanged);
    EXPECT_EQ(cursorCounts.mChanges, 0);
    EXPECT_TRUE(aggregator.AnyChanges());
    aggregator.SyncSucceeded();
    EXPECT_EQ(cursorCounts.mChanges, 1);
    EXPECT_EQ(cursor.GetAggregator(), nullptr);
}

// A batch of a list's own inside an outer one (the To Do list updated
// while an import runs the event loop) leaves the outer one collecting:
// the list hears nothing until the outer batch ends, and then once.
TEST(ContextAggregator, AnInnerBatchLeavesTheOuterOneCollecting) {
    Fixture f;
    EmptyCursor cursor(f.local.GetWishDataChannel());
    CursorCounts cursorCounts;
    cursor.AddMonitor(&cursorCounts);
    ContextAggregator outer(f.local, {&cursor});
    {
        ContextAggregator::WishCursorAggregator inner(&cursor);
        cursor.Broadcast(&WishCursorMonitor::CursorChanged);
        inner.Pop();
        inner.Flush();
    }
    cursor.Broadcast(&WishCursorMonitor::CursorChanged);
    EXPECT_EQ(cursorCounts.mChanges, 0);
    outer.SyncSucceeded();
    EXPECT_EQ(cursorCounts.mChanges, 1);
    EXPECT_EQ(cursor.GetAggregator(), nullptr);
}

// The data set lists the cursors whose registration lives, in the order
// they registered; a moved handle carries its registration along.
TEST(ContextAggregator, ListCursorsAreListedWhileTheirRegistrationLives) {
    DesktopContext context(false);
    EmptyCursor first(context.GetWishDataChannel());
    EmptyCursor second(context.GetWishDataChannel());
    using Cursors = std::vector<WishCursor*>;
    {
        Context::ListCursorRegistration a = context.RegisterListCursor(first);
        Context::ListCursorRegistration b = context.RegisterListCursor(second);
        EXPECT_EQ(context.GetListCursors(), (Cursors{&first, &second}));

        Context::ListCursorRegistration moved = std::move(a);
        EXPECT_EQ(context.GetListCursors(), (Cursors{&first, &second}));
        // Taking the second's registration ends the first's.
        moved = std::move(b);
        EXPECT_EQ(context.GetListCursors(), (Cursors{&second}));
        moved.Reset();
        EXPECT_TRUE(context.GetListCursors().empty());
        // The moved-from handles end nothing as they go.
    }
    EXPECT_TRUE(context.GetListCursors().empty());
}
