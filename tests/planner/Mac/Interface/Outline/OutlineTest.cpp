// The outline view in a shown test main window, driven by the Carbon driver:
// its row geometry, bullets, keys and commands, and tasks dragged within it.
#include "Mac/Interface/Outline/Outline.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/Selection.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Events/DragData.h"
#include "Mac/Interface/Outline/MWDragData.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::MWDragData;
using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::WishDragRecord;
using Vantrell::Merrow::Interface::WishList;

namespace {

using TestSupport::DescribeOutline;
using TestSupport::TestMainWindow;

// Every character-code key the outline reads.
constexpr UInt32 kCommandKey = 0x100;

// A view beside the outline that takes any drag and keeps its text forms.
class TextTarget : public MacFramework::CustomHIView {
public:
    explicit TextTarget(MacFramework::Control& parent)
        : CustomHIView(parent, 0) {
        SetControlDragTrackingEnabled(GetControlRef(), true);
    }
    bool DragIsAcceptable(DragRef) override { return true; }
    OSStatus DragReceive(DragRef drag) override {
        const MacFramework::DragData data(drag);
        const DragItemRef item = data.GetItemRef(0);
        mUnicode = Read(drag, item, 'utxt');
        mRoman = Read(drag, item, 'TEXT');
        mIsWish = MWDragData(drag).IsWish();
        return noErr;
    }
    static std::string Read(DragRef drag, DragItemRef item, FlavorType flavor) {
        Size size = 0;
        if (GetFlavorDataSize(drag, item, flavor, &size) != noErr) {
            return "(none)";
        }
        std::string bytes(std::size_t(size), '\0');
        GetFlavorData(drag, item, flavor, bytes.data(), &size, 0);
        return bytes;
    }

    std::string mUnicode = "(none)";
    std::string mRoman = "(none)";
    bool mIsWish = false;
};

// A drag made by the test: one item carrying the task's record, its bounds
// (the dragged bullet) at a point of the outline.
class TestDrag {
public:
    TestDrag() { EXPECT_EQ(NewDrag(&mDrag), noErr); }
    ~TestDrag() { DisposeDrag(mDrag); }
    TestDrag(const TestDrag&) = delete;
    TestDrag& operator=(const TestDrag&) = delete;
    operator DragRef() const { return mDrag; }

    void Carry(const Wish& wish) { WishDragRecord(wish).AddToDrag(mDrag, kItem); }
    void BulletAt(Outline& outline, CGPoint where) {
        Point global{};
        outline.ViewToGlobalCoordinates(where, global);
        const Rect bounds{global.v, global.h, short(global.v + 8), short(global.h + 8)};
        ASSERT_EQ(SetDragItemBounds(mDrag, kItem, &bounds), noErr);
    }

    static constexpr DragItemRef kItem = 1;

private:
    DragRef mDrag = nullptr;
};

class OutlineTest : public ::testing::Test {
protected:
    static constexpr float kWidth = 300;
    static constexpr float kHeight = 200;

    void Build(std::string_view outline) {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        mOutline.emplace(mDocument->GetDataSet(), outline);
        mWindow = new TestMainWindow(mDocument, &mWindowGone);
        mBar = &mWindow->AddView<MacFramework::ScrollBar>(nullptr);
        mBar->SetBounds(CGRectMake(kWidth, 0, 15, kHeight));
        mView = &mWindow->AddView<Outline>(*mDocument, *mBar);
        mView->SetBounds(CGRectMake(0, 0, kWidth, kHeight));
        mView->SetHorizontalFrame(0, kWidth);
        mView->SetVerticalFrame(0, kHeight);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    ~OutlineTest() override {
        if (mWindow != nullptr && !mWindowGone) {
            mWindow->Close();
        }
    }

    Context& Data() { return mDocument->GetDataSet(); }
    Wish operator[](const std::string& name) const { return (*mOutline)[name]; }
    CGRect Widget(const Wish& wish, WishList::WidgetCode code) {
        CGRect widget{};
        mView->GetWidgetBounds(wish, mView->GetWishBounds(wish.GetWishID()), code, widget);
        return widget;
    }
    CGPoint Middle(const CGRect& r) {
        return CGPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }
    // The bullet's place for a row at a level: the left edge where the
    // outline draws a bullet of that level, the row's top.
    CGPoint BulletPlace(const Wish& row, int level) {
        const CGRect bounds = mView->GetWishBounds(row.GetWishID());
        return CGPointMake(float(Outline::kMargin + (level - 1) * mView->GetIndentation()),
                           bounds.origin.y + 1);
    }
    void Command(UInt32 code) {
        HICommand command{};
        command.commandID = code;
        mView->ProcessCommand(command, 0);
    }
    bool Enabled(UInt32 code) {
        MenuRef menu = nullptr;
        CreateNewMenu(1, 0, &menu);
        AppendMenuItemTextWithCFString(menu, CFSTR("item"), 0, code, nullptr);
        HICommand command{};
        command.commandID = code;
        command.menu.menuRef = menu;
        command.menu.menuItemIndex = 1;
        mView->UpdateMenuCommandStatus(command);
        const bool enabled = IsMenuItemEnabled(menu, 1);
        ReleaseMenu(menu);
        return enabled;
    }
    std::string Collapsed() {
        std::string names;
        for (const WishID id : mView->GetWishVisibility().GetCollapsed()) {
            names += Data().FindWish(id)->GetName().to_utf8();
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    std::optional<TestSupport::OutlineFixture> mOutline;
    bool mWindowGone = false;
    TestMainWindow* mWindow = nullptr;
    MacFramework::ScrollBar* mBar = nullptr;
    Outline* mView = nullptr;
};

} // namespace

TEST_F(OutlineTest, RowsIndentTheBulletCheckBoxAndNameByLevel) {
    Build("A1 B2 C3");
    const std::int32_t h = mView->GetRowHeight();
    const std::int32_t b = mView->GetBulletSize();
    const std::int32_t i = mView->GetIndentation();
    EXPECT_EQ(b, h - 4);
    EXPECT_EQ(i, h + (16 - b) / 2);
    for (const char* name : {"A", "C"}) {
        SCOPED_TRACE(name);
        const Wish wish = (*this)[name];
        const int indent = (wish->GetLevel() - 1) * i;
        const CGRect row = mView->GetWishBounds(wish.GetWishID());
        const CGRect bullet = Widget(wish, WishList::kSubclassWidget);
        EXPECT_EQ(bullet.origin.x, 9 + indent);
        EXPECT_EQ(bullet.origin.y, row.origin.y + 2);
        EXPECT_EQ(bullet.size.width, b);
        EXPECT_EQ(bullet.size.height, b);
        const CGRect box = Widget(wish, WishList::kCheckBox);
        EXPECT_EQ(box.origin.x, 9 + indent + b + 4);
        const int halfSpare = (h - 12) / 2;
        EXPECT_EQ(box.origin.y, row.origin.y + halfSpare);
        const CGRect text = Widget(wish, WishList::kName);
        EXPECT_EQ(text.origin.x, 9 + 16 + 4 + indent + b + 4);
        EXPECT_NEAR(CGRectGetMaxX(text), CGRectGetMaxX(Widget((*this)["A"], WishList::kName)), 0.5);
        // Without sync annotations there is no annotation column.
        CGRect icon{};
        EXPECT_FALSE(mView->GetWidgetBounds(wish, row, WishList::kConflictIcon, icon));
    }
}

TEST_F(OutlineTest, ClickingABulletTogglesOrSelects) {
    Build("A1 B2 C1");
    Data().Select((*this)["C"]);
    mDriver.Click(mView->GetControlRef(), Middle(Widget((*this)["A"], WishList::kSubclassWidget)));
    EXPECT_EQ(Collapsed(), "A");
    EXPECT_EQ(Data().GetSelectedWish(), (*this)["C"]) << "a toggle keeps the selection";
    EXPECT_TRUE(CGRectIsEmpty(mView->GetWishBounds((*this)["B"].GetWishID())));

    // A childless task's bullet only selects it.
    mDriver.Click(mView->GetControlRef(), Middle(Widget((*this)["C"], WishList::kSubclassWidget)));
    mDriver.Click(mView->GetControlRef(), Middle(Widget((*this)["A"], WishList::kSubclassWidget)));
    EXPECT_EQ(Collapsed(), "");
    Data().Select((*this)["A"]);
    mDriver.Click(mView->GetControlRef(), Middle(Widget((*this)["B"], WishList::kSubclassWidget)));
    EXPECT_EQ(Data().GetSelectedWish(), (*this)["B"]);
    EXPECT_EQ(Collapsed(), "");
}

TEST_F(OutlineTest, MinusAndPlusCollapseAndExpandTheSelectedTask) {
    Build("A1 B2 C1");
    struct Row {
        const char* selected;
        const char* collapsedBefore;
        std::u16string keys;
        UInt32 modifiers;
        const char* collapsedAfter;
        std::u16string left;
    };
    const std::vector<Row> rows = {
        {"A", "", u"-", 0, "A", u""},
        {"A", "A", u"+", 0, "", u""},
        {"A", "A", u"=x", 0, "", u"x"},
        // Nothing to do, but the character is still used up.
        {"A", "A", u"-", 0, "A", u""},
        {"A", "", u"+", 0, "", u""},
        {"C", "", u"-", 0, "", u""},
        // With Command the key is a menu key, not the outline's.
        {"A", "", u"-", kCommandKey, "", u"-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.selected) + " " + row.collapsedBefore);
        Data().Select((*this)[row.selected]);
        if (Collapsed() != row.collapsedBefore) {
            mView->GetWishVisibility().CollapseExpand((*this)["A"]);
        }
        std::u16string keys = row.keys;
        UInt32 modifiers = row.modifiers;
        const bool passes = mView->FilterKey(*mView, keys, modifiers);
        EXPECT_EQ(Collapsed(), row.collapsedAfter);
        EXPECT_EQ(keys, row.left);
        EXPECT_EQ(passes, !row.left.empty());
    }
    // While the name is typed the characters are text.
    Data().Select((*this)["A"]);
    std::u16string keys = u"-";
    UInt32 modifiers = 0;
    EXPECT_TRUE(mView->FilterKey(mView->GetTextField(), keys, modifiers));
    EXPECT_EQ(keys, u"-");
}

TEST_F(OutlineTest, CommandsFollowTheirRulesAndCheckThemAgain) {
    Build("A1 B2 C1");
    struct Row {
        const char* selected;
        std::vector<UInt32> enabled;
        std::vector<UInt32> disabled;
    };
    mView->GetWishVisibility().CollapseExpand((*this)["A"]);
    const std::vector<Row> rows = {
        {nullptr, {'ClAl', 'ExAl'}, {'Expa', 'Coll', 'MvUp', 'MvDn', 'MvLf', 'MvRt'}},
        {"A", {'Expa', 'Dupl', 'MvDn'}, {'Coll', 'MvUp', 'MvLf', 'MvRt'}},
        {"C", {'Dupl', 'MvUp', 'MvRt'}, {'Expa', 'Coll', 'MvDn', 'MvLf'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selected ? row.selected : "none");
        if (row.selected) {
            Data().Select((*this)[row.selected]);
        } else {
            Data().Deselect();
        }
        for (UInt32 code : row.enabled) {
            EXPECT_TRUE(Enabled(code)) << std::string(reinterpret_cast<char*>(&code), 4);
        }
        for (UInt32 code : row.disabled) {
            EXPECT_FALSE(Enabled(code)) << std::string(reinterpret_cast<char*>(&code), 4);
        }
    }
    // A command that comes without its rule checked does nothing.
    Data().Deselect();
    for (UInt32 code : {'Expa', 'Coll', 'MvUp', 'MvDn', 'MvLf', 'MvRt'}) {
        Command(code);
    }
    Data().Select((*this)["C"]);
    Command('MvDn');
    Command('Expa');
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 C1");
    EXPECT_EQ(Collapsed(), "A");
}

TEST_F(OutlineTest, UndoingCollapseAllOrADuplicateRestoresVisibilityAndScroll) {
    std::string many = "A1 B2 C2 D1 E2";
    // Thirty more top-level tasks, "Ta" to "Tad", named in letters.
    for (int i = 0; i < 30; ++i) {
        many += std::string(" T") + char('a' + i % 26) + (i >= 26 ? "d" : "") + "1";
    }
    Build(many);
    mView->GetWishVisibility().CollapseExpand((*this)["D"]);
    mView->CompleteRefresh();
    mView->SetScrollOffset(3 * mView->GetRowHeight());
    Command('ClAl');
    EXPECT_EQ(Collapsed(), "AD");
    Data().GetActionQueue().Undo();
    EXPECT_EQ(Collapsed(), "D");
    EXPECT_EQ(mView->GetScrollOffset(), 3 * mView->GetRowHeight());
    Command('ExAl');
    EXPECT_EQ(Collapsed(), "");
    Data().GetActionQueue().Undo();
    EXPECT_EQ(Collapsed(), "D");
    // The step keeps its saved set through a redo and a second undo.
    Data().GetActionQueue().Redo();
    EXPECT_EQ(Collapsed(), "");
    Data().GetActionQueue().Undo();
    EXPECT_EQ(Collapsed(), "D");

    // The copy of the last row lands out of view: the list scrolls to it,
    // and the undo takes the copy and the scroll back.
    mView->SetScrollOffset(0);
    Data().Select((*this)["Tdd"]);
    mView->SetScrollOffset(0);
    const std::string before = TestSupport::DescribeExisting(Data());
    Command('Dupl');
    EXPECT_EQ(TestSupport::DescribeExisting(Data()), before + " Tdd");
    EXPECT_GT(mView->GetScrollOffset(), 0);
    Data().GetActionQueue().Undo();
    EXPECT_EQ(TestSupport::DescribeExisting(Data()), before);
    EXPECT_EQ(mView->GetScrollOffset(), 0);
}

TEST_F(OutlineTest, CollapseAllKeepsTheHiddenRowsHeightsForExpandAll) {
    // Far more hidden rows than shown ones: measuring them all again would
    // make Expand All on a large outline slow.
    std::string many = "A1";
    for (int i = 0; i < 200; ++i) {
        many += " S2";
    }
    Build(many);
    EXPECT_EQ(mView->CountRememberedRowHeights(), 201U);
    Command('ClAl');
    EXPECT_EQ(mView->CountRememberedRowHeights(), 201U);
    Command('ExAl');
    EXPECT_EQ(mView->CountRememberedRowHeights(), 201U);
}

TEST_F(OutlineTest, MovesAndFindHitsBringTheTaskIntoView) {
    Build("A1 B2 C3 D1");
    mView->GetWishVisibility().CollapseExpand((*this)["A"]);
    mView->GetWishVisibility().CollapseExpand((*this)["B"]);
    mView->CompleteRefresh();
    // A Find leaves the selection in the name: every collapsed ancestor
    // opens.
    Data().Select(Selection((*this)["C"], 1, 0, 1));
    EXPECT_EQ(Collapsed(), "");
    EXPECT_FALSE(CGRectIsEmpty(mView->GetWishBounds((*this)["C"].GetWishID())));

    Data().Select((*this)["D"]);
    mView->GetWishVisibility().CollapseExpand((*this)["A"]);
    // The move decides the place (into the hidden section here); the
    // outline opens the section to show the task where it went.
    Command('MvUp');
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 D3 C3");
    EXPECT_EQ(Collapsed(), "");
    EXPECT_FALSE(CGRectIsEmpty(mView->GetWishBounds((*this)["D"].GetWishID())));
}

TEST_F(OutlineTest, DropPositionsFollowTheRules) {
    struct Row {
        const char* outline;
        const char* dragged;
        const char* overRow; // null: above the first row
        int bulletLevel;
        const char* after; // "" for the top of the outline
        int level;
    };
    const std::vector<Row> rows = {
        {"A1 B2 C3 D2 E1", "E", nullptr, 1, "", 1},
        // Over its own subtree: it stays after the row above it.
        {"A1 B2 C3 D2 E1", "B", "C", 3, "A", 2},
        {"A1 B2 C3 D2 E1", "A", "B", 2, "", 1},
        // At most a child of the row above.
        {"A1 B2 C3 D2 E1", "E", "A", 5, "A", 2},
        // Never shallower than the task that follows.
        {"A1 B2 C2 D1", "D", "B", 1, "B", 2},
        // A section of three levels under level 7 ends at level 8.
        {"A1 B2 C3 D4 E5 F6 G7 X1 Y2 Z3", "X", "G", 8, "G", 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.outline) + " " + row.dragged);
        Build(row.outline);
        TestDrag drag;
        drag.Carry((*this)[row.dragged]);
        const CGPoint where =
            row.overRow ? BulletPlace((*this)[row.overRow], row.bulletLevel) : CGPointMake(9, -10);
        drag.BulletAt(*mView, where);
        Wish after;
        int level = 0;
        mView->GetNearestDropPosition(drag, after, level);
        EXPECT_EQ(after ? after->GetName().to_utf8() : "", row.after);
        EXPECT_EQ(level, row.level);
        mWindow->Close();
        mWindow = nullptr;
    }
}

TEST_F(OutlineTest, ADropAfterACollapsedSectionLandsBelowItsHiddenTasks) {
    Build("A1 B2 C1 D1");
    mView->GetWishVisibility().CollapseExpand((*this)["A"]);
    mView->CompleteRefresh();
    TestDrag drag;
    drag.Carry((*this)["D"]);
    drag.BulletAt(*mView, BulletPlace((*this)["A"], 1));
    ASSERT_TRUE(mView->DragIsAcceptable(drag));
    EXPECT_EQ(mView->DragReceive(drag), noErr);
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 D1 C1");
    MacFramework::String name;
    Data().GetActionQueue().Undo();
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 C1 D1");
}

TEST_F(OutlineTest, RefusesTextAndTasksOfOtherDocuments) {
    Build("A1 B1");
    DesktopContext other(false);
    TestSupport::OutlineFixture elsewhere(other, "X1");
    TestDrag text;
    ASSERT_EQ(AddDragItemFlavor(text, 1, 'TEXT', "A", 1, 0), noErr);
    TestDrag foreign;
    foreign.Carry(elsewhere["X"]);
    TestDrag own;
    own.Carry((*this)["B"]);
    EXPECT_FALSE(mView->DragIsAcceptable(text));
    EXPECT_FALSE(mView->DragIsAcceptable(foreign));
    EXPECT_TRUE(mView->DragIsAcceptable(own));
    // Files dropped from outside the program do not reach the outline.
    HIPoint global = CarbonDriver::ToGlobal(mView->GetControlRef(), CGPointMake(50, 5));
    Carbon::DropFiles(mWindow->GetWindowRef(), global, {"/tmp/some.opml"});
    EXPECT_EQ(DescribeOutline(Data()), "A1 B1");
}

TEST_F(OutlineTest, DraggingABulletMovesTheTaskAndOffersItsText) {
    Build("A1 B2 C3 D1 E\xC3\xA9"
          "1");
    SetAutomaticControlDragTrackingEnabledForWindow(mWindow->GetWindowRef(), true);
    // Within the outline: the bullet of D to a child of A, below C.
    const CGPoint start = Middle(Widget((*this)["D"], WishList::kSubclassWidget));
    const CGRect c = mView->GetWishBounds((*this)["C"].GetWishID());
    const CGPoint end = CGPointMake(start.x + mView->GetIndentation(), CGRectGetMaxY(c) - 2);
    mDriver.Drag(mView->GetControlRef(), {start, CGPointMake(start.x + 5, start.y - 5), end});
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 C3 D2 E\xC3\xA9"
                                       "1");
    EXPECT_FALSE(mView->IsDragHighlighted());
    Data().GetActionQueue().Undo();
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 C3 D1 E\xC3\xA9"
                                       "1");

    // Out to a text view: the section as text, tabs by absolute level.
    TextTarget& target = mWindow->template AddView<TextTarget>();
    target.SetBounds(CGRectMake(0, kHeight + 10, 100, 40));
    const CGPoint b = Middle(Widget((*this)["B"], WishList::kSubclassWidget));
    mDriver.Drag(mView->GetControlRef(),
                 {b, CGPointMake(b.x, b.y + 30), CGPointMake(20, kHeight + 20)});
    const std::u16string expected = u"\tB\r\t\tC\r";
    EXPECT_EQ(target.mUnicode,
              std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
    EXPECT_EQ(target.mRoman, "\tB\r\t\tC\r");
    EXPECT_TRUE(target.mIsWish);
    EXPECT_EQ(DescribeOutline(Data()), "A1 B2 C3 D1 E\xC3\xA9"
                                       "1");
    // Mac OS Roman for a name beyond ASCII.
    EXPECT_EQ(mView->GetSectionAsText((*this)["E\xC3\xA9"]).to_string(kCFStringEncodingMacRoman),
              "E\x8E\r");
}

TEST_F(OutlineTest, AHoveringDragScrollsALineAtTheEdgeThenOneEachTenthSecond) {
    // Forty tasks of one level, named in letters: "Ta" to "Tz", "Tax" to "Tnx".
    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += std::string(many.empty() ? "" : " ") + "T" + char('a' + i % 26) +
                (i >= 26 ? "x" : "") + "1";
    }
    Build(many);
    SetAutomaticControlDragTrackingEnabledForWindow(mWindow->GetWindowRef(), true);
    const std::int32_t line = mView->GetScrollLineSize();
    ASSERT_GT(mView->GetMaximumScrollPosition(), 20 * line);
    const HIViewRef view = mView->GetControlRef();
    const CGPoint start = Middle(Widget((*this)["Ta"], WishList::kSubclassWidget));
    mDriver.QueueMouse(kEventMouseDown, CarbonDriver::ToGlobal(view, start));
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, {start.x + 8, 60}));
    // Into the bottom zone, then five moves inside it: one line at once.
    for (int i = 0; i < 6; ++i) {
        mDriver.QueueMouse(kEventMouseDragged,
                           CarbonDriver::ToGlobal(view, {60.0f + float(i), kHeight - 3}));
    }
    // Resting there for a second: ten timer steps.
    for (int i = 0; i < 10; ++i) {
        mDriver.QueueAdvanceClock(0.1);
    }
    // Out of the window's views and let go: nothing is dropped.
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, {60, kHeight + 60}));
    mDriver.QueueMouse(kEventMouseUp, CarbonDriver::ToGlobal(view, {60, kHeight + 60}));
    mDriver.Pump();
    EXPECT_EQ(mView->GetScrollOffset(), 11 * line);
    EXPECT_FALSE(mView->IsAutoScrolling());
    EXPECT_FALSE(mView->IsDragHighlighted());
    EXPECT_EQ(DescribeOutline(Data()).substr(0, 8), "Ta1 Tb1 ");

    // Near the end it stops at the last row.
    mView->SetScrollOffset(mView->GetMaximumScrollPosition() - 2 * line);
    mDriver.QueueMouse(
        kEventMouseDown,
        CarbonDriver::ToGlobal(view, Middle(Widget((*this)["Tex"], WishList::kSubclassWidget))));
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, {60, kHeight - 2}));
    mDriver.QueueMouse(kEventMouseDragged, CarbonDriver::ToGlobal(view, {62, kHeight - 2}));
    for (int i = 0; i < 10; ++i) {
        mDriver.QueueAdvanceClock(0.1);
    }
    mDriver.QueueMouse(kEventMouseUp, CarbonDriver::ToGlobal(view, {60, kHeight + 60}));
    mDriver.Pump();
    EXPECT_EQ(mView->GetScrollOffset(), mView->GetMaximumScrollPosition());
}

TEST_F(OutlineTest, ANewDocumentFontLaysTheRowsOutAgain) {
    Build("A1 B2");
    const CGRect before = mView->GetWishBounds((*this)["B"].GetWishID());
    MacFramework::TextFontStyle large(kThemeApplicationFont, kThemeTextColorBlack);
    large.SetQDFontSize(36);
    mDocument->SetDocumentFont(large);
    const CGRect after = mView->GetWishBounds((*this)["B"].GetWishID());
    EXPECT_GT(after.origin.y, before.origin.y);
    EXPECT_GT(after.size.height, before.size.height);
}

TEST_F(OutlineTest, InsertFileIsOneStepPerFileAndABrokenFileFails) {
    Build("A1");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("outline-insert-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path opml = folder / "weekend.opml";
    std::ofstream(opml) << "<?xml version=\"1.0\"?><opml version=\"1.0\"><head/><body>"
                           "<outline text=\"Garden\"><outline text=\"Mow\"/></outline>"
                           "</body></opml>";
    const std::filesystem::path broken = folder / "broken.mwe";
    std::ofstream(broken) << "<?xml version=\"1.0\"?><merrow><wish name=\"Half";

    mDriver.AnswerNextNav(kNavUserActionChoose, opml.string());
    Command('ImEx');
    mDriver.Pump();
    EXPECT_EQ(TestSupport::DescribeExisting(Data()), "A Garden Mow");
    MacFramework::String name;
    ASSERT_TRUE(Data().GetActionQueue().CurrentUndoActionName(name));
    EXPECT_EQ(name.to_utf8(), "Insert File");
    Data().GetActionQueue().Undo();
    EXPECT_EQ(TestSupport::DescribeExisting(Data()), "A");

    // The broken file fails without stopping the good one after it.
    EXPECT_ANY_THROW(mView->InsertFiles({broken, opml}));
    EXPECT_EQ(TestSupport::DescribeExisting(Data()), "A Garden Mow");
    std::filesystem::remove_all(folder);
}

// What a data set shows a person: the outline, the places by name, and the
// first occurrences of each task's events, by task name (an import gives
// every record a new ID).
std::string DescribeShown(Context& data) {
    std::string text = DescribeOutline(data) + "\nplaces:";
    for (std::uint16_t i = 0; i < data.CountExistingPlaces(); ++i) {
        text += " " + data.FindPlaceByAlphabeticIndex(i)->GetName().to_utf8();
    }
    for (Wish wish = data.FindFirstExistingWish(); wish; wish = wish->NextExisting()) {
        std::vector<Context::Appointment> events;
        data.ExistingAppointmentsForWish(wish->GetWishID(), events);
        if (events.empty()) {
            continue;
        }
        text += "\n" + wish->GetName().to_utf8() + ": " + std::to_string(events.size()) +
                " event(s), at";
        Time at;
        for (int i = 0; i < 4; ++i) {
            at = data.NextOccurrence(wish->GetWishID(), at);
            text += " " + std::to_string(at.GetValue());
        }
    }
    return text;
}

// The SQLite document as opening it shows it when the check's question is
// answered with Repair: read from a copy, checked with every repair made,
// copied into a desktop data set.
std::string DescribeOpenedWithRepair(const std::filesystem::path& file) {
    const std::filesystem::path copy = file.string() + ".opened";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    DesktopContext opened(false);
    {
        SQLiteContext source(copy.c_str(), false);
        SanityChecker repairs;
        source.SanityCheck(repairs);
        opened.CopyFrom(source);
    }
    std::filesystem::remove(copy);
    return "A1 " + DescribeShown(opened);
}

// A document imported brings what opening it brings when the check's
// repairs are allowed: every task, place and event, whatever its links say
// and whatever its tasks' schedules. The SQLite documents of the corpus
// hold five tasks, a place and a weekly event on a task scheduled by no
// calendar; their next-section links are all 0 or their next links go
// round.
TEST_F(OutlineTest, ImportOfADocumentBringsWhatOpeningItBrings) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("outline-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path corpus = MERROW_SQLITE_DOCUMENT_CORPUS;
    const struct {
        const char* name;
        const char* file;
        const char* sql; // run on a copy of the file first, when not null
    } cases[] = {
        {"next sections all 0", "plain.mwsql", nullptr},
        {"next links going round", "circular-links.mwsql", nullptr},
        {"next sections set", "plain.mwsql",
         "UPDATE wishes SET nextSectionID = CASE wishID WHEN 1 THEN 4 WHEN 2 THEN 3 "
         "WHEN 3 THEN 4 ELSE 0 END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build("A1");
        const std::filesystem::path file = folder / c.file;
        std::filesystem::copy_file(corpus / c.file, file,
                                   std::filesystem::copy_options::overwrite_existing);
        if (c.sql != nullptr) {
            Vantrell::SQLite::Database(file.c_str()).Execute(c.sql);
        }
        mDriver.AnswerNextNav(kNavUserActionChoose, file.string());
        Command('ImEx');
        mDriver.Pump();
        const std::string imported = DescribeShown(Data());
        EXPECT_EQ(imported.substr(0, imported.find('\n')),
                  "A1 Task 11 Task 22 Task 32 Task 41 Task 52");
        EXPECT_NE(imported.find("places: Office"), std::string::npos) << imported;
        EXPECT_NE(imported.find("Task 2: 1 event(s)"), std::string::npos) << imported;
        EXPECT_EQ(imported, DescribeOpenedWithRepair(file));
        mWindow->Close();
        mWindow = nullptr;
    }
    std::filesystem::remove_all(folder);
}
