// The task list under the user's hands, through the Carbon driver: editing a
// name in place, the keys the list handles, clicks on each widget, the menu
// commands, resolving a sync conflict, and closing the window mid-edit.
#include "WishListFixture.h"

#include "Engine/NewWishAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HITheme.h>

#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include <gtest/gtest.h>

#include <string>

using MacFramework::String;
using TestSupport::WishListFixture;
using Vantrell::Merrow::Interface::WishList;

namespace {
// Virtual key codes name the physical key. PressKey takes the character separately, so 0x24 is
// sent with 13 and 0x33 with 8.
constexpr UInt32 kReturnCode = 0x24;
constexpr UInt32 kBackspaceCode = 0x33;
constexpr UInt32 kEscapeCode = 0x35;
constexpr UInt32 kForwardDeleteCode = 0x75;
constexpr UInt32 kUpArrowCode = 0x7E;
constexpr UInt32 kDownArrowCode = 0x7D;
// Modifier masks as Carbon events carry them: bit 9 for Shift, bit 11 for Option.
constexpr UInt32 kShift = 0x200;
constexpr UInt32 kOption = 0x800;

std::string NameOf(const Wish& wish) {
    return wish->GetName().to_utf8();
}

// The name of the step Undo would take back next. An empty history gives "(none)", so a test can
// compare it like any other name.
std::string UndoName(Context& context) {
    String name;
    if (!context.GetActionQueue().CurrentUndoActionName(name)) {
        return "(none)";
    }
    return name.to_utf8();
}

// Tells only whether the field's control is visible. Keyboard focus is a separate matter, which
// the tests check on its own.
bool FieldShown(WishList& list) {
    return IsControlVisible(list.GetTextField().GetControlRef());
}

// The command's menu status as the list answers it: handled, enabled, text.
struct MenuStatus {
    OSStatus status;
    bool enabled;
    std::string text;
};

// The list answers partly by its return value and partly by changing the menu item, so a throwaway
// menu with one item is built for it to write on. An item the list leaves alone reads back enabled
// with the text "Item", so for an unhandled command only the status means anything.
MenuStatus StatusOf(WishList& list, UInt32 command) {
    MenuRef menu = nullptr;
    CreateNewMenu(1, 0, &menu);
    AppendMenuItemTextWithCFString(menu, String::UTF8("Item").Get(), 0, command, nullptr);
    HICommand hi{};
    hi.commandID = command;
    hi.attributes = kHICommandFromMenu;
    hi.menu.menuRef = menu;
    // Carbon numbers menu items from 1.
    hi.menu.menuItemIndex = 1;
    // A braced initializer is evaluated left to right, so the list updates the item before
    // IsMenuItemEnabled reads it. Swapping the two fields of MenuStatus would read the item too
    // early.
    MenuStatus result{list.UpdateMenuCommandStatus(hi), IsMenuItemEnabled(menu, 1) != 0, ""};
    CFStringRef text = nullptr;
    CopyMenuItemTextAsCFString(menu, 1, &text);
    result.text = String(text).to_utf8();
    ReleaseMenu(menu);
    return result;
}

// Sends the command with only its ID filled in, as one that comes from no menu. The result is
// noErr when the list handled it and eventNotHandledErr when it did not.
OSStatus Process(WishList& list, UInt32 command) {
    HICommand hi{};
    hi.commandID = command;
    return list.ProcessCommand(hi, 0);
}
} // namespace

TEST(WishListEditing, TypingANameIsOneChangeNameStep) {
    WishListFixture f("A1 B1 C1");
    f.Click(f.WidgetPoint(f["B"], WishList::kName));
    EXPECT_EQ(f.Data().GetSelectedWish(), f["B"]);
    ASSERT_TRUE(FieldShown(*f.mList));
    EXPECT_TRUE(f.mList->GetTextField().HasKeyboardFocus());

    // The click put the caret after the name.
    f.mDriver.Type(" milk");
    EXPECT_EQ(f.mList->GetTextField().GetText().to_utf8(), "B milk");
    EXPECT_EQ(NameOf(f["B"]), "B") << "the name changes when the edit ends";
    f.mDriver.PressKey(kReturnCode, 13);
    EXPECT_EQ(NameOf(f["B"]), "B milk");
    EXPECT_FALSE(FieldShown(*f.mList));
    // The focus must come back to the list, or the arrow and delete keys would have nowhere to go
    // after an edit.
    EXPECT_TRUE(f.mList->HasKeyboardFocus());
    EXPECT_EQ(UndoName(f.Data()), "Change Name");
    // One Undo takes back all of " milk", so the typed characters are not separate steps in the
    // document's history.
    f.Data().GetActionQueue().Undo();
    EXPECT_EQ(NameOf(f["B"]), "B");
}

TEST(WishListEditing, OptionReturnBreaksTheLineAndTheRowGrows) {
    WishListFixture f("A1 B1");
    // Measured before the edit, as the height of a row with one line.
    const std::int32_t h = f.mList->GetRowHeight();
    f.Click(f.WidgetPoint(f["A"], WishList::kName));
    f.mDriver.Type("one");
    f.mDriver.PressKey(kReturnCode, 13, kOption);
    f.mDriver.Type("two");
    EXPECT_TRUE(FieldShown(*f.mList)) << "the edit goes on";
    // The record still holds the old name here, so a height taken from it would stay at one line.
    EXPECT_GE(f.mList->GetWishBounds(f["A"].GetWishID()).size.height, 2 * h)
        << "the row follows the field's text";
    EXPECT_EQ(f.mList->GetWishBounds(f["B"].GetWishID()).origin.y,
              CGRectGetMaxY(f.mList->GetWishBounds(f["A"].GetWishID())));
    f.mDriver.PressKey(kReturnCode, 13);
    // The line break is kept in the name as a carriage return, not a line feed.
    EXPECT_EQ(NameOf(f["A"]), "Aone\rtwo");
}

TEST(WishListEditing, ShiftReturnCommitsTheNameAndStartsANewTask) {
    WishListFixture f("A1 B1");
    f.Click(f.WidgetPoint(f["A"], WishList::kName));
    f.mDriver.Type("rst");
    f.mDriver.PressKey(kReturnCode, 13, kShift);
    EXPECT_EQ(NameOf(f["A"]), "Arst");
    EXPECT_EQ(UndoName(f.Data()), "New task");
    // The new task becomes the selection, which is how the test gets hold of it without knowing
    // its name.
    const Wish created = f.Data().GetSelectedWish();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->PrevExisting(), f["A"]) << "after the selected task";
    EXPECT_TRUE(FieldShown(*f.mList));
    EXPECT_TRUE(f.mList->GetTextField().HasKeyboardFocus());
    // Selecting everything first makes the typing replace whatever text the new task starts with,
    // so the name is exactly "Second".
    f.mList->GetTextField().SelectAll();
    f.mDriver.Type("Second");
    f.mDriver.PressKey(kReturnCode, 13);
    EXPECT_EQ(NameOf(created), "Second");
    // The first Undo takes back the name "Second" and the next one the new task. The rename to
    // "Arst" is an older step and stays.
    f.Data().GetActionQueue().Undo();
    f.Data().GetActionQueue().Undo();
    EXPECT_EQ(NameOf(f["A"]), "Arst") << "one step each: the name, the new task";
}

TEST(WishListEditing, DeleteKeysOnTheListDeleteTheSelectedTask) {
    for (UInt32 key : {kBackspaceCode, kForwardDeleteCode}) {
        SCOPED_TRACE(key);
        // Each entry is a name and its depth, so C2 after B1 makes C a subtask of B, while D1 is
        // back at the top level.
        WishListFixture f("A1 B1 C2 D1");
        // The colour strip selects the row without opening the name field. After a click on the
        // name the key would edit text instead.
        f.Click(f.WidgetPoint(f["B"], WishList::kColorStrip));
        ASSERT_EQ(f.Data().GetSelectedWish(), f["B"]);
        const UniChar character = key == kBackspaceCode ? 8 : 127;
        f.mDriver.PressKey(key, character);
        // A deleted task can still be looked up: its record stays and only Exists turns false,
        // which is what lets Undo bring the same task back.
        EXPECT_FALSE(f["B"]->Exists());
        EXPECT_FALSE(f["C"]->Exists()) << "with its subtasks";
        EXPECT_EQ(UndoName(f.Data()), "Delete Task");
        f.Data().GetActionQueue().Undo();
        EXPECT_TRUE(f["B"]->Exists());
    }
}

// Escape gives up; it deletes nothing on the list.
TEST(WishListEditing, EscapeOnTheListDeletesNothing) {
    WishListFixture f("A1 B1 C2 D1");
    f.Click(f.WidgetPoint(f["B"], WishList::kColorStrip));
    ASSERT_EQ(f.Data().GetSelectedWish(), f["B"]);
    f.mDriver.PressKey(kEscapeCode, 27);
    EXPECT_TRUE(f["B"]->Exists());
    EXPECT_TRUE(f["C"]->Exists());
    EXPECT_EQ(f.Data().GetSelectedWish(), f["B"]);
    // An empty history shows that nothing was deleted and then restored either.
    EXPECT_EQ(UndoName(f.Data()), "(none)");
}

TEST(WishListEditing, ArrowsAndTheirCommandsStopAtTheEnds) {
    WishListFixture f("A1 B1 C1");
    f.Click(f.WidgetPoint(f["A"], WishList::kColorStrip));
    EXPECT_FALSE(StatusOf(*f.mList, 'SelP').enabled);
    EXPECT_TRUE(StatusOf(*f.mList, 'SelN').enabled);
    f.mDriver.PressKey(kUpArrowCode, 30);
    EXPECT_EQ(f.Data().GetSelectedWish(), f["A"]);
    // Two presses go from A to B to C. The third, below, has no row to go to and must leave C
    // selected rather than wrap round to A.
    f.mDriver.PressKey(kDownArrowCode, 31);
    f.mDriver.PressKey(kDownArrowCode, 31);
    EXPECT_EQ(f.Data().GetSelectedWish(), f["C"]);
    EXPECT_FALSE(StatusOf(*f.mList, 'SelN').enabled);
    f.mDriver.PressKey(kDownArrowCode, 31);
    EXPECT_EQ(f.Data().GetSelectedWish(), f["C"]);
    // The command makes the same move as the Up key, from C back to B.
    EXPECT_EQ(Process(*f.mList, 'SelP'), noErr);
    EXPECT_EQ(f.Data().GetSelectedWish(), f["B"]);
}

TEST(WishListEditing, CommandsAnswerByTheSelection) {
    WishListFixture f("A1 B1");
    EXPECT_EQ(StatusOf(*f.mList, 'Dele').status, eventNotHandledErr) << "nothing selected";
    EXPECT_EQ(Process(*f.mList, 'Dele'), eventNotHandledErr);
    const MenuStatus newTask = StatusOf(*f.mList, 'NewT');
    EXPECT_TRUE(newTask.enabled);
    EXPECT_EQ(newTask.text, "New Task");
    EXPECT_FALSE(StatusOf(*f.mList, 'SelN').enabled);

    // Selected through the document, not by a click: the commands go by the document's selection,
    // however it came about.
    f.Data().Select(f["A"]);
    const MenuStatus del = StatusOf(*f.mList, 'Dele');
    EXPECT_EQ(del.status, noErr);
    EXPECT_TRUE(del.enabled);
    EXPECT_EQ(del.text, "Delete Task");
    EXPECT_EQ(Process(*f.mList, 'NewS'), noErr);
    const Wish sub = f.Data().GetSelectedWish();
    EXPECT_EQ(sub->Parent(), f["A"]) << "a subtask of the selected task";
    EXPECT_TRUE(FieldShown(*f.mList));
    // 'NewS' left the subtask selected with its field open, so this also covers deleting a task
    // while its name is being edited.
    EXPECT_EQ(Process(*f.mList, 'Dele'), noErr);
    EXPECT_FALSE(sub->Exists());
}

TEST(WishListEditing, ClicksOnEachWidget) {
    // The second argument turns the due date column on, which the click on C's due date needs.
    WishListFixture f("A1 B1 C1", true);
    f.Data().Perform(std::make_unique<SetWishNotesAction>(f["B"], String::UTF8("notes")));
    auto& schedule = *f["C"];
    schedule.SetWishScheduleType(kScheduleByDueDate);
    schedule.SetWishScheduledTime(Time::Now() + Minutes(60 * 24 * 3));
    // The record was changed directly, so the rows are laid out again before WidgetPoint asks
    // where the widgets are.
    f.mList->PositionWishes();

    f.Click(f.WidgetPoint(f["B"], WishList::kNotesIcon));
    EXPECT_EQ(f.Data().GetSelectedWish(), f["B"]);
    EXPECT_FALSE(FieldShown(*f.mList)) << "selected without editing";
    // The test window serves as the list's main window services and notes the task whose panel was
    // asked for.
    EXPECT_EQ(f.mWindow->mNotesPanelWish, f["B"]);

    f.Click(f.WidgetPoint(f["C"], WishList::kDueDate));
    EXPECT_EQ(f.Data().GetSelectedWish(), f["C"]);
    EXPECT_FALSE(FieldShown(*f.mList));
    EXPECT_EQ(f.mWindow->mTimePanelWish, f["C"]);

    f.Click(f.WidgetPoint(f["A"], WishList::kName));
    EXPECT_TRUE(FieldShown(*f.mList));
    f.Click(f.WidgetPoint(f["B"], WishList::kColorStrip));
    EXPECT_EQ(f.Data().GetSelectedWish(), f["B"]);
    EXPECT_FALSE(FieldShown(*f.mList)) << "another row ends the edit";

    // The point is inside the 200 high list but must lie below the last row, which holds while
    // three rows take less than 150.
    f.Click(CGPointMake(100, 150));
    EXPECT_FALSE(f.Data().GetSelectedWish()) << "below the rows deselects";
}

TEST(WishListEditing, AClickElsewhereHidesTheFieldAfterTheFocusMoves) {
    WishListFixture f("A1 B1");
    // A second text view, so that the focus has somewhere else to go within the same window.
    MacFramework::TextView& other = f.mWindow->AddView<MacFramework::TextView>(
        f.Data().GetActionQueue(),
        MacFramework::TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
        MWUserPrefs::Get(), 0, 1, 10);
    f.Click(f.WidgetPoint(f["A"], WishList::kName));
    f.mDriver.Type("Typed");
    ASSERT_TRUE(FieldShown(*f.mList));
    other.GrabKeyboardFocus();
    // The field is hidden by a posted event and not during the focus change itself, so the events
    // have to run before the check.
    f.mDriver.Pump();
    EXPECT_FALSE(FieldShown(*f.mList)) << "the posted event hid it";
}

TEST(WishListEditing, ClosingTheWindowMidEditLosesNothingAndLeavesNoHandle) {
    WishListFixture f("A1 B1");
    f.Click(f.WidgetPoint(f["A"], WishList::kName));
    f.mDriver.Type("Half");
    // A hide queued for the field, then the window goes before it runs.
    f.mList->GetTextField().ReleaseKeyboardFocus();
    // Closing takes the list and the document along, so from here on only the driver and
    // mWindowGone may be used. That flag also keeps the fixture's destructor from closing the
    // window twice.
    f.mWindow->Close();
    EXPECT_TRUE(f.mWindowGone);
    // Runs whatever is still queued. Nothing is compared afterwards: the test is that no leftover
    // event reaches the list that has gone.
    f.mDriver.Pump();
}

// The sheet shown on the window, null when none is.
WindowRef ShownSheet(WindowRef parent) {
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        WindowRef shownOn = nullptr;
        // The call fails for a window that is not a sheet, so its status is tested before shownOn
        // is looked at.
        if (GetSheetWindowParent(window, &shownOn) == noErr && shownOn == parent &&
            IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

// A task B in conflict with partner 77's version "Partner's B".
struct ConflictFixture : WishListFixture {
    // 77 is 4D in hexadecimal, the number at the end of the label for a partner without a
    // description.
    static constexpr ContextID kPartner = 77;
    ConflictFixture()
        : WishListFixture("A1 B1") {
        DesktopContext& data = mDocument->GetDataSet();
        data.SetSupportsAnnotations(true);
        // The partner's version is held as an annotation beside the task; B itself keeps its local
        // name until the conflict is resolved.
        data.AddAnnotation((*this)["B"].Get(), kPartner)->SetName(String::UTF8("Partner's B"));
        mList->PositionWishes();
        // The sheet offers the local version under the window's title, so "Plans" is the title to
        // pass to Choose for it.
        SetWindowTitleWithCFString(mWindow->GetWindowRef(), String::UTF8("Plans").Get());
    }
    // Clicks the conflict icon and answers the sheet with the version titled so.
    void Choose(const std::string& title) {
        Click(WidgetPoint((*this)["B"], WishList::kConflictIcon));
        WindowRef sheet = ShownSheet(mWindow->GetWindowRef());
        // A failed ASSERT only returns from Choose, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_NE(sheet, nullptr);
        HIViewRef choice = CarbonDriver::FindViewByTitle(sheet, title);
        ASSERT_NE(choice, nullptr) << title;
        mDriver.Click(choice, CGPointMake(5, 5));
        mDriver.Click(CarbonDriver::FindViewByCommand(sheet, kHICommandOK), CGPointMake(5, 5));
    }
};

TEST(WishListEditing, ReconcileKeepsTheChosenVersion) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "partner");
        ConflictFixture f;
        DesktopContext& data = f.mDocument->GetDataSet();
        // A partner that left no description is no blank choice.
        EXPECT_EQ(f.mList->GetContextString(ConflictFixture::kPartner).to_utf8(),
                  "Another copy (000000000000004D)");
        // This has to be checked before the partner is given its description just below.
        EXPECT_FALSE(data.AllSyncInfo()->IsValid()) << "a label lookup creates no partner";
        data.LookupSyncInfo(ConflictFixture::kPartner)
            ->SetRemoteDescription(String::UTF8("Ann's handheld"));
        // Puts a step into the history, so that finding it empty at the end shows that reconciling
        // cleared it.
        f.Data().Perform(std::make_unique<SetWishNotesAction>(f["A"], String::UTF8("x")));

        ASSERT_NO_FATAL_FAILURE(f.Choose(local ? "Plans" : "Ann's handheld"));
        EXPECT_EQ(NameOf(f["B"]), local ? "B" : "Partner's B");
        EXPECT_FALSE(data.HasAnnotations(f["B"].GetWishID()));
        String undo;
        EXPECT_FALSE(data.GetActionQueue().CurrentUndoActionName(undo)) << "no undo after it";
    }
}

TEST(WishListEditing, ReconcileAfterTheTaskOrTheVersionWentChangesNothing) {
    ConflictFixture f;
    DesktopContext& data = f.mDocument->GetDataSet();
    f.Click(f.WidgetPoint(f["B"], WishList::kConflictIcon));
    ASSERT_EQ(f.mList->GetReconcileWish(), f["B"]);
    // The task goes while its conflict is still waiting for an answer. Both answers are then
    // tried, the partner's version and the local one.
    f.Data().Perform(std::make_unique<DeleteWishSectionAction>(f.Data(), f["B"]));
    f.mList->Reconcile(ConflictFixture::kPartner);
    f.mList->Reconcile(data.GetContextID());
    String undo;
    // A reconcile that goes through empties the history, so a step that is still there shows that
    // both calls stopped short.
    EXPECT_TRUE(data.GetActionQueue().CurrentUndoActionName(undo)) << "the history stays";
    EXPECT_TRUE(data.HasAnnotations(f["B"].GetWishID()));

    // Now the other way round: Undo brings the task back, and its annotations are removed instead.
    f.Data().GetActionQueue().Undo();
    data.RemoveAllAnnotationsFor(f["B"].Get());
    f.mList->Reconcile(ConflictFixture::kPartner);
    EXPECT_EQ(NameOf(f["B"]), "B");
    // The deletion was undone, so it is now on the redo side, and that is where a cleared history
    // would show.
    EXPECT_TRUE(data.GetActionQueue().CurrentRedoActionName(undo)) << "the history stays";
}
