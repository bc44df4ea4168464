// The list view over the Data Browser (sorting by header clicks, selection
// by mouse and keys, undo handed to the parent, a subclass that throws), the
// list frame around it, and the little arrows.
#include "ControlFixture.h"

#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/ListView.h"
#include "Interface/Controls/LittleArrows.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Menus/Menu.h"

#include "Platform/String.h"

#include <Carbon/Compositing.h>
#include <Carbon/HITheme.h>
#include <Carbon/Menus.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

constexpr DataBrowserPropertyID kName = 'name';
constexpr DataBrowserPropertyID kDone = 'done';
constexpr UInt32 kDownArrow = 0x7D;
constexpr UInt32 kUpArrow = 0x7E;

// Rows are 18 high below a 16-point header.
HIPoint RowPoint(int row) {
    // The result is the middle of the row, in the list's coordinates: row 0 gives 25 and row 3
    // gives 79. It counts from the first row showing, so in a scrolled list it is not the item's
    // index. The x of 40 lies in the name column.
    return CGPointMake(40, 16 + 18 * row + 9);
}

// A list of fruit names by ID, sorted by name.
class FruitList : public ListView {
public:
    // The names are moved in before the body runs, because the browser may ask for an item's text
    // or compare two items as soon as they are added.
    FruitList(Control& parent, std::map<DataBrowserItemID, std::string> names)
        : ListView(parent)
        , mNames(std::move(names)) {
        AddTextColumn(kName, String::UTF8("Name").Get(), 60, 200, kDataBrowserListViewAppendColumn,
                      kDataBrowserListViewSortableColumn);
        AddCheckboxColumn(kDone, String::UTF8("Done").Get(), 40, 40,
                          kDataBrowserListViewAppendColumn, kDataBrowserPropertyIsMutable);
        std::vector<DataBrowserItemID> ids;
        for (const auto& entry : mNames) {
            ids.push_back(entry.first);
        }
        // The IDs go in as the map yields them, in rising order. They stay in that order until a
        // header is clicked or Sort is called.
        AddItems(static_cast<UInt32>(ids.size()), ids.data(), kDataBrowserItemNoProperty);
        // The tests' click points depend on this size. The Done column is fixed at 40 wide and
        // lies at the right, under x 210 and 220, and the four rows of fruit end at 16 + 4 * 18 =
        // 88, so y 190 is below them.
        SetBounds(CGRectMake(10, 10, 240, 200));
    }

    void GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override {
        if (property == kName) {
            // An ID without a name makes at() throw, so a name has to be in the map before its
            // item is added.
            SetDataBrowserItemDataText(data, String::UTF8(mNames.at(item)).Get());
        } else if (property == kDone) {
            // A box that was never clicked has no entry yet; the lookup creates one that is off.
            SetDataBrowserItemDataButtonValue(data, mDone[item] ? 1 : 0);
        }
    }
    void SetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override {
        UInt16 value = 0;
        // Writes to other columns are ignored, and when the value cannot be read the old state
        // stays. Any value other than 1 counts as off.
        if (property == kDone && GetDataBrowserItemDataButtonValue(data, &value) == noErr) {
            mDone[item] = value == 1;
        }
    }
    // Says only whether a comes strictly before b, and by name whichever column is asked about.
    // The falling order is not made here; the browser turns the result round.
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID) override {
        return mNames.at(a) < mNames.at(b);
    }
    void Notification(DataBrowserItemID item, DataBrowserItemNotification message) override {
        mNotifications.emplace_back(item, message);
    }

    // Reads the rows from the top until the browser reports an error for a row past the last one,
    // so the result is the order on screen, not the order of the IDs.
    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        DataBrowserItemID id = 0;
        for (UInt32 row = 0; GetDataBrowserTableViewItemID(GetControlRef(), row, &id) == noErr;
             ++row) {
            order.push_back(mNames.at(id));
        }
        return order;
    }
    // The names come in row order, not in the order they were clicked: adding the top row last
    // still puts it first in the result.
    std::vector<std::string> Selected() const {
        std::vector<std::string> selected;
        DataBrowserItemID id = 0;
        for (UInt32 row = 0; GetDataBrowserTableViewItemID(GetControlRef(), row, &id) == noErr;
             ++row) {
            if (IsDataBrowserItemSelected(GetControlRef(), id)) {
                selected.push_back(mNames.at(id));
            }
        }
        return selected;
    }

    std::map<DataBrowserItemID, std::string> mNames;
    std::map<DataBrowserItemID, bool> mDone;
    std::vector<std::pair<DataBrowserItemID, DataBrowserItemNotification>> mNotifications;
};

// The IDs run in neither alphabetical nor reverse alphabetical order, so an unsorted list differs
// from both sorted ones. Sorted by name the rows hold the IDs 2, 3, 4 and 1.
const std::map<DataBrowserItemID, std::string> kFruit = {
    {1, "pear"}, {2, "apple"}, {3, "fig"}, {4, "kiwi"}};

TEST(ListViewTest, AHeaderClickSortsAndASecondReversesTheOrder) {
    ControlFixture fixture;
    FruitList list(fixture.Root(), kFruit);
    ControlRef view = list.GetControlRef();
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"pear", "apple", "fig", "kiwi"}));

    // The check-box column is not sortable: its header does nothing.
    fixture.Driver().Click(view, CGPointMake(220, 8));
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"pear", "apple", "fig", "kiwi"}));

    fixture.Driver().Click(view, CGPointMake(30, 8));
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"apple", "fig", "kiwi", "pear"}));
    fixture.Driver().Click(view, CGPointMake(30, 8));
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"pear", "kiwi", "fig", "apple"}));
    DataBrowserSortOrder order = 0;
    // Checks the browser's own setting as well, since the row order alone would not show that it
    // knows the direction.
    GetDataBrowserSortOrder(view, &order);
    EXPECT_EQ(order, kDataBrowserOrderDecreasing);

    // Items added later take their place in the order.
    list.mNames[5] = "lime";
    DataBrowserItemID lime = 5;
    // The name was stored first because Compare looks it up while the item finds its place. In the
    // falling order lime belongs between pear and kiwi.
    list.AddItems(1, &lime, kDataBrowserItemNoProperty);
    EXPECT_EQ(list.Order(), (std::vector<std::string>{"pear", "lime", "kiwi", "fig", "apple"}));
}

TEST(ListViewTest, ClicksAndArrowsSelectRows) {
    ControlFixture fixture;
    FruitList list(fixture.Root(), kFruit);
    list.Sort(kName, kDataBrowserOrderIncreasing); // apple, fig, kiwi, pear
    ControlRef view = list.GetControlRef();
    CarbonDriver& driver = fixture.Driver();

    driver.Click(view, RowPoint(1));
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"fig"}));
    EXPECT_TRUE(list.HasKeyboardFocus());
    // Shift extends from the row clicked before: from row 1 to row 3, with kiwi in between.
    driver.Click(view, RowPoint(3), shiftKey);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"fig", "kiwi", "pear"}));
    // Command acts on one row alone. It takes kiwi out and leaves fig and pear as two separate
    // pieces.
    driver.Click(view, RowPoint(2), cmdKey);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"fig", "pear"}));
    driver.Click(view, RowPoint(0), cmdKey);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"apple", "fig", "pear"}));

    // A plain click replaces the three selected rows with one, which gives the arrow keys a known
    // starting point.
    driver.Click(view, RowPoint(0));
    driver.PressKey(kDownArrow, 0x1F);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"fig"}));
    driver.PressKey(kDownArrow, 0x1F, shiftKey);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"fig", "kiwi"}));
    // Fig and kiwi are selected here. The plain arrow goes to the row above the top of the
    // selection, apple, and not to the row above kiwi.
    driver.PressKey(kUpArrow, 0x1E);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"apple"}));
    driver.PressKey(kUpArrow, 0x1E);
    EXPECT_EQ(list.Selected(), (std::vector<std::string>{"apple"})) << "stays at the top";

    // A click below the rows clears the selection.
    driver.Click(view, CGPointMake(40, 190));
    EXPECT_TRUE(list.Selected().empty());

    // The owner heard each change, the last one a cleared selection.
    ASSERT_FALSE(list.mNotifications.empty());
    EXPECT_EQ(list.mNotifications.back().second, kDataBrowserSelectionSetChanged);
    // Apple, ID 2, was deselected along the way. Where that message falls among the others is left
    // open, so the list is searched.
    EXPECT_NE(std::find(list.mNotifications.begin(), list.mNotifications.end(),
                        std::make_pair(DataBrowserItemID{2},
                                       DataBrowserItemNotification{kDataBrowserItemDeselected})),
              list.mNotifications.end());

    // A double click reports the item; a click on a mutable check box
    // toggles it through the subclass.
    list.mNotifications.clear();
    // Row 2 is kiwi, which has ID 4.
    driver.DoubleClick(view, RowPoint(2));
    EXPECT_NE(std::find(list.mNotifications.begin(), list.mNotifications.end(),
                        std::make_pair(DataBrowserItemID{4},
                                       DataBrowserItemNotification{kDataBrowserItemDoubleClicked})),
              list.mNotifications.end());
    // Row 3 is pear, ID 1, and x 210 is in the Done column. The click comes back through
    // SetItemData, so mDone shows whether the new value reached the subclass; the second click
    // must switch it off again.
    driver.Click(view, CGPointMake(210, RowPoint(3).y));
    EXPECT_TRUE(list.mDone[1]);
    driver.Click(view, CGPointMake(210, RowPoint(3).y));
    EXPECT_FALSE(list.mDone[1]);

    // Removing the selected items changes the selection too.
    list.mNotifications.clear();
    // The browser sends the messages for this itself: there is no click, and the earlier messages
    // were cleared just before, so whatever is in the list now came from the removal.
    list.RemoveAllItems();
    ASSERT_FALSE(list.mNotifications.empty());
    EXPECT_EQ(list.mNotifications.back().second, kDataBrowserSelectionSetChanged);
}

// Clicks with modifiers under each set of selection flags, each case on a
// fresh list (apple, fig, kiwi, pear); row -1 is below the rows.
TEST(ListViewTest, SelectionFlagsDecideWhatClicksSelect) {
    struct Click {
        int row;
        UInt32 modifiers;
    };
    // The clicks are carried out in order on the sorted list, and the names selected afterwards
    // are compared in row order. An empty list of names means that nothing may be left selected.
    struct Case {
        const char* name;
        DataBrowserSelectionFlags flags;
        std::vector<Click> clicks;
        std::vector<std::string> selected;
    };
    // Two cases traced. "No disjoint refuses a split": shift selects apple to kiwi; taking fig out
    // would leave two pieces, so the command click changes nothing. "Always extend adds plain
    // clicks": apple, kiwi and pear are added one by one, then the command click takes apple out,
    // leaving kiwi and pear.
    const Case cases[] = {
        {"command toggles",
         kDataBrowserCmdTogglesSelection,
         {{1, 0}, {3, cmdKey}, {1, cmdKey}},
         {"pear"}},
        {"without toggling a command click only adds",
         0,
         {{1, 0}, {1, cmdKey}, {3, cmdKey}},
         {"fig", "pear"}},
        {"only one ignores shift and command",
         kDataBrowserSelectOnlyOne,
         {{0, 0}, {2, shiftKey}, {3, cmdKey}},
         {"pear"}},
        {"only one still toggles its row off",
         kDataBrowserSelectOnlyOne | kDataBrowserCmdTogglesSelection,
         {{2, 0}, {2, cmdKey}},
         {}},
        {"no disjoint fills the gap",
         kDataBrowserNoDisjointSelection,
         {{0, 0}, {2, cmdKey}},
         {"apple", "fig", "kiwi"}},
        {"no disjoint refuses a split",
         kDataBrowserNoDisjointSelection | kDataBrowserCmdTogglesSelection,
         {{0, 0}, {2, shiftKey}, {1, cmdKey}},
         {"apple", "fig", "kiwi"}},
        {"always extend adds plain clicks",
         kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection |
             kDataBrowserAlwaysExtendSelection,
         {{0, 0}, {2, 0}, {3, 0}, {0, cmdKey}},
         {"kiwi", "pear"}},
        {"never empty keeps the last row",
         kDataBrowserNeverEmptySelectionSet | kDataBrowserCmdTogglesSelection,
         {{1, 0}, {1, cmdKey}, {-1, 0}},
         {"fig"}},
        {"a click below the rows clears", kDataBrowserCmdTogglesSelection, {{1, 0}, {-1, 0}}, {}},
    };
    for (const Case& c : cases) {
        ControlFixture fixture;
        FruitList list(fixture.Root(), kFruit);
        list.Sort(kName, kDataBrowserOrderIncreasing);
        // Set before the first click, since the flags decide how that click is treated too. They
        // replace the list's default flags and are not added to them.
        list.SetSelectionFlags(c.flags);
        for (const Click& click : c.clicks) {
            fixture.Driver().Click(list.GetControlRef(),
                                   click.row < 0 ? CGPointMake(40, 190) : RowPoint(click.row),
                                   click.modifiers);
        }
        EXPECT_EQ(list.Selected(), c.selected) << c.name;
    }
}

TEST(ListViewTest, DragSelectSelectsTheRowsPassedOver) {
    struct Case {
        const char* name;
        DataBrowserSelectionFlags flags;
        std::vector<std::string> selected;
    };
    // All but the last case press on apple and pass over fig to kiwi. With drag select the whole
    // stretch is taken; without it only apple, where the button went down; with only one allowed,
    // the row under the mouse at the end.
    const Case cases[] = {
        {"drag select",
         kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection,
         {"apple", "fig", "kiwi"}},
        {"without it the press alone counts", kDataBrowserCmdTogglesSelection, {"apple"}},
        {"only one follows the mouse",
         kDataBrowserDragSelect | kDataBrowserSelectOnlyOne,
         {"kiwi"}},
        {"extending keeps what was there",
         kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection |
             kDataBrowserAlwaysExtendSelection,
         {"apple", "fig", "pear"}},
    };
    // Shared by all the cases, unlike in the test above, so the clock and the mouse carry on from
    // one case to the next.
    ControlFixture fixture;
    for (const Case& c : cases) {
        FruitList list(fixture.Root(), kFruit);
        list.Sort(kName, kDataBrowserOrderIncreasing);
        list.SetSelectionFlags(c.flags);
        ControlRef view = list.GetControlRef();
        // Past the double-click time of the last case's press at this point.
        fixture.Driver().AdvanceClock(5);
        // Extending needs something selected beforehand. Pear is clicked first and the drag stops
        // at fig, so kiwi stays out and pear can only be there because it was kept.
        if (c.flags & kDataBrowserAlwaysExtendSelection) {
            fixture.Driver().Click(view, RowPoint(3));
            fixture.Driver().Drag(view, {RowPoint(0), RowPoint(1)});
        } else {
            fixture.Driver().Drag(view, {RowPoint(0), RowPoint(1), RowPoint(2)});
        }
        EXPECT_EQ(list.Selected(), c.selected) << c.name;
    }
    // A list whose flags were never set, to see what the defaults are.
    FruitList list(fixture.Root(), kFruit);
    DataBrowserSelectionFlags flags = 0;
    ASSERT_EQ(GetDataBrowserSelectionFlags(list.GetControlRef(), &flags), noErr);
    EXPECT_EQ(flags,
              DataBrowserSelectionFlags{kDataBrowserDragSelect | kDataBrowserCmdTogglesSelection});
}

TEST(ListViewTest, TheWheelAndTheArrowsScrollALongList) {
    ControlFixture fixture;
    std::map<DataBrowserItemID, std::string> many;
    for (DataBrowserItemID id = 1; id <= 50; ++id) {
        // Adding 1000 gives all the numbers four digits, so the names would sort as text in the
        // same order as their IDs.
        many[id] = "item " + std::to_string(1000 + id);
    }
    FruitList list(fixture.Root(), many);
    ControlRef view = list.GetControlRef();
    UInt32 top = 0;
    // A negative turn scrolls down, and the position is counted in rows: three steps make row 3
    // the first one shown.
    fixture.Driver().Wheel(view, RowPoint(2), -3);
    GetDataBrowserScrollPosition(view, &top, nullptr);
    EXPECT_EQ(top, 3U);
    // 200 high: a 16-point header and 10 whole rows; the last row shown
    // moving down scrolls by one.
    fixture.Driver().Click(view, RowPoint(9));
    fixture.Driver().PressKey(kDownArrow, 0x1F);
    GetDataBrowserScrollPosition(view, &top, nullptr);
    EXPECT_EQ(top, 4U);
    // Far more than the four rows above the top; the position stops at 0 and does not go below it.
    fixture.Driver().Wheel(view, RowPoint(2), 100);
    GetDataBrowserScrollPosition(view, &top, nullptr);
    EXPECT_EQ(top, 0U);
}

// A parent that takes undo and redo from the menu.
class UndoParent : public BlankControl {
public:
    explicit UndoParent(Control& parent)
        : BlankControl(parent, Geometry(300, 300)) {}
    // Returning noErr tells the sender that the command was handled, so it goes no further. The
    // IDs are kept in the order they arrive.
    OSStatus ProcessCommand(const HICommand& command, UInt32) override {
        mProcessed.push_back(command.commandID);
        return noErr;
    }
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override {
        mUpdated.push_back(command.commandID);
        // The null menu makes the call look for the command through the whole menu bar. The items
        // have to be enabled here for a choice from the menu to go through.
        EnableMenuCommand(nullptr, command.commandID);
        return noErr;
    }
    std::vector<UInt32> mProcessed, mUpdated;
};

TEST(ListViewTest, MenuUndoReachesTheListsParent) {
    ControlFixture fixture;
    UndoParent parent(fixture.Root());
    parent.SetBounds(CGRectMake(0, 0, 300, 300));
    // The list is a child of the recording parent, which is the path the commands are to take.
    FruitList list(parent, kFruit);
    Menu edit(130, 0);
    edit.AppendItem(String::UTF8("Undo").Get(), 0, 'undo');
    edit.AppendItem(String::UTF8("Redo").Get(), 0, 'redo');
    edit.AppendToMenuBar();
    fixture.Driver().Click(list.GetControlRef(), RowPoint(0));
    // The command sets out from the control with the focus. Without it the checks below would say
    // nothing about the list, so the test stops here if the click did not give it.
    ASSERT_TRUE(list.HasKeyboardFocus());

    EXPECT_TRUE(fixture.Driver().ChooseMenuCommand('undo'));
    EXPECT_TRUE(fixture.Driver().ChooseMenuCommand('redo'));
    // Both commands arrive once each and in order, so the list neither keeps them for itself nor
    // passes them on twice.
    EXPECT_EQ(parent.mProcessed, (std::vector<UInt32>{'undo', 'redo'}));
    // The status may be asked for more than once, so it is enough that undo is somewhere among the
    // requests.
    EXPECT_NE(std::find(parent.mUpdated.begin(), parent.mUpdated.end(), 'undo'),
              parent.mUpdated.end());
    // The menu bar is shared by the whole process; left in place, the Edit menu would still be
    // there for the tests that follow.
    ClearMenuBar();
}

// A subclass whose every operation throws.
class ThrowingList : public ListView {
public:
    // No items are added here, so the constructor itself sets off none of the throwing methods.
    explicit ThrowingList(Control& parent)
        : ListView(parent) {
        AddTextColumn(kName, String::UTF8("Name").Get(), 60, 200, kDataBrowserListViewAppendColumn,
                      kDataBrowserListViewSortableColumn);
        SetBounds(CGRectMake(0, 0, 200, 100));
    }
    void GetItemData(DataBrowserItemID, DataBrowserPropertyID, DataBrowserItemDataRef) override {
        throw std::runtime_error("no data");
    }
    bool Compare(DataBrowserItemID, DataBrowserItemID, DataBrowserPropertyID) override {
        throw std::runtime_error("no order");
    }
    void Notification(DataBrowserItemID, DataBrowserItemNotification) override {
        throw std::runtime_error("not listening");
    }
};

TEST(ListViewTest, AThrowingSubclassIsLoggedAndTheListGoesOn) {
    ControlFixture fixture;
    ThrowingList list(fixture.Root());
    ::testing::internal::CaptureStderr();
    // The IDs are deliberately out of order, so that a list sorted by ID could be told from one
    // left alone.
    const DataBrowserItemID items[] = {3, 1, 2};
    list.AddItems(3, items, kDataBrowserItemNoProperty);
    list.Sort(kName, kDataBrowserOrderIncreasing);
    // The text of an item is needed for drawing, so rendering the window is what brings
    // GetItemData to throw.
    CGContextRef context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    CGContextRelease(context);
    std::string log = ::testing::internal::GetCapturedStderr();
    // Each log line names the method and carries the exception's text. That the test gets this far
    // shows that none of the exceptions left the browser's callbacks.
    EXPECT_NE(log.find("ListView::Compare: no order"), std::string::npos) << log;
    EXPECT_NE(log.find("ListView::GetItemData: no data"), std::string::npos) << log;
    EXPECT_NE(log.find("ListView::Notification: not listening"), std::string::npos) << log;
    // The order is the browser's as it was.
    DataBrowserItemID first = 0;
    GetDataBrowserTableViewItemID(list.GetControlRef(), 0, &first);
    // The first item given is still on top: a comparison that throws must not move anything.
    EXPECT_EQ(first, 3U);
}

TEST(ListViewTest, ASubclassThatOverridesNothingKeepsTheOrderItWasGiven) {
    ControlFixture fixture;
    ListView list(fixture.Root());
    list.AddTextColumn(kName, String::UTF8("Name").Get(), 60, 200, kDataBrowserListViewAppendColumn,
                       kDataBrowserListViewSortableColumn);
    // The second 4 is dropped as a duplicate. 0 is the browser's value for no item and cannot be
    // the ID of one.
    const DataBrowserItemID items[] = {9, 4, 7, 4, 0};
    list.AddItems(5, items, kDataBrowserItemNoProperty);
    // The base class's Compare puts no item before another, so even a falling sort leaves 9, 4, 7
    // as they were.
    list.Sort(kName, kDataBrowserOrderDecreasing);
    std::vector<DataBrowserItemID> order;
    DataBrowserItemID id = 0;
    for (UInt32 row = 0; GetDataBrowserTableViewItemID(list.GetControlRef(), row, &id) == noErr;
         ++row) {
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<DataBrowserItemID>{9, 4, 7})) << "no duplicates, no item 0";
    EXPECT_EQ(list.ColumnCount(), 1U);
    EXPECT_EQ(list.ColumnWidth(0), 100);
    EXPECT_EQ(list.RowHeight(), 18);
    list.HideHeaderButtons();
    // Starts at a value other than the expected 0, so a call that wrote nothing would be noticed.
    // The count further down starts at 1 for the same reason.
    UInt16 header = 1;
    GetDataBrowserListViewHeaderBtnHeight(list.GetControlRef(), &header);
    EXPECT_EQ(header, 0);
    list.ShowHeaderButtons();
    GetDataBrowserListViewHeaderBtnHeight(list.GetControlRef(), &header);
    EXPECT_EQ(header, 16);
    // There is one column, so index 1 is just past the end.
    EXPECT_THROW(list.ColumnWidth(1), std::exception);
    EXPECT_THROW(list.Sort('none', kDataBrowserOrderIncreasing), std::exception);
    list.RemoveAllItems();
    UInt32 count = 1;
    // kDataBrowserNoItem as the container stands for the top level of the list.
    GetDataBrowserItemCount(list.GetControlRef(), kDataBrowserNoItem, false,
                            kDataBrowserItemAnyState, &count);
    EXPECT_EQ(count, 0U);
}

CGRect Frame(const Control& control) {
    CGRect frame;
    control.GetParentRelativeBounds(frame);
    return frame;
}

TEST(ListBoxFrameTest, PlacesOneTwoOrThreeChildren) {
    // In the row with two children, the first keeps its ideal width of 16 although it could
    // stretch, and starts at 200 - 16 = 184; the second gets the 184 points to its left. With
    // three, the first is treated as if it were alone.
    struct Row {
        const char* name;
        int children;
        CGRect first, second;
    };
    // Inside 200 by 100 at the origin. Null: left where it was.
    const Row rows[] = {
        {"one child takes the whole inside", 1, CGRectMake(0, 0, 200, 100), CGRectNull},
        {"two: the first hugs the right edge at its ideal width", 2, CGRectMake(184, 0, 16, 100),
         CGRectMake(0, 0, 184, 100)},
        {"three: only the first is placed", 3, CGRectMake(0, 0, 200, 100), CGRectNull},
    };
    for (const Row& row : rows) {
        ControlFixture fixture;
        ListBoxFrame frame(fixture.Root(), kHIThemeFrameListBox);
        std::vector<std::unique_ptr<BlankControl>> children;
        for (int i = 0; i < row.children; ++i) {
            Geometry g(16, 40);
            g.MakeVariableWidth();
            g.MakeVariableHeight();
            children.push_back(std::make_unique<BlankControl>(frame, g));
        }
        const Geometry& g = frame.GetGeometry();
        // Taken before the bounds are set, so that a second child which should not be placed can
        // be compared with where it was. The third child's frame is not looked at.
        CGRect before = row.children > 1 ? Frame(*children[1]) : CGRectNull;
        EXPECT_EQ(g.mDrawLeft, 3) << row.name;
        EXPECT_EQ(g.mFullBottom, 12) << row.name;
        frame.SetBounds(CGRectMake(0, 0, 200, 100));
        EXPECT_TRUE(CGRectEqualToRect(Frame(*children[0]), row.first)) << row.name;
        if (row.children > 1) {
            // A null frame in the table means unchanged, so the frame saved earlier is expected
            // instead.
            CGRect second = CGRectIsNull(row.second) ? before : row.second;
            EXPECT_TRUE(CGRectEqualToRect(Frame(*children[1]), second)) << row.name;
        }
        while (!children.empty()) {
            // Last child first, and all of them before the frame that is their parent.
            children.pop_back();
        }
    }
}

TEST(ListBoxFrameTest, TheRingFollowsTheFocusWhileTheWindowIsActive) {
    ControlFixture fixture;
    ListBoxFrame frame(fixture.Root(), kHIThemeFrameListBox);
    ListView list(frame);
    // The list's own frame and ring are switched off, so a ring found in the recording can only
    // come from the frame around it.
    list.HideFrameAndFocusRing();
    frame.GetGeometry();
    frame.SetBounds(CGRectMake(20, 20, 200, 100));
    CGContextRef context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    // The window is recorded three times, unfocused, focused and inactive, and the texts are
    // searched for the ring at the end.
    std::string unfocused = Carbon::GetRecording(context);
    CGContextRelease(context);

    // The point is in the list's coordinates. The click is made only to give the list the focus.
    fixture.Driver().Click(list.GetControlRef(), CGPointMake(20, 50));
    ASSERT_TRUE(list.HasKeyboardFocus());
    context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    std::string focused = Carbon::GetRecording(context);
    CGContextRelease(context);

    // Another window in front: the focus stays, the ring goes.
    Rect bounds{100, 500, 200, 700};
    WindowRef other = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &other);
    ShowWindow(other);
    SelectWindow(other);
    // The change of active window arrives as events, so they have to be run before the window is
    // drawn again.
    fixture.Driver().Pump();
    context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    std::string inactive = Carbon::GetRecording(context);
    CGContextRelease(context);
    EXPECT_TRUE(list.HasKeyboardFocus());
    DisposeWindow(other);
    fixture.Driver().Pump();

    // The ring: a 3-point stroke in the focus colour over the frame, all of
    // it within the frame's draw margins.
    const std::string ring = "stroke width 3 rgba(0.35,0.55,0.9,0.85)";
    EXPECT_EQ(unfocused.find(ring), std::string::npos);
    // The clip is the frame widened by its draw margin of 3: x is 20 - 3 = 17 and the size 206 by
    // 106. The path starts 1.5 further in, at 18.5, so the outer edge of the 3-point stroke falls
    // exactly on the clip.
    EXPECT_NE(focused.find(ring + " clip 17,39,206,106 M 18.5,40.5"), std::string::npos) << focused;
    EXPECT_EQ(inactive.find(ring), std::string::npos);
}

TEST(LittleArrowsTest, SizedByTheThemeAndSteppedByTheArrows) {
    ControlFixture fixture;
    LittleArrows arrows(fixture.Root());
    const Geometry& g = arrows.GetGeometry();
    EXPECT_EQ(g.mIdealWidth, 13);
    EXPECT_EQ(g.mIdealHeight, 23);
    // At the ideal size the arrows lie one above the other in 23 points: y 4 hits the upper one,
    // which adds 1, and y 20 the lower one, which takes 1 away. From 5 the value goes to 6 and
    // then down to 4.
    arrows.SetBounds(CGRectMake(0, 0, 13, 23));
    ControlRef view = arrows.GetControlRef();
    EXPECT_EQ(GetControl32BitValue(view), 5);
    fixture.Driver().Click(view, CGPointMake(6, 4));
    EXPECT_EQ(GetControl32BitValue(view), 6);
    fixture.Driver().Click(view, CGPointMake(6, 20));
    fixture.Driver().Click(view, CGPointMake(6, 20));
    EXPECT_EQ(GetControl32BitValue(view), 4);
    // Puts the value at its maximum directly, so that a single click is enough to try to go past
    // it.
    SetControl32BitValue(view, 10);
    fixture.Driver().Click(view, CGPointMake(6, 4));
    EXPECT_EQ(GetControl32BitValue(view), 10) << "held to the maximum";
}

} // namespace
