// The sync groups of the calendar sync settings: loading and saving the
// stored groups, the drop indicator and where drops go, groups that empty
// and close up, and the two questions the sheet and the choices ask.
#include "Engine/Context.h"
#include "Interface/Events/DragData.h"
#include "Mac/Interface/Sync/ICalSyncDragItem.h"
#include "Platform/ErrorCodeException.h"
#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

#include <Carbon/Drag.h>
#include <MacErrors.h>

using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

namespace {

class ICalSyncGroupViewTest : public ICalSyncFixture {
protected:
    // Drags the group's calendar (or project) to the point of the group
    // view.
    void DragCalendarTo(ICalSyncGroupView& view, long group, std::size_t index, CGPoint end) {
        auto it = std::next(view.GetGroup(group).mCalendars.begin(), long(index));
        DragBetween(view, Middle(it->mText), view, end);
    }
};

TEST_F(ICalSyncGroupViewTest, LoadsCompactedGroupsAndSavesThemNumberedFromOne) {
    // Numbers as a damaged or foreign file may hold them: far apart, and one
    // so large that filling up to it would build that many groups.
    StoreGroup(7, {"cal-work"}, {"Work"});
    StoreGroup(2000000000, {"cal-home"}, {"Home"});
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    ICalSyncGroupView& view = sheet->GetGroupView();
    EXPECT_EQ(DescribeGroups(view), "Work|Work; Home|Home; |");
    EXPECT_THROW(view.GetGroup(0), ErrorCodeException);
    EXPECT_THROW(view.GetGroup(view.CountGroups() + 2), ErrorCodeException);

    sheet->SaveChanges();
    EXPECT_EQ(Calendar("cal-work")->GetGroupNumber(), 1);
    EXPECT_EQ(Calendar("cal-home")->GetGroupNumber(), 2);
    EXPECT_EQ(Database().ProjectToGroupNumber(Task("Home").GetWishID()), 2);
    EXPECT_EQ(Database().ProjectToGroupNumber(Task("Work").GetWishID()), 1);
}

TEST_F(ICalSyncGroupViewTest, ADeletedProjectLeavesTheViewAndTheStore) {
    StoreGroup(1, {"cal-work"}, {"Work", "Clients"});
    Task("Clients")->DeleteSection(false);
    ICalSyncSettingsSheet* sheet = OpenSheet();
    EXPECT_EQ(DescribeGroups(sheet->GetGroupView()), "Work|Work; |");
    sheet->SaveChanges();
    EXPECT_EQ(Database().FindProject(Task("Clients").GetWishID()), nullptr);
}

TEST_F(ICalSyncGroupViewTest, ACalendarDroppedNextToItselfShowsNoIndicatorAndStays) {
    StoreGroup(1, {"cal-work", "cal-home"}, {"Work"});
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncGroupView& view = sheet->GetGroupView();
    ICalSyncGroupView::Group& group = view.GetGroup(1);
    ICalCalendar* work = Calendar("cal-work");
    const CGRect first = group.mCalendars.front().mText;
    const CGRect second = group.mCalendars.back().mText;
    ICalSyncGroupView::CalendarIterator out;
    struct Row {
        const char* name;
        CGPoint point;
        bool accepted;
    };
    const Row rows[] = {
        {"just above itself", CGPointMake(first.origin.x + 4, first.origin.y + 1), false},
        {"just below itself", CGPointMake(first.origin.x + 4, second.origin.y + 1), false},
        {"below the next one", CGPointMake(first.origin.x + 4, CGRectGetMaxY(second) - 1), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(view.GetCalendarDropLocation(work, group, row.point, out), row.accepted);
        EXPECT_EQ(CGRectIsEmpty(view.GetDragHilite()), !row.accepted);
    }
    view.ClearDragHilite();

    // With the mouse: nothing moves.
    DragCalendarTo(view, 1, 0, CGPointMake(first.origin.x + 4, second.origin.y + 1));
    EXPECT_EQ(DescribeGroups(view), "Work,Home|Work; |");
    // Below the next one: the order changes.
    DragCalendarTo(view, 1, 0, CGPointMake(first.origin.x + 4, CGRectGetMaxY(second) - 1));
    EXPECT_EQ(DescribeGroups(view), "Home,Work|Work; |");
}

TEST_F(ICalSyncGroupViewTest, ADropOnAnEmptyGroupFillsItsPlaceholderAndAddsAGroup) {
    StoreGroup(1, {"cal-work", "cal-home"}, {"Work"});
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncGroupView& view = sheet->GetGroupView();
    ASSERT_EQ(view.CountGroups(), 2);
    ICalSyncGroupView::Group& empty = view.GetGroup(2);
    ICalSyncGroupView::CalendarIterator out;
    EXPECT_TRUE(view.GetCalendarDropLocation(Calendar("cal-home"), empty,
                                             Middle(empty.mCalendarPlaceholder), out));
    EXPECT_TRUE(CGRectEqualToRect(view.GetDragHilite(), empty.mCalendarPlaceholder))
        << "the whole placeholder, drawn at half opacity";
    view.ClearDragHilite();

    DragCalendarTo(view, 1, 1, Middle(view.GetGroup(2).mCalendarPlaceholder));
    EXPECT_EQ(DescribeGroups(view), "Work|Work; Home|; |");

    // The last item of a group dragged out: the group goes, the numbers
    // close up.
    DragCalendarTo(view, 1, 0, Middle(view.GetGroup(3).mCalendarPlaceholder));
    EXPECT_EQ(DescribeGroups(view), "|Work; Home|; Work|; |");
    auto project = view.GetGroup(1).mProjects.begin();
    DragBetween(view, Middle(project->mRow), view, Middle(view.GetGroup(2).mProjectPlaceholder));
    EXPECT_EQ(DescribeGroups(view), "Home|Work; Work|; |");
    EXPECT_EQ(ICalSyncGroupView::GroupName(2).to_utf8(), "Group 2");
}

TEST_F(ICalSyncGroupViewTest, AnswersWhichCalendarAndWhichProjectNowPairUp) {
    StoreGroup(1, {"cal-work", "cal-errands"}, {"Work", "Home"});
    StoreGroup(2, {"cal-home"}, {"Clients"});
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncGroupView& view = sheet->GetGroupView();
    ICalCalendar* work = Calendar("cal-work");
    ICalCalendar* home = Calendar("cal-home");
    ICalCalendar* errands = Calendar("cal-errands");
    // A nested task answers its nearest grouped section's group.
    EXPECT_EQ(view.FindNewCalendarForProject(Task("Acme"), nullptr), home);
    EXPECT_EQ(view.FindNewCalendarForProject(Task("Draft"), errands), errands);
    EXPECT_EQ(view.FindNewCalendarForProject(Task("Draft"), home), work);
    // The preferred project only when it shares the calendar's group.
    EXPECT_EQ(view.FindNewProjectForCalendar(errands, Task("Home")), Task("Home"));
    EXPECT_EQ(view.FindNewProjectForCalendar(errands, Task("Clients")), Task("Work"));
    EXPECT_EQ(view.FindNewProjectForCalendar(home, Wish()), Task("Clients"));
    EXPECT_TRUE(view.ProjectIsGrouped(Task("Clients")));
    EXPECT_FALSE(view.ProjectIsGrouped(Task("Acme")));
}

// A drag from another document's sheet names its own data set: the view
// refuses it, though a task of the same ID exists here.
TEST_F(ICalSyncGroupViewTest, ADropFromAnotherDocumentIsRefused) {
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncGroupView& view = sheet->GetGroupView();
    MerrowDocument* other = new MerrowDocument(false);
    TestSupport::OutlineFixture otherOutline(*other, "Work1");
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    Vantrell::Merrow::Interface::ICalSyncDragItem::AddProject(drag, otherOutline["Work"]);
    EXPECT_FALSE(Vantrell::Merrow::Interface::ICalSyncDragItem::ReadProject(drag, *mDocument));
    EXPECT_EQ(view.DragReceive(drag), dragNotAcceptedErr);
    DisposeDrag(drag);
    other->Close();
    EXPECT_EQ(DescribeGroups(view), "|");
}

} // namespace
