// The place list and its panel: rows and their widgets, clicks, scrolling,
// the place commands, and reconciling a place that a sync left with two
// versions.
#include "Mac/Interface/Places/PlacesPanel.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Interface/Text/TextFit.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"
#include "storage/DesktopSyncDatabase.h"

#include <Carbon/Compositing.h>
#include <Carbon/TextEditing.h>
#include <Carbon/TextWork.h>

#include <string>

using Vantrell::Merrow::Interface::PlaceList;
using Vantrell::Merrow::Interface::PlacesPanel;

namespace {

using MacFramework::String;

// A partner without a description is shown by this number in hexadecimal, as in "Another copy
// (5EED5EED5EED5EED)".
constexpr ContextID kPartner = 0x5EED5EED5EED5EEDULL;

class PlaceListTest : public PlacesFixture {
protected:
    void SetUp() override {
        PlacesFixture::SetUp();
        mPanel = &mWindow->AddView<PlacesPanel>(*mDocument);
        LayOut(300, 440);
    }
    PlaceList& List() { return mPanel->GetPlaceList(); }
    HIViewRef ListView() { return List().GetControlRef(); }
    // Finds the row first and then the name's rectangle within it, in list coordinates. Both
    // follow the scroll offset and the icon column, so fetch them again after anything that moves
    // rows.
    CGRect NameBounds(const char* name) {
        const Place place = PlaceNamed(name);
        CGRect bounds = CGRectMake(0, 0, 0, 0);
        List().GetWidgetBounds(place, List().GetPlaceBounds(place), PlaceList::kNameWidget, bounds);
        return bounds;
    }
    CGPoint Inside(const CGRect& r) { return CGPointMake(r.origin.x + 2, r.origin.y + 2); }
    bool SheetShows() { return Carbon::GetWindowSheet(mWindow->GetWindowRef()) != nullptr; }
    std::string UndoName() {
        String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    // Hands the command straight to the list, so the result tells whether the list took it (noErr)
    // or left it to the next level (eventNotHandledErr).
    OSStatus Command(UInt32 id) {
        HICommand command{};
        command.commandID = id;
        return List().ProcessCommand(command, 0);
    }
    // Walks all the sync records to count them, so a test can tell whether asking for a name
    // created one.
    int CountSyncInfo() {
        int count = 0;
        for (auto infos = mDocument->GetSyncDB().AllSyncInfo(); infos->IsValid(); infos->Next()) {
            ++count;
        }
        return count;
    }

    PlacesPanel* mPanel = nullptr;
};

TEST_F(PlaceListTest, NamesMoveRightForTheIconColumnAndLongNamesWrap) {
    EXPECT_EQ(NameBounds("Home").origin.x, 8);
    const CGFloat minimum = List().GetPlaceBounds(PlaceNamed("Home")).size.height;
    EXPECT_GT(minimum, 8);

    // One annotated place is enough to open the icon column for the whole list: the names of Home
    // and Office both move from x = 8 to x = 24. PositionPlaces lays the rows out again after the
    // annotation is added.
    DataSet().AddAnnotation(PlaceNamed("Office").Get(), kPartner);
    List().PositionPlaces();
    for (const char* name : {"Home", "Office"}) {
        EXPECT_EQ(NameBounds(name).origin.x, 24) << name;
    }
    // A click on the icon column of a place without annotations opens
    // nothing; on the annotated place it opens the sheet.
    const CGRect homeRow = List().GetPlaceBounds(PlaceNamed("Home"));
    mDriver.Click(ListView(), CGPointMake(8, homeRow.origin.y + 4));
    EXPECT_FALSE(SheetShows());
    const CGRect officeRow = List().GetPlaceBounds(PlaceNamed("Office"));
    mDriver.Click(ListView(), CGPointMake(8, officeRow.origin.y + 4));
    EXPECT_TRUE(SheetShows());

    const Place home = PlaceNamed("Home");
    DataSet().Perform(std::make_unique<SetPlaceNameAction>(
        home, String::Constant("Home, with a name long enough to need two or three lines in a "
                               "list this narrow")));
    const CGRect longRow = List().GetPlaceBounds(home);
    // At least two lines' worth of height is expected, with one point of slack. Bank's row must
    // keep the minimum, so the wrapping affects the long name's row alone.
    EXPECT_GT(longRow.size.height, 2 * minimum - 1);
    EXPECT_EQ(List().GetPlaceBounds(PlaceNamed("Bank")).size.height, minimum);
}

TEST_F(PlaceListTest, ClicksSelectAndDeselect) {
    mDriver.Click(ListView(), Inside(NameBounds("Office")));
    EXPECT_EQ(DataSet().GetSelectedPlace().GetPlaceID(), IDOf("Office"));
    EXPECT_TRUE(List().HasKeyboardFocus());
    // Telephone is the last row, so 20 points below it is empty space inside the list.
    const CGRect last = List().GetPlaceBounds(PlaceNamed("Telephone"));
    mDriver.Click(ListView(), CGPointMake(40, CGRectGetMaxY(last) + 20));
    EXPECT_FALSE(DataSet().GetSelectedPlace());

    // With no places there are no rows, and a click deselects.
    for (const char* name :
         {"Bank", "Grocery store", "Home", "Office", "Shopping Mall", "Spare time", "Telephone"}) {
        DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), PlaceNamed(name), 0));
    }
    EXPECT_EQ(List().GetScrollOffset(), 0);
    PlaceID id = 0;
    CGRect bounds;
    EXPECT_EQ(List().FindWidget(CGPointMake(40, 10), id, bounds), PlaceList::kNoWidget);
    // A task is selected first because no place is left to select. Without it the click would have
    // nothing to deselect and the check would prove nothing.
    DataSet().Select(DataSet().FindWishByName("Earn a living"));
    mDriver.Click(ListView(), CGPointMake(40, 10));
    EXPECT_FALSE(DataSet().GetSelection().GetWish());
}

TEST_F(PlaceListTest, ScrollingKeepsTheOffsetWithinTheRows) {
    // Numbers from 100 to 139 all have three digits, so the alphabetical order of the new rows
    // matches the order of creation.
    for (int i = 0; i < 40; ++i) {
        DataSet().Perform(std::make_unique<NewPlaceAction>(
            DataSet(), String::UTF8("Place " + std::to_string(100 + i))));
    }
    LayOut(300, 200);
    const int maximum = List().GetMaximumScrollPosition();
    const int page = List().GetScrollPageSize();
    // The steps below need room: a page down from 14 must reach 14 + page without being stopped at
    // the maximum.
    ASSERT_GT(maximum, 2 * page);
    MacFramework::ScrollBar& bar = mPanel->GetScrollBar();

    struct Step {
        const char* name;
        short part; // 0: the wheel
        int value;  // the thumb's value, or the wheel's steps
        int offset;
    };
    // Each step starts from the offset the one before it left. An arrow moves 14 points, so after
    // 14 and 14 + page the up arrow returns to page. From the thumb's 50, two wheel steps down
    // give 50 + 2 * 14 = 78. A positive wheel value scrolls up, and the far steps stop at 0 or the
    // maximum.
    const Step steps[] = {
        {"down arrow", 21, 0, 14},
        {"page down", 23, 0, 14 + page},
        {"up arrow", 22 - 2, 0, page},
        {"page up", 22, 0, 0},
        {"page up at the top", 22, 0, 0},
        {"thumb", 129, 50, 50},
        {"wheel down", 0, -2, 78},
        {"wheel far up", 0, 100, 0},
        {"wheel far down", 0, -1000, maximum},
        {"page down at the end", 23, 0, maximum},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.part == 0) {
            // The wheel goes through the list's event handling, while the scroll bar parts are
            // passed directly to HandleScrollAction.
            mDriver.Wheel(ListView(), CGPointMake(40, 40), step.value);
        } else {
            if (step.part == 129) {
                // When the thumb is dragged the bar already holds the new value by the time the
                // action is called, so the value is set first.
                bar.SetValue(step.value);
            }
            List().HandleScrollAction(bar, step.part);
        }
        EXPECT_EQ(List().GetScrollOffset(), step.offset);
        // The bar and the list must agree after every step, also when the step was cut short at an
        // end.
        EXPECT_EQ(bar.GetValue(), step.offset);
    }
    // Rows moved with the offset; once everything fits there is none.
    EXPECT_EQ(List().GetPlaceBounds(PlaceNamed("Bank")).origin.y, -maximum);
    // Growing the view must pull the offset back, or the rows would stay shifted with no way left
    // to scroll.
    LayOut(300, 2000);
    EXPECT_EQ(List().GetScrollOffset(), 0);
}

TEST_F(PlaceListTest, PlaceCommandsAndTheNewPlaceButton) {
    // Without a selected place Duplicate and Delete go on to the next level.
    EXPECT_EQ(Command('Dupl'), eventNotHandledErr);
    EXPECT_EQ(Command('Dele'), eventNotHandledErr);
    EXPECT_FALSE(SheetShows());

    DataSet().Select(PlaceNamed("Office"));
    EXPECT_EQ(Command('Dupl'), noErr);
    EXPECT_EQ(UndoName(), "Duplicate Place");
    // Seven places to begin with, and the copy makes eight.
    EXPECT_EQ(DataSet().CountExistingPlaces(), 8);
    EXPECT_EQ(Command('Dele'), noErr);
    ASSERT_TRUE(SheetShows());
    // The sheet is cancelled so that the window takes clicks again for the button below.
    mDriver.Click(
        CarbonDriver::FindViewByTitle(Carbon::GetWindowSheet(mWindow->GetWindowRef()), "Cancel"),
        CGPointMake(10, 8));
    ASSERT_FALSE(SheetShows());

    const std::uint16_t before = DataSet().CountExistingPlaces();
    HIViewRef button = CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "New Place");
    ASSERT_NE(button, nullptr);
    // Both presses create a place and both are steps of their own, so it takes two Undos to get
    // back to the first count.
    for (int press = 0; press < 2; ++press) {
        mDriver.Click(button, CGPointMake(10, 6));
    }
    EXPECT_EQ(DataSet().CountExistingPlaces(), before + 2);
    EXPECT_EQ(UndoName(), "New Place");
    DataSet().GetActionQueue().Undo();
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(DataSet().CountExistingPlaces(), before);

    mPanel->UserSelectedThisTab();
    EXPECT_TRUE(List().HasKeyboardFocus());
}

// Edit > Delete and the Delete keys ask to delete the selected place, as
// Delete Place does; without a selected place they do nothing here.
TEST_F(PlaceListTest, EditDeleteAndTheDeleteKeysAskToDeleteThePlace) {
    struct Case {
        const char* name;
        UInt32 keyCode; // 0: the Edit menu's command
        UniChar key;
    };
    // The menu case sends the command to the list, and the key cases press real keys, so both
    // routes to the same sheet are covered.
    const Case cases[] = {
        {"Edit > Delete", 0, 0},
        {"Backspace", 0x33, kBackspaceCharCode},
        {"Delete", 0x75, kDeleteCharCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key presses go to the view with the keyboard focus, so each round gives it to the list
        // again.
        List().GrabKeyboardFocus();
        const auto press = [&] {
            if (c.keyCode == 0) {
                Command('clea');
            } else {
                mDriver.PressKey(c.keyCode, c.key);
            }
        };
        // The same press is tried without a selection first. A sheet that opened here would
        // otherwise be mistaken for the one expected after selecting Office.
        DataSet().Deselect();
        press();
        EXPECT_FALSE(SheetShows());
        DataSet().Select(PlaceNamed("Office"));
        press();
        mDriver.Pump();
        ASSERT_TRUE(SheetShows());
        mDriver.Click(CarbonDriver::FindViewByTitle(Carbon::GetWindowSheet(mWindow->GetWindowRef()),
                                                    "Cancel"),
                      CGPointMake(10, 8));
        ASSERT_FALSE(SheetShows());
    }
    HICommand clear{};
    clear.commandID = 'clea';
    clear.attributes = kHICommandFromMenu;
    // Cancelling left Office selected, so the list itself must answer for the menu item's state
    // instead of passing the question on.
    EXPECT_EQ(List().UpdateMenuCommandStatus(clear), noErr);
}

TEST_F(PlaceListTest, ReconcilingKeepsOneVersionAndEmptiesTheUndoHistory) {
    struct Row {
        const char* name;
        bool own;         // the document's version, else the partner's
        bool partnerGone; // a sync removed the partner's version meanwhile
        const char* notes;
    };
    // The rounds share one document. Each must end with no annotations and an empty history, which
    // is also the state the next one starts from. In the last round the partner's version is
    // chosen but no longer exists, so the local notes stay.
    const Row rows[] = {
        {"own", true, false, "Local notes"},
        {"partner", false, false, "Partner notes"},
        {"partner gone", false, true, "Local notes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Place office = PlaceNamed("Office");
        // Both versions are written directly, not through actions, so they leave no undo steps.
        office->SetNotes(String::Constant("Local notes"));
        DataSet()
            .AddAnnotation(office.Get(), kPartner)
            ->SetNotes(String::Constant("Partner notes"));
        List().PositionPlaces();
        // Puts a step into the history for reconciling to remove. The row's name in the text makes
        // it a real change in each round.
        DataSet().Perform(std::make_unique<SetPlaceNotesAction>(
            PlaceNamed("Bank"), String::UTF8(std::string("Step ") + row.name)));
        ASSERT_NE(UndoName(), "");
        // Moves the document's stamp on, so that the later check can tell a version stamped by
        // reconciling from one that kept an older stamp.
        DataSet().IncrementCurrentModificationStamp(); // as a sync leaves it

        const CGRect officeRow = List().GetPlaceBounds(office);
        mDriver.Click(ListView(), CGPointMake(8, officeRow.origin.y + 4));
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        ASSERT_NE(sheet, nullptr);
        // Removed after the sheet opened, so its button for the partner is still there and can be
        // chosen although the version behind it has gone.
        if (row.partnerGone) {
            DataSet().RemoveAnnotation(office.Get(), kPartner);
        }
        // The labels are the names GetContextString gives: the document's listed name, or the
        // hexadecimal fallback for a partner without a description.
        const std::string choice =
            row.own ? mDocument->GetListedName() : "Another copy (5EED5EED5EED5EED)";
        HIViewRef radio = CarbonDriver::FindViewByTitle(sheet, choice);
        ASSERT_NE(radio, nullptr) << choice;
        mDriver.Click(radio, CGPointMake(6, 6));
        mDriver.Click(CarbonDriver::FindViewByTitle(sheet, "OK"), CGPointMake(10, 8));
        EXPECT_FALSE(SheetShows());

        EXPECT_EQ(office->GetNotes().to_utf8(), row.notes);
        EXPECT_FALSE(DataSet().HasAnyPlaceAnnotations());
        // The steps made before reconciling are dropped, so Undo cannot go back past it.
        EXPECT_EQ(UndoName(), "");
        // Keeping the document's own version marks it as changed now. The stamp is not checked for
        // the other two rows.
        if (row.own) {
            EXPECT_EQ(office->GetModificationStamp(), DataSet().GetCurrentModificationStamp());
        }
        // That was the last annotation, so the names move back from 24 to 8 without the test
        // calling PositionPlaces.
        EXPECT_EQ(NameBounds("Office").origin.x, 8) << "the icon column went";
    }
}

TEST_F(PlaceListTest, TheSheetNamesTheDocumentAndPartnersWithoutMakingRecords) {
    // Counted before any name is asked for. Asking GetContextString about an unknown partner must
    // not add a record as a side effect.
    const int records = CountSyncInfo();
    EXPECT_EQ(List().GetContextString(DataSet().GetContextID()).to_utf8(),
              mDocument->GetListedName());
    EXPECT_EQ(List().GetContextString(kPartner).to_utf8(), "Another copy (5EED5EED5EED5EED)");
    // Unlike GetContextString, LookupSyncInfo does create the missing record, which is the one
    // extra in the count below. Its description then replaces the hexadecimal name.
    mDocument->GetSyncDB().LookupSyncInfo(kPartner)->SetRemoteDescription(
        String::Constant("Palm of Ann"));
    EXPECT_EQ(List().GetContextString(kPartner).to_utf8(), "Palm of Ann");
    EXPECT_EQ(CountSyncInfo(), records + 1) << "only the test's own record";
}

} // namespace

// A name of 300,000 characters without a space shows its first lines, as
// many as a task's row shows, and costs what they show.
TEST_F(PlaceListTest, AVeryLongNameShowsAFewLines) {
    // Bank fits on one line, so its row height serves as the measure for the long name's row.
    const CGFloat minimum = List().GetPlaceBounds(PlaceNamed("Bank")).size.height;
    std::string name;
    // Adds 26 letters at a time and stops at 300,014 characters. With no spaces there are no word
    // breaks to wrap at.
    while (name.size() < 300'000) {
        name += "abcdefghijklmnopqrstuvwxyz";
    }
    const Place home = PlaceNamed("Home");
    // Reset just before the rename, so the figure below covers the layout that follows it and the
    // drawing, and not the work done in SetUp.
    Carbon::ResetTextWork();
    DataSet().Perform(std::make_unique<SetPlaceNameAction>(home, String::UTF8(name)));
    CGContextRef context = Carbon::CreateRecordingContext(300, 440);
    // Drawing is part of what is measured: the name must not be handed over whole when painting
    // either.
    Carbon::RenderWindow(mWindow->GetWindowRef(), context);
    CGContextRelease(context);
    // No single piece of text may exceed 65,536 characters, far less than the whole name, so
    // measuring or drawing all of it in one go fails here.
    EXPECT_LE(Carbon::GetTextWork().longestPiece, 65'536u);
    const CGFloat height = List().GetPlaceBounds(home).size.height;
    // Both bounds leave two rows of slack, because `minimum` is the height of a whole one-line row
    // and not of a line of text.
    EXPECT_GT(height, (MacFramework::kMostRowLines - 2) * minimum);
    EXPECT_LT(height, (MacFramework::kMostRowLines + 2) * minimum);
    EXPECT_EQ(List().GetPlaceBounds(PlaceNamed("Bank")).size.height, minimum);
}
