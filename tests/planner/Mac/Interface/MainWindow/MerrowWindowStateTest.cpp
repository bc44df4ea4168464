// The main window's layout and the state it keeps in the document file:
// the slots it writes, what a read restores, and damaged values that must
// not blank a pane or fail the open.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/DataInputStream.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/Graphics.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"

#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/Drag.h>
#include <Carbon/TextEditing.h>
#include <CoreGraphics/CGContext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using Vantrell::Merrow::Interface::DetailsPanel;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

std::string TagName(std::uint32_t tag) {
    return {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
            static_cast<char>(tag)};
}

// The state's slots, one a line: the tag, then for the tabs and the frame
// their values, for the unknown slot its bytes.
std::string Dump(const std::vector<unsigned char>& state) {
    ByteInputStream stream(state.data(), static_cast<std::uint32_t>(state.size()));
    std::ostringstream out;
    for (;;) {
        std::uint32_t tag = 0;
        stream >> tag;
        if (tag == 0) {
            break;
        }
        std::uint32_t length = 0;
        stream >> length;
        out << TagName(tag);
        if (tag == MerrowWindow::kTabsSlot) {
            std::int16_t left = 0, calendar = 0;
            stream >> left >> calendar;
            out << " " << left << " " << calendar;
        } else if (tag == 'Xtra') {
            for (std::uint32_t i = 0; i < length; ++i) {
                unsigned char byte = 0;
                stream >> byte;
                out << " " << int(byte);
            }
        } else {
            stream.SetMarker(stream.GetMarker() + length);
        }
        out << "\n";
    }
    return out.str();
}

// A state of the given slots, each a tag and its payload.
struct Slot {
    std::uint32_t tag;
    std::vector<std::int16_t> values;
};

std::vector<unsigned char> State(const std::vector<Slot>& slots) {
    VectorOutputStream stream;
    for (const Slot& slot : slots) {
        stream << slot.tag << static_cast<std::uint32_t>(slot.values.size() * 2);
        for (std::int16_t value : slot.values) {
            stream << value;
        }
    }
    stream << std::uint32_t(0);
    return stream.GetData();
}

} // namespace

class MerrowWindowStateTest : public MerrowWindowFixture {};

TEST_F(MerrowWindowStateTest, PanelsSitInTheirPanes) {
    MerrowWindow& window = Open();
    EXPECT_EQ(window.GetSplitter().GetLeftPane(), &window.GetLeftTabs());
    EXPECT_EQ(window.GetSplitter().GetRightPane(), &window.GetRightSplitter());
    EXPECT_EQ(window.GetRightSplitter().GetTopPane(), &window.GetDetailsPanel());
    EXPECT_EQ(window.GetRightSplitter().GetBottomPane(), &window.GetCalendarTabs());
    EXPECT_EQ(window.GetLeftTabs().GetSubControl(1), &window.GetToDoListPanel());
    EXPECT_EQ(window.GetLeftTabs().GetSubControl(2), &window.GetPlacesPanel());
    // The document finds the window's state and its To Do list through the
    // main-window interface.
    EXPECT_EQ(mDocument->GetMainWindow(), &window);
    EXPECT_EQ(window.GetToDoListObject(), &window.GetToDoListPanel());
}

// The nine slots in their order, then the slot this program does not know,
// unchanged after a read and a write.
TEST_F(MerrowWindowStateTest, WritesTheNineSlotsAndKeepsAnUnknownOne) {
    MerrowWindow& window = Open();
    VectorOutputStream unknown;
    unknown << std::uint32_t('Xtra') << std::uint32_t(3) << static_cast<unsigned char>(1)
            << static_cast<unsigned char>(2) << static_cast<unsigned char>(250) << std::uint32_t(0);
    ReadState(unknown.GetData());
    window.GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
    window.GetCalendarTabs().ShowPage(MerrowWindow::kDayPage);

    EXPECT_EQ(Dump(SavedState()), "UIda 1 2\n"
                                  "UIma\n"
                                  "UIdv\n"
                                  "UITD\n"
                                  "UIDP\n"
                                  "UIOL\n"
                                  "UIBA\n"
                                  "UIMO\n"
                                  "UIWE\n"
                                  "UIDA\n"
                                  "Xtra 1 2 250\n");
}

// What one window wrote, another one reads: the same pages and frame, and
// the outline is not forced to the front.
TEST_F(MerrowWindowStateTest, ARestoredWindowShowsItsPagesAndFrame) {
    Open();
    Show();
    mWindow->GetLeftTabs().ShowPage(MerrowWindow::kPlacesPage);
    mWindow->GetCalendarTabs().ShowPage(MerrowWindow::kWeekPage);
    const Rect saved{60, 90, 560, 990};
    SetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &saved);
    const std::vector<unsigned char> state = SavedState();

    Open();
    ReadState(state);
    Show(0);
    EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetLeftTabs()), MerrowWindow::kPlacesPage);
    EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetCalendarTabs()), MerrowWindow::kWeekPage);
    const Rect frame = Frame();
    EXPECT_EQ(frame.top, saved.top);
    EXPECT_EQ(frame.left, saved.left);
    EXPECT_EQ(frame.bottom, saved.bottom);
    EXPECT_EQ(frame.right, saved.right);
    EXPECT_TRUE(IsControlVisible(mWindow->GetPlacesPanel().GetControlRef()));
    EXPECT_FALSE(IsControlVisible(mWindow->GetOutlinePanel().GetControlRef()));
}

// Without a saved state the window opens at its ideal size, as far as the
// screen allows, with the outline in front.
TEST_F(MerrowWindowStateTest, WithoutAStateTheOutlineShowsAtTheIdealSize) {
    Open();
    Show();
    EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetLeftTabs()), MerrowWindow::kOutlinePage);
    EXPECT_TRUE(IsControlVisible(mWindow->GetOutlinePanel().GetControlRef()));
    Point ideal{};
    mWindow->GetWindowIdealSize(ideal);
    Rect content{};
    GetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
    EXPECT_EQ(content.right - content.left, ideal.h);
    // A screen lower than the ideal height keeps the whole window on it.
    const Rect frame = Frame();
    const Rect screen = Carbon::GetAvailableScreenBounds();
    const int height =
        std::min<int>(ideal.v, (screen.bottom - screen.top) -
                                   ((frame.bottom - frame.top) - (content.bottom - content.top)));
    EXPECT_EQ(content.bottom - content.top, height);
    // Where it opens, all of it is on the screen, below the menu bar.
    EXPECT_GE(frame.top, screen.top);
    EXPECT_LE(frame.bottom, screen.bottom);
    EXPECT_GE(frame.left, screen.left);
    EXPECT_LE(frame.right, screen.right);
}

// Damaged values open the window as if they were not there, and the slots
// after them are still read.
TEST_F(MerrowWindowStateTest, DamagedTabsAndFrameAreIgnored) {
    struct Case {
        const char* name;
        std::vector<Slot> slots;
        int leftPage;
        int calendarPage;
        bool frameKept;
    };
    const std::vector<Case> cases = {
        {"pages past the tabs", {{'UIda', {9, 3}}}, 0, 0, false},
        {"negative pages", {{'UIda', {-1, -2}}}, 0, 0, false},
        {"short tabs slot", {{'UIda', {2}}, {'UIma', {50, 50, 500, 900}}}, 0, 0, true},
        {"empty frame", {{'UIda', {1, 1}}, {'UIma', {300, 300, 300, 300}}}, 1, 1, false},
        {"upside-down frame", {{'UIma', {500, 900, 50, 50}}, {'UIda', {2, 2}}}, 2, 2, false},
        {"short frame slot", {{'UIma', {50, 50}}, {'UIda', {3, 0}}}, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        ASSERT_NO_THROW(ReadState(State(c.slots)));
        Show(0);
        EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetLeftTabs()), c.leftPage);
        EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetCalendarTabs()), c.calendarPage);
        const Rect frame = Frame();
        EXPECT_EQ(frame.top == 50 && frame.right == 900, c.frameKept);
    }
}

// The frame and both dividers come back as they were saved. Moving them
// makes a document with a file need saving (it is then saved as it
// closes); a save clears that. An untitled document is not asked about
// for its layout alone.
TEST_F(MerrowWindowStateTest, TheFrameAndTheDividersAreKept) {
    char pattern[] = "/tmp/merrow-layout-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    Open();
    Show();
    mWindow->GetSplitter().SetProportion(0.3);
    EXPECT_FALSE(mDocument->IsModified()) << "untitled";
    const std::filesystem::path file = folder / "Layout.mwd";
    std::ofstream(file).close();
    mDocument->SaveAs(VantPlatform::FileSpecification(file).GetFSRef(), true);
    mWindow->ClearUIStateModifications();
    ASSERT_FALSE(mDocument->IsModified());

    const Rect moved{70, 80, 620, 1010};
    struct Change {
        const char* name;
        void (*make)(MerrowWindow& window, const Rect& frame);
    };
    const Change changes[] = {
        {"window moved and resized",
         [](MerrowWindow& window, const Rect& frame) {
             SetWindowBounds(window.GetWindowRef(), kWindowStructureRgn, &frame);
         }},
        {"left divider",
         [](MerrowWindow& window, const Rect&) { window.GetSplitter().SetProportion(0.35); }},
        {"right divider",
         [](MerrowWindow& window, const Rect&) { window.GetRightSplitter().SetProportion(0.7); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make(*mWindow, moved);
        EXPECT_TRUE(mDocument->IsModified());
        mWindow->ClearUIStateModifications();
        EXPECT_FALSE(mDocument->IsModified());
    }

    const std::vector<unsigned char> state = SavedState();
    Open();
    ReadState(state);
    Show(0);
    const Rect frame = Frame();
    EXPECT_EQ(frame.top, moved.top);
    EXPECT_EQ(frame.left, moved.left);
    EXPECT_EQ(frame.bottom, moved.bottom);
    EXPECT_EQ(frame.right, moved.right);
    EXPECT_DOUBLE_EQ(mWindow->GetSplitter().GetProportion(), 0.35);
    EXPECT_DOUBLE_EQ(mWindow->GetRightSplitter().GetProportion(), 0.7);

    // A share that is no share leaves the divider in the middle.
    for (const double share : {0.0, 1.0, -2.0, std::nan("")}) {
        SCOPED_TRACE(share);
        VectorOutputStream damaged;
        damaged << MerrowWindow::kDividersSlot << std::uint32_t(16) << share << share
                << std::uint32_t(0);
        Open();
        ReadState(damaged.GetData());
        Show(0);
        EXPECT_DOUBLE_EQ(mWindow->GetSplitter().GetProportion(), 0.5);
        EXPECT_DOUBLE_EQ(mWindow->GetRightSplitter().GetProportion(), 0.5);
    }
    CloseWindow();
    std::filesystem::remove_all(folder);
}

// A calendar page's own change (its chosen view) makes the document need
// saving, and a save clears it. The window tracks drags over its controls,
// so that files dropped from the desktop reach them.
TEST_F(MerrowWindowStateTest, CalendarPagesShareTheWindowsState) {
    Open();
    Show();
    EXPECT_FALSE(mWindow->UIStateIsModified());
    mWindow->GetWeekPanel().SetIsModified(true);
    EXPECT_TRUE(mWindow->UIStateIsModified());
    mWindow->ClearUIStateModifications();
    EXPECT_FALSE(mWindow->GetWeekPanel().IsModified());
    EXPECT_FALSE(mWindow->UIStateIsModified());
    Boolean tracking = false;
    ASSERT_EQ(IsAutomaticControlDragTrackingEnabledForWindow(mWindow->GetWindowRef(), &tracking),
              noErr);
    EXPECT_TRUE(tracking);
}

// A document without a saved To Do list opens with its list worked out and
// unlocked, and is not modified by it.
TEST_F(MerrowWindowStateTest, ANewDocumentsToDoListIsFilledOnce) {
    Open();
    Show();
    EXPECT_FALSE(mWindow->GetToDoListPanel().IsLocked());
    EXPECT_GT(mWindow->GetToDoListPanel().CountElements('Task'), 0);
    EXPECT_FALSE(mDocument->IsModified());
}

// The To Do list is on a tab not shown: a change there is laid out when the
// tab is shown, and its rows then follow the list, the task done gone.
TEST_F(MerrowWindowStateTest, AListOnAHiddenTabIsLaidOutWhenShown) {
    Open();
    Show();
    ToDoListPanel& panel = mWindow->GetToDoListPanel();
    WishList& list = panel.GetWishList();
    list.GetCursor()->GotoFirst();
    const Wish done = list.GetCursor()->GetWish();
    ASSERT_TRUE(done);
    mDocument->Perform(MacFramework::String::Constant("Check"),
                       std::make_unique<CheckBoxAction>(*mDocument, done));
    panel.Update();

    mWindow->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
    mDriver.Pump();
    EXPECT_LE(list.GetWishBounds(done.GetWishID()).size.height, 0) << "done, so off the list";
    CGFloat first = -1;
    CGFloat bottom = -1;
    int rows = 0;
    for (list.GetCursor()->GotoFirst(); list.GetCursor()->IsCursorValid();
         list.GetCursor()->Next()) {
        const WishID id = list.GetCursor()->GetWish().GetWishID();
        const CGRect row = list.GetWishBounds(id);
        ASSERT_GT(row.size.height, 0) << rows;
        if (bottom >= 0) {
            EXPECT_EQ(row.origin.y, bottom) << "rows follow each other";
        } else {
            first = row.origin.y;
        }
        bottom = row.origin.y + row.size.height;
        CGRect found{};
        const CGPoint middle{row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2};
        EXPECT_EQ(list.FindWish(middle, found), id);
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(list.GetTotalHeight(), static_cast<std::int32_t>(bottom - first));
}

// A click on a task in the outline, and the keys that move the selection,
// leave the lists on tabs not shown waiting for their layout: laying out
// every row of them would keep a large document's first click waiting.
// Shown, the To Do list lays its rows out and draws the selection.
TEST_F(MerrowWindowStateTest, ASelectionLeavesListsOnHiddenTabsForLater) {
    Open();
    Show();
    WishList& toDo = mWindow->GetToDoListPanel().GetWishList();
    WishList& outline = mWindow->GetOutlinePanel().GetOutline();
    ASSERT_EQ(toDo.CountRememberedRowHeights(), 0U) << "not laid out while its tab is not shown";
    toDo.GetCursor()->GotoFirst();
    const Wish listed = toDo.GetCursor()->GetWish();
    ASSERT_TRUE(listed);

    const CGRect row = outline.GetWishBounds(listed.GetWishID());
    ASSERT_GT(row.size.height, 0);
    CGRect name{};
    outline.GetWidgetBounds(listed, row, WishList::kName, name);
    mDriver.Click(outline.GetControlRef(),
                  CGPointMake(name.origin.x + 4, name.origin.y + row.size.height / 2));
    ASSERT_EQ(mDocument->GetSelectedWish(), listed);
    mDriver.PressKey(0x24, kReturnCharCode); // the name's editing ends
    mDriver.PressKey(0x7D, kDownArrowCharCode);
    mDriver.PressKey(0x7E, kUpArrowCharCode);
    ASSERT_EQ(mDocument->GetSelectedWish(), listed);
    EXPECT_EQ(toDo.CountRememberedRowHeights(), 0U);
    EXPECT_EQ(mWindow->GetBalancePanel().GetWishList().CountRememberedRowHeights(), 0U);

    mWindow->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
    mDriver.Pump();
    EXPECT_GT(toDo.CountRememberedRowHeights(), 0U);
    EXPECT_GT(toDo.GetWishBounds(listed.GetWishID()).size.height, 0);
    CGContextRef context = Carbon::CreateRecordingContext(1280, 900);
    Carbon::RenderWindow(mWindow->GetWindowRef(), context);
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_NE(drawn.find("text \"" + listed->GetName().to_utf8() + "\""), std::string::npos);
    const RGBColor strong = mDocument->GetSelectedWishColor(listed);
    char colour[64];
    std::snprintf(colour, sizeof colour, "fill nonzero rgba(%g,%g,%g,1)",
                  std::round(strong.red / 65535.0 * 1000) / 1000,
                  std::round(strong.green / 65535.0 * 1000) / 1000,
                  std::round(strong.blue / 65535.0 * 1000) / 1000);
    EXPECT_NE(drawn.find(colour), std::string::npos) << "the selected row's strip";
}

// The details pane follows the selection: a task, a place, nothing.
TEST_F(MerrowWindowStateTest, TheDetailsFollowTheSelection) {
    Open();
    Show();
    DetailsPanel& details = mWindow->GetDetailsPanel();
    EXPECT_EQ(details.GetCurrentPage(), DetailsPanel::kBlankPage);
    mDocument->Select(mDocument->FindFirstWish());
    EXPECT_EQ(details.GetCurrentPage(), DetailsPanel::kTaskPage);
    mDocument->Select(mDocument->FindPlace(MacFramework::String::Constant("Home")));
    EXPECT_EQ(details.GetCurrentPage(), DetailsPanel::kPlacePage);
    mDocument->Deselect();
    EXPECT_EQ(details.GetCurrentPage(), DetailsPanel::kBlankPage);
}
