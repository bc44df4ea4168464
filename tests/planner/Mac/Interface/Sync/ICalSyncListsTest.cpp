// The calendar list and the project list of the calendar sync settings:
// what a drag from them leaves behind, what they accept back, the project
// tree's bullets, and a drop from another document's sheet.
#include "Engine/Context.h"
#include "Mac/Interface/Sync/ICalSyncDragItem.h"
#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

#include <Carbon/Drag.h>
#include <MacErrors.h>

using Vantrell::Merrow::Interface::ICalCalendarListView;
using Vantrell::Merrow::Interface::ICalProjectListView;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

namespace {

class ICalSyncListsTest : public ICalSyncFixture {
protected:
    void SetUp() override {
        ICalSyncFixture::SetUp();
        StoreGroup(1, {"cal-work"}, {"Work"});
        mSheet = OpenSheet();
        ASSERT_NE(mSheet, nullptr);
    }
    ICalCalendarListView& Calendars() { return mSheet->GetCalendarList(); }
    ICalProjectListView& Projects() { return mSheet->GetProjectList(); }
    ICalSyncGroupView& Groups() { return mSheet->GetGroupView(); }
    ICalProjectListView::Iterator Row(const std::string& name) {
        auto& rows = Projects().GetProjects();
        return std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
            return row.mWish->GetName().to_utf8() == name;
        });
    }
    CGPoint CalendarRow(std::size_t index) {
        return Middle(Calendars().GetCalendars()[index].mRow);
    }

    ICalSyncSettingsSheet* mSheet = nullptr;
};

TEST_F(ICalSyncListsTest, ACalendarLeavesTheListOnlyForAGroup) {
    // Sorted ignoring case: "errands" between nothing and "Home".
    EXPECT_EQ(DescribeList(Calendars()), "errands,Home");

    // Let go outside every view: it stays.
    DragBetween(Calendars(), CalendarRow(1), Calendars(), CGPointMake(-200, -60));
    EXPECT_EQ(DescribeList(Calendars()), "errands,Home");
    // Onto its own list: refused, no highlight.
    DragBetween(Calendars(), CalendarRow(1), Calendars(), CalendarRow(0));
    EXPECT_EQ(DescribeList(Calendars()), "errands,Home");
    EXPECT_TRUE(CGRectIsEmpty(Calendars().GetDragHilite()));

    // Into the empty group: it leaves the list.
    DragBetween(Calendars(), CalendarRow(1), Groups(),
                Middle(Groups().GetGroup(2).mCalendarPlaceholder));
    EXPECT_EQ(DescribeList(Calendars()), "errands");
    EXPECT_EQ(DescribeGroups(Groups()), "Work|Work; Home|; |");

    // Back from the group: listed again, in order, and gone from the group.
    DragBetween(Groups(), Middle(Groups().GetGroup(1).mCalendars.front().mText), Calendars(),
                CGPointMake(10, 60));
    EXPECT_EQ(DescribeList(Calendars()), "errands,Work");
    EXPECT_EQ(DescribeGroups(Groups()), "|Work; Home|; |");
}

TEST_F(ICalSyncListsTest, AGroupedProjectIsDimmedAndComesBackUndimmed) {
    EXPECT_EQ(DescribeRows(Projects()), "Work* Home");
    // An ungrouped project is refused on the list.
    DragBetween(Projects(), Middle(Row("Home")->mText), Projects(), Middle(Row("Home")->mText));
    EXPECT_EQ(DescribeRows(Projects()), "Work* Home");

    // Into a group: it stays listed, dimmed; dragging a dimmed row does
    // nothing.
    DragBetween(Projects(), Middle(Row("Home")->mText), Groups(),
                Middle(Groups().GetGroup(2).mProjectPlaceholder));
    EXPECT_EQ(DescribeRows(Projects()), "Work* Home*");
    EXPECT_EQ(DescribeGroups(Groups()), "Work|Work; |Home; |");
    DragBetween(Projects(), Middle(Row("Home")->mText), Groups(),
                Middle(Groups().GetGroup(3).mProjectPlaceholder));
    EXPECT_EQ(DescribeGroups(Groups()), "Work|Work; |Home; |");

    // Back onto the list: undimmed, and out of its group.
    DragBetween(Groups(), Middle(Groups().GetGroup(1).mProjects.front().mRow), Projects(),
                CGPointMake(20, 100));
    EXPECT_EQ(DescribeRows(Projects()), "Work Home*");
    EXPECT_EQ(DescribeGroups(Groups()), "Work|; |Home; |");
}

TEST_F(ICalSyncListsTest, BulletsExpandAndCollapseTheTree) {
    const auto click = [&](const char* name) {
        mDriver.Click(Projects().GetControlRef(), Middle(Row(name)->mBullet));
    };
    click("Work");
    EXPECT_EQ(DescribeRows(Projects()), "Work* Report Budget Clients Home");
    click("Report");
    EXPECT_EQ(DescribeRows(Projects()), "Work* Report Draft Budget Clients Home");
    // Collapsing drops the grandchildren too; expanding again shows the
    // children as before.
    click("Work");
    EXPECT_EQ(DescribeRows(Projects()), "Work* Home");
    click("Work");
    EXPECT_EQ(DescribeRows(Projects()), "Work* Report Budget Clients Home");

    // A childless task's bullet starts a drag instead.
    DragBetween(Projects(), Middle(Row("Budget")->mBullet), Groups(),
                Middle(Groups().GetGroup(2).mProjectPlaceholder));
    EXPECT_EQ(DescribeRows(Projects()), "Work* Report Budget* Clients Home");
    // A bullet with children left while pressed drags too.
    const CGRect budget = Groups().GetGroup(2).mProjects.front().mRow;
    DragBetween(Projects(), Middle(Row("Clients")->mBullet), Groups(),
                CGPointMake(budget.origin.x + 20, budget.origin.y + 1));
    EXPECT_EQ(DescribeGroups(Groups()), "Work|Work; |Clients,Budget; |");
}

TEST_F(ICalSyncListsTest, DropsFromAnotherDocumentAreRefused) {
    MerrowDocument* other = new MerrowDocument(false);
    TestSupport::OutlineFixture otherOutline(*other, "Work1");
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    // The other document's calendar of the same identifier.
    Vantrell::Merrow::Interface::ICalSyncDragItem::AddCalendar(drag, *other, *Calendar("cal-work"));
    EXPECT_FALSE(Calendars().DragIsAcceptable(drag));
    EXPECT_EQ(Calendars().DragReceive(drag), dragNotAcceptedErr);
    EXPECT_EQ(Groups().DragReceive(drag), dragNotAcceptedErr);
    DisposeDrag(drag);
    other->Close();
    EXPECT_EQ(DescribeList(Calendars()), "errands,Home");
}

} // namespace
