// The To Do list's priority update in a shown main window: the tasks it
// marks one at a time reach the other lists as one change each, and the
// lists show the same rows as before.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishCursor.h"
#include "Engine/WishCursorMonitor.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "MerrowWindowFixture.h"
#include "planner/support/OutlineFixture.h"

#include <gtest/gtest.h>

#include <string>

using Vantrell::Merrow::Interface::WishList;

namespace {

class CursorNoticeCounter : public WishCursorMonitor {
public:
    explicit CursorNoticeCounter(WishCursor& cursor)
        : WishCursorMonitor(cursor) {}
    void CursorChanged() override { ++mNotices; }
    int mNotices = 0;
};

// The routine task's name in the outline description: letters only.
std::string Routine(int i) {
    return std::string("R") + char('a' + i / 26) + char('a' + i % 26);
}

class ToDoListUpdateNoticesTest : public MerrowWindowFixture {};

TEST_F(ToDoListUpdateNoticesTest, OpeningResetsDueRoutineTasksWithOneNoticePerList) {
    const Time now = Date(2026, 12, 14, 9, 30);
    FixedClock clock(now);
    Carbon::EnsureGuiApplication();
    auto* document = new MerrowDocument(false);
    // Many done routine tasks that are due again, and one done task that
    // stays done.
    constexpr int kRoutine = 60;
    std::string description = "S1 K2";
    for (int i = 0; i < kRoutine; ++i) {
        description += " " + Routine(i) + "2";
    }
    TestSupport::OutlineFixture outline(document->GetDataSet(), description);
    outline["K"]->StoreIsDone(true);
    for (int i = 0; i < kRoutine; ++i) {
        const Wish wish = outline[Routine(i)];
        wish->StoreScheduleType(kScheduleRoutinely);
        wish->StoreScheduledTime(now + Minutes(60));
        wish->StoreLeadTime(Minutes(480));
        wish->StoreIsDone(true);
    }
    Open(document);
    WishList& accomplishments = mWindow->GetBalancePanel().GetWishList();
    WishCursor* cursor = accomplishments.GetCursor();
    CursorNoticeCounter counter(*cursor);

    Show(0);

    // The counter heard the list's own cursor throughout.
    ASSERT_EQ(accomplishments.GetCursor(), cursor);
    EXPECT_FALSE(outline[Routine(0)]->IsDone());
    EXPECT_FALSE(outline[Routine(kRoutine - 1)]->IsDone());
    // One notice per update at most (the window may update twice), never
    // one per task.
    EXPECT_GE(counter.mNotices, 1);
    EXPECT_LE(counter.mNotices, 2);
    // The list was repositioned after the batch: the task still done has a
    // row, the ones marked undone have none.
    EXPECT_TRUE(cursor->Contains(outline["K"]));
    EXPECT_FALSE(cursor->Contains(outline[Routine(0)]));
    EXPECT_FALSE(CGRectIsEmpty(accomplishments.GetWishBounds(outline["K"].GetWishID())));
    EXPECT_TRUE(CGRectIsEmpty(accomplishments.GetWishBounds(outline[Routine(0)].GetWishID())));
}

} // namespace
