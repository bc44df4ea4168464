// The place details: committing and finishing the name field (an emptied
// name, the same name, a new one, a name still typed as the selection
// moves), New Place, Find in the notes, and the hours' one step.
#include "Mac/Interface/Places/PlaceDetails.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/Selection.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include <Carbon/HITextView.h>

#include <string>

using Vantrell::Merrow::Interface::PlaceDetails;

namespace {

using MacFramework::String;

class PlaceDetailsTest : public PlacesFixture {
protected:
    // The details follow the document's selection, so selecting Office after the view exists is
    // what fills the name field.
    void SetUp() override {
        PlacesFixture::SetUp();
        mDetails = &mWindow->AddView<PlaceDetails>(*mDocument);
        LayOut(420, 440);
        DataSet().Select(PlaceNamed("Office"));
        mDriver.Pump();
    }
    // Types over the name field's text; Return commits it.
    void TypeName(const std::string& text, bool commit) {
        mDriver.Click(mDetails->GetNameField().GetControlRef(), CGPointMake(5, 5));
        mDetails->GetNameField().SelectAll();
        // Typing an empty string would change nothing, so the Delete key clears the selected text
        // instead.
        if (text.empty()) {
            mDriver.PressKey(0x33, 0x08); // Delete
        } else {
            mDriver.Type(text);
        }
        if (commit) {
            mDriver.PressKey(kVK_Return, '\r');
        }
        mDriver.Pump();
    }
    std::string FieldText() { return mDetails->GetNameField().GetText().to_utf8(); }
    std::string UndoName() {
        String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    ActionQueue& Queue() { return DataSet().GetActionQueue(); }

    PlaceDetails* mDetails = nullptr;
};

TEST_F(PlaceDetailsTest, AnEmptiedNameBeepsAndLeavesNoTrace) {
    const Place office = PlaceNamed("Office");
    TypeName("", true);
    ASSERT_EQ(mDriver.GetBeeps().size(), 1U);
    EXPECT_EQ(mDriver.GetBeeps()[0], 30);
    EXPECT_EQ(FieldText(), "Office");
    EXPECT_EQ(UndoName(), "");
    // With nothing recorded, Undo must leave both the field and the place as they are.
    Queue().Undo();
    EXPECT_EQ(FieldText(), "Office");
    EXPECT_EQ(office->GetName().to_utf8(), "Office");

    // Committing an unchanged name must not leave a step that undoes nothing.
    TypeName("Office", true); // the same name again
    EXPECT_EQ(UndoName(), "");

    TypeName("Works", true);
    EXPECT_EQ(office->GetName().to_utf8(), "Works");
    EXPECT_EQ(UndoName(), "Change Place Name");
    // Undo has to restore the place's name and the text showing in the field.
    Queue().Undo();
    EXPECT_EQ(office->GetName().to_utf8(), "Office");
    EXPECT_EQ(FieldText(), "Office");
    EXPECT_EQ(UndoName(), "");
}

TEST_F(PlaceDetailsTest, ANameStillTypedGoesToThePlaceItWasTypedFor) {
    const Place office = PlaceNamed("Office");
    TypeName("Works", false);
    // Selecting a task while the name is unfinished keeps the text in the field.
    // FinishPendingAction then commits it to Office, the place it was typed for, although Office
    // is no longer selected.
    DataSet().Select(DataSet().FindWishByName("Earn a living"));
    Queue().FinishPendingAction(nullptr); // as a save does
    EXPECT_EQ(office->GetName().to_utf8(), "Works");
    EXPECT_EQ(UndoName(), "Change Place Name");
    EXPECT_EQ(FieldText(), "Works");

    // A place deleted after it was deselected takes nothing.
    DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), office, 0));
    // The serial number is read after the deletion, so an equal value later shows that the commit
    // recorded no action at all.
    const std::uint32_t serial = Queue().GetCurrentSerialNumber();
    mDetails->GetNameField().SetText(String::Constant("Gone"));
    // Calls the commit directly, with text set from code, while the field still belongs to the
    // deleted place. The `office` handle stays usable after the deletion, so the test can read
    // that its name is still "Works".
    mDetails->CommitFieldChanges(&mDetails->GetNameField());
    EXPECT_EQ(Queue().GetCurrentSerialNumber(), serial);
    EXPECT_EQ(office->GetName().to_utf8(), "Works");
}

TEST_F(PlaceDetailsTest, NewPlaceShowsItWithItsNameSelected) {
    HICommand command{};
    command.commandID = 'NewT';
    mDetails->ProcessCommand(command, 0);
    EXPECT_EQ(FieldText(), "New Place");
    // Hiding and showing the page stands for the pane switching to it. The focus and the selected
    // text are checked after Show, when the user would start typing.
    mDetails->Hide();
    mDetails->Show(); // the details pane shows the page
    EXPECT_TRUE(mDetails->GetNameField().HasKeyboardFocus());
    short start = -1;
    short end = -1;
    mDetails->GetNameField().GetSelection(start, end);
    EXPECT_EQ(start, 0);
    // "New Place" has nine characters, so 0 to 9 selects the whole name and typing replaces it.
    EXPECT_EQ(end, 9);
}

TEST_F(PlaceDetailsTest, FindInTheNotesBringsTheNoteTabForward) {
    const Place office = PlaceNamed("Office");
    DataSet().Perform(std::make_unique<SetPlaceNotesAction>(
        office, String::Constant("Parking behind the building")));
    // Offsets 8 to 14 cover "behind" in the notes: "Parking " takes 0 to 7, and the end offset is
    // one past the last letter.
    DataSet().Select(Selection(office, 2, 8, 14));
    EXPECT_EQ(mDetails->GetTabs().GetValue(), 3);
    EXPECT_TRUE(mDetails->GetNotesView().HasKeyboardFocus());
    TXNOffset start = 0;
    TXNOffset end = 0;
    TXNGetSelection(mDetails->GetNotesView().GetTXNObject(), &start, &end);
    EXPECT_EQ(start, 8U);
    EXPECT_EQ(end, 14U);
}

TEST_F(PlaceDetailsTest, PaintedHoursAreOneStepForTheSelectedPlaceOnly) {
    const Place office = PlaceNamed("Office");
    // The hours page has to be in front before its button can be clicked.
    mDetails->GetTabs().ShowPage(1);
    mDriver.Pump();
    mDriver.Click(CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "Always closed"),
                  CGPointMake(10, 6));
    EXPECT_TRUE(office->GetHours().AlwaysClosed());
    EXPECT_EQ(UndoName(), "Change Hours");
    Queue().Undo();
    EXPECT_FALSE(office->GetHours().AlwaysClosed());
    // Undo changes the place; the panel keeps its own copy of the hours and must be refreshed from
    // it.
    EXPECT_FALSE(mDetails->GetHoursPanel().GetHours().AlwaysClosed()) << "the grid follows";

    // With a task selected the button has no place to act on. The press must neither reach Office,
    // the last place shown, nor record a step.
    DataSet().Select(DataSet().FindWishByName("Earn a living"));
    mDriver.Click(CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "Always closed"),
                  CGPointMake(10, 6));
    EXPECT_FALSE(office->GetHours().AlwaysClosed());
    EXPECT_EQ(UndoName(), "");
}

} // namespace
