// The wish cursors: the To Do list's cursor with its place filter, the
// outline's cursor and the accomplishments cursor, and how each keeps its
// position while the outline changes under it.
#include "Engine/AccomplishmentsCursor.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "Engine/VisibleWishCursor.h"
#include "Engine/WishCursorMonitor.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "Engine/WishVisibility.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using MacFramework::String;
using TestSupport::OutlineFixture;

namespace {

const Time kNow = Date(2026, 3, 2, 10, 0);

class CountingCursorMonitor : public WishCursorMonitor {
public:
    using WishCursorMonitor::WishCursorMonitor;
    // Counts notifications; the inherited constructor attaches the monitor to the cursor it is
    // given.
    void CursorChanged() override { ++mChanges; }
    int mChanges = 0;
};

// An invalid cursor has no task to name and gives "-", so a failed comparison shows it without
// reading a task that is not there.
std::string Name(const WishCursor& cursor) {
    return cursor.IsCursorValid() ? cursor.GetWish()->GetName().to_utf8() : "-";
}

// Every row from the first, by Next.
std::string Rows(const WishCursor& cursor) {
    // Walks on a clone, so looking at the rows does not move the cursor under test. The clone
    // belongs to the caller, hence the unique_ptr.
    std::unique_ptr<WishCursor> walk(cursor.Clone());
    walk->GotoFirst();
    std::string text;
    for (; walk->IsCursorValid(); walk->Next()) {
        text += Name(*walk);
    }
    return text;
}

class PriorityCursorTest : public ::testing::Test {
protected:
    PriorityCursorTest() {
        mOffice = mContext.CreatePlace(String::UTF8("Office"), 0);
        Hours closed;
        closed.SetAlwaysClosed();
        mShop = mContext.CreatePlace(String::UTF8("Shop"), 0);
        mShop->SetHours(closed);
        // The tasks have equal priority, so the list shows them in the order added here, which is
        // also the order of the outline.
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
            mList.AddPriorityPair(1.0, mOutline[name].GetWishID());
        }
        // Prepares three exceptions before a cursor exists: C is deleted, E belongs to the closed
        // shop and F to the office, which keeps its default hours.
        mOutline["C"]->StoreRecordExistence(kRecordDeleted);
        mOutline["E"]->StorePlaceID(mShop.GetPlaceID());
        mOutline["F"]->StorePlaceID(mOffice.GetPlaceID());
    }

    // The order of the members matters: the clock is in place before the context is created, and
    // the outline and the list are built on that context and destroyed before it.
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    // Each entry is a name and its level, so B is a child of A and G a child of F.
    OutlineFixture mOutline{mContext, "A1 B2 C1 D1 E1 F1 G2"};
    Place mOffice;
    Place mShop;
    PriorityList mList{mContext};
};

TEST_F(PriorityCursorTest, WalksTheTasksThatExistAndPassThePlaceFilter) {
    WishPriorityCursor cursor(mContext, mList, kPlaceAnyOpen, false);
    EXPECT_EQ(Name(cursor), "A");
    EXPECT_EQ(cursor.GetIndex(), 0);
    // C is missing because it is deleted and E because its place is closed; F passes because the
    // office is open.
    EXPECT_EQ(Rows(cursor), "ABDFG");
    EXPECT_EQ(cursor.Count(), 5);
    EXPECT_TRUE(cursor.Contains(mOutline["F"]));
    EXPECT_FALSE(cursor.Contains(mOutline["E"]));
    EXPECT_FALSE(cursor.Contains(mOutline["C"]));

    cursor.GotoLast();
    EXPECT_EQ(Name(cursor), "G");
    EXPECT_EQ(cursor.GetIndex(), 4);
    // Stepping past the last row makes the cursor invalid instead of leaving it there or going
    // round to the first.
    cursor.Next();
    EXPECT_FALSE(cursor.IsCursorValid());

    cursor.Goto(mOutline["B"].GetWishID());
    EXPECT_EQ(cursor.GetIndex(), 1);
    cursor.Goto(mOutline["E"].GetWishID()); // not passing: stays
    EXPECT_EQ(Name(cursor), "B");
    cursor.Prev();
    EXPECT_EQ(Name(cursor), "A");
    cursor.Prev();
    EXPECT_FALSE(cursor.IsCursorValid());

    // This filter passes only tasks without a place, so F goes as well as E. With the last
    // argument true, the cursor below also shows tasks of closed places, but still not the deleted
    // C.
    WishPriorityCursor anywhere(mContext, mList, kPlaceAnywhere, false);
    EXPECT_EQ(Rows(anywhere), "ABDG");
    WishPriorityCursor closedToo(mContext, mList, kPlaceAnyOpen, true);
    EXPECT_EQ(Rows(closedToo), "ABDEFG");
}

TEST_F(PriorityCursorTest, GotoIndexStepsFromTheNearerEnd) {
    PriorityList list(mContext);
    // Twelve tasks named by their index, so a name shows directly which row the cursor reached.
    for (int i = 0; i < 12; ++i) {
        Wish wish = mContext.CreateWish(String::UTF8(std::to_string(i).c_str()), Wish(), 0);
        list.AddPriorityPair(1.0, wish.GetWishID());
    }
    WishPriorityCursor cursor(mContext, list, kPlaceAnywhere, false);
    cursor.GotoIndex(10);
    EXPECT_EQ(Name(cursor), "10");
    // The moves start from row 10: 7 is nearest to the current row, while 3 is nearer to the start
    // of the list. The result has to be the same whichever way the cursor goes.
    cursor.GotoIndex(7);
    EXPECT_EQ(Name(cursor), "7");
    cursor.GotoIndex(10);
    cursor.GotoIndex(3);
    EXPECT_EQ(Name(cursor), "3");
    EXPECT_EQ(cursor.GetIndex(), 3);
    // An index beyond the last row, 11, makes the cursor invalid; it is not held at the last row.
    cursor.GotoIndex(20);
    EXPECT_FALSE(cursor.IsCursorValid());

    PriorityList empty(mContext);
    WishPriorityCursor none(mContext, empty, kPlaceAnywhere, false);
    none.GotoLast();
    EXPECT_FALSE(none.IsCursorValid());
}

TEST_F(PriorityCursorTest, ACurrentTaskMovedToARejectedPlaceGivesWayToItsNeighbour) {
    WishPriorityCursor cursor(mContext, mList, kPlaceAnyOpen, false);
    CountingCursorMonitor monitor(cursor);
    cursor.Goto(mOutline["B"].GetWishID());
    // B fails the filter while it is the current row, so the cursor falls back to the previous row
    // that passes, A, with a single notification.
    mOutline["B"]->SetWishPlaceID(mShop.GetPlaceID());
    EXPECT_EQ(Name(cursor), "A");
    EXPECT_EQ(monitor.mChanges, 1);

    // The first row moves on to the next one instead.
    mOutline["A"]->SetWishPlaceID(mShop.GetPlaceID());
    EXPECT_EQ(Name(cursor), "D");
    EXPECT_EQ(monitor.mChanges, 2);

    // Another task entering or leaving the list tells the monitors; one
    // that stays out, or a deleted one, does not.
    mOutline["B"]->SetWishPlaceID(mOffice.GetPlaceID());
    EXPECT_EQ(monitor.mChanges, 3);
    // A is already out of the list at the closed shop, and an unknown place does not let it in, so
    // the rows stay the same.
    mOutline["A"]->SetWishPlaceID(PlaceID(12345)); // no such place
    mOutline["C"]->SetWishPlaceID(mOffice.GetPlaceID());
    EXPECT_EQ(monitor.mChanges, 3);
    mOutline["G"]->SetWishPlaceID(mShop.GetPlaceID());
    EXPECT_EQ(monitor.mChanges, 4);
    // D is the current row. The nearest earlier row that passes is B, which came back with the
    // office above.
    mOutline["D"]->SetWishPlaceID(mShop.GetPlaceID());
    EXPECT_EQ(monitor.mChanges, 5);
    EXPECT_EQ(Name(cursor), "B");
}

TEST_F(PriorityCursorTest, DeletingTheSectionOfTheCurrentRowMovesOffIt) {
    WishPriorityCursor cursor(mContext, mList, kPlaceAnywhere, false);
    cursor.Goto(mOutline["A"].GetWishID());
    // Deleting the section takes A and its child B. C is deleted already, so D is the next row.
    mOutline["A"]->DeleteSection(false);
    EXPECT_EQ(Name(cursor), "D");
    EXPECT_EQ(Rows(cursor), "DG");

    // No row after it: back to the last row outside the section.
    cursor.Goto(mOutline["G"].GetWishID());
    // G is deleted as the child of F. F itself was not among the rows, as it has a place, so D is
    // the last one left.
    mOutline["F"]->DeleteSection(false);
    EXPECT_EQ(Name(cursor), "D");
}

TEST_F(PriorityCursorTest, AChangedFilterRestartsTheCursor) {
    // Filtering by one place shows its tasks together with those that have no place.
    WishPriorityCursor cursor(mContext, mList, mOffice.GetPlaceID(), false);
    CountingCursorMonitor monitor(cursor);
    EXPECT_EQ(Rows(cursor), "ABDFG");
    cursor.Goto(mOutline["F"].GetWishID());
    Hours closed;
    closed.SetAlwaysClosed();
    mOffice->SetHours(closed);
    // The filter is told of the new hours explicitly. F drops out, and the cursor restarts at the
    // first row A, not at the neighbour D.
    cursor.GetFilter().ChangedPlaceHours(mOffice.Get());
    EXPECT_EQ(Name(cursor), "A");
    EXPECT_GE(monitor.mChanges, 1);
    EXPECT_EQ(Rows(cursor), "ABDG");
}

// The outline's cursor.

class VisibleCursorTest : public ::testing::Test {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, "A1 B2 C3 D4 E2 F1 G2 H1 I2"};
    WishVisibility mVisibility{mContext};
};

TEST_F(VisibleCursorTest, DisplayLevelsAndTheMaximumLevel) {
    mOutline["F"]->StoreRecordExistence(kRecordArchived);
    mOutline["I"]->StoreRecordExistence(kRecordDeleted);
    mOutline["E"]->StoreIsDone(true);
    VisibleWishCursor cursor(mContext, 10, mVisibility, VisibleWishCursor::kShowArchived);
    EXPECT_EQ(Rows(cursor), "ABCDEFGH");
    cursor.SetDisplayLevel(VisibleWishCursor::kHideArchived);
    EXPECT_EQ(Rows(cursor), "ABCDEH");
    cursor.SetDisplayLevel(VisibleWishCursor::kHideDone);
    EXPECT_EQ(Rows(cursor), "ABCDH");

    cursor.Goto(mOutline["D"].GetWishID());
    // D is at level 4 and disappears, so the cursor climbs to B, its nearest ancestor that is
    // still shown.
    cursor.SetMaxLevel(2);
    EXPECT_EQ(Name(cursor), "B");
    EXPECT_EQ(Rows(cursor), "ABH");
    EXPECT_FALSE(cursor.Contains(mOutline["C"]));
    EXPECT_TRUE(cursor.Contains(mOutline["B"]));
    // The only child of H is the deleted I.
    EXPECT_FALSE(cursor.HasVisibleChildren(mOutline["H"].Get()));
}

TEST_F(VisibleCursorTest, PrevAndCollapsing) {
    VisibleWishCursor cursor(mContext, 10, mVisibility, VisibleWishCursor::kHideArchived);
    CountingCursorMonitor monitor(cursor);
    cursor.Goto(mOutline["F"].GetWishID());
    EXPECT_EQ(cursor.GetIndex(), 5);
    // With A collapsed, the row before F is A. Going to the hidden D also ends at A, the collapsed
    // ancestor that stands for it.
    mVisibility.CollapseExpand(mOutline["A"]);
    cursor.Prev();
    EXPECT_EQ(Name(cursor), "A");
    cursor.Goto(mOutline["D"].GetWishID());
    EXPECT_EQ(Name(cursor), "A");
    // A second call on the same task expands it again.
    mVisibility.CollapseExpand(mOutline["A"]);

    // Collapsing two ancestors of the current task: the highest one wins.
    cursor.Goto(mOutline["D"].GetWishID());
    EXPECT_EQ(Name(cursor), "D");
    mVisibility.CollapseExpand(mOutline["C"]);
    EXPECT_EQ(Name(cursor), "C");
    // B is above the already collapsed C, so the cursor moves up once more. E is a sibling of B
    // and stays visible.
    mVisibility.CollapseExpand(mOutline["B"]);
    EXPECT_EQ(Name(cursor), "B");
    EXPECT_GE(monitor.mChanges, 2);
    EXPECT_EQ(Rows(cursor), "ABEFGHI");
}

TEST_F(VisibleCursorTest, MovingAndDeletingKeepTheCursorOnAShownRow) {
    VisibleWishCursor cursor(mContext, 10, mVisibility, VisibleWishCursor::kHideArchived);
    mVisibility.CollapseExpand(mOutline["H"]);
    cursor.Goto(mOutline["C"].GetWishID());
    // C and D join the collapsed H: the cursor backs up to H.
    mOutline["C"]->PlaceAfter(mOutline["I"], 2);
    EXPECT_EQ(Name(cursor), "H");
    mVisibility.CollapseExpand(mOutline["H"]);

    cursor.Goto(mOutline["A"].GetWishID());
    // C and D have left this section, so only A, B and E go with it.
    mOutline["A"]->DeleteSection(false);
    EXPECT_EQ(Name(cursor), "F"); // nothing shown before A
    cursor.Goto(mOutline["I"].GetWishID());
    // This also takes C and D, which were moved below H before. F and G remain, and G has index 1.
    mOutline["H"]->DeleteSection(false);
    EXPECT_EQ(Name(cursor), "G");
    EXPECT_EQ(cursor.GetIndex(), 1);
}

// The accomplishments cursor.

TEST(AccomplishmentsCursorTest, ASectionOrTheWholeOutline) {
    FixedClock clock{kNow};
    DesktopContext context(false);
    OutlineFixture outline(context, "A1 B2 C2 D1 E2 F1");
    for (const char* name : {"B", "C", "E"}) {
        outline[name]->StoreIsDone(true);
    }
    // Lists the finished tasks below the given one, so E, which belongs to D, is left out.
    AccomplishmentsCursor section(context, outline["A"].GetWishID());
    EXPECT_EQ(Rows(section), "BC");
    section.GotoLast();
    EXPECT_EQ(Name(section), "C");
    section.Next();
    EXPECT_FALSE(section.IsCursorValid());
    // From past the end, Prev returns to the last row.
    section.Prev();
    EXPECT_EQ(Name(section), "C");

    // Section 0 stands for the whole outline.
    AccomplishmentsCursor all(context, 0);
    EXPECT_EQ(Rows(all), "BCE");
    EXPECT_EQ(all.Count(), 3);
    EXPECT_TRUE(all.Contains(outline["E"]));
    EXPECT_FALSE(section.Contains(outline["E"]));

    // The section head moved below another task: the whole outline.
    CountingCursorMonitor monitor(section);
    // A now lies below F and brings B and C with it, so they come after E in the outline's order.
    outline["A"]->PlaceAfter(outline["F"], 2);
    EXPECT_EQ(section.GetSectionID(), 0u);
    EXPECT_EQ(Rows(section), "EBC");
    EXPECT_EQ(monitor.mChanges, 1);

    // Unticking the current row moves back to the previous one.
    all.Goto(outline["C"].GetWishID());
    // C no longer counts as finished. In the new order E, B, C the row before it is B.
    outline["C"]->SetWishIsDone(false);
    EXPECT_EQ(Name(all), "B");

    // An unknown section gives an empty cursor, not the whole outline, and stepping it in either
    // direction must do no harm.
    AccomplishmentsCursor missing(context, 12345);
    EXPECT_FALSE(missing.IsCursorValid());
    missing.Next();
    missing.Prev();
    EXPECT_EQ(missing.Count(), 0);
}

} // namespace
