// The place combo box: typed names resolved without regard to case, the
// create-place alert, the popup beside the field and the link picture.
#include "Mac/Interface/Places/PlaceComboBox.h"

#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include <string>

using Vantrell::Merrow::Interface::PlacesPopupButton;

namespace {

using MacFramework::PlaceComboBox;
using MacFramework::String;

class PlaceComboBoxTest : public PlacesFixture {
protected:
    // The field starts at Office, the place it must fall back to when a typed name is not
    // accepted. Pumping lets pending events finish before the first click.
    void SetUp() override {
        PlacesFixture::SetUp();
        mCombo = &mWindow->AddView<PlaceComboBox>(*mDocument);
        LayOut(400, 40);
        mCombo->SetPlaceID(IDOf("Office"));
        mDriver.Pump();
    }
    // Types over the field's text and presses Return, as a person does.
    void Enter(const std::string& text) {
        // The click gives the field the keyboard, and selecting everything makes the typing
        // replace the old name. An empty string types nothing and would leave that name standing,
        // so the Delete key removes the selection instead.
        HIViewRef field = mCombo->GetNameField().GetControlRef();
        mDriver.Click(field, CGPointMake(5, 5));
        mCombo->GetNameField().SelectAll();
        if (text.empty()) {
            mDriver.PressKey(0x33, 0x08); // Delete
        } else {
            mDriver.Type(text);
        }
        mDriver.PressKey(kVK_Return, '\r');
        mDriver.Pump();
    }
    std::string FieldText() { return mCombo->GetNameField().GetText().to_utf8(); }
    std::string UndoName() {
        String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }

    PlaceComboBox* mCombo = nullptr;
};

TEST_F(PlaceComboBoxTest, TypedNamesResolveWithoutRegardToCase) {
    struct Row {
        const char* typed;
        const char* place; // null: Anywhere
        const char* shown;
    };
    // The rows share one combo box and run in order. The last row expects Home because the row
    // before it chose Home.
    const Row rows[] = {
        {"aNyWhErE", nullptr, "aNyWhErE"},
        {"hOME", "Home", "hOME"}, // the typed text stays until the next refresh
        {"", "Home", "Home"},     // an empty field shows the place again
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Enter(row.typed);
        // Place ID 0 stands for Anywhere.
        EXPECT_EQ(mCombo->GetPlaceID(), row.place ? IDOf(row.place) : 0U);
        EXPECT_EQ(FieldText(), row.shown);
    }
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    EXPECT_EQ(UndoName(), "") << "typing is no step of its own";
}

TEST_F(PlaceComboBoxTest, AnUnknownNameOffersToCreateThePlace) {
    // The answer has to be set before Enter, because the alert comes up and is answered while
    // Enter is still running.
    mDriver.AnswerNextAlert(kAlertStdAlertCancelButton);
    Enter("Garden");
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U);
    EXPECT_EQ(FieldText(), "Office");
    EXPECT_EQ(mCombo->GetPlaceID(), IDOf("Office"));
    EXPECT_FALSE(PlaceNamed("Garden"));

    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    // Taken before the place is created, to show that creating it from the field leaves the
    // document's selection alone.
    const PlaceID selected = DataSet().GetSelectedPlace().GetPlaceID();
    Enter("Garden");
    // The driver keeps adding to its list of alerts, so this count includes the cancelled one.
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 2U);
    ASSERT_TRUE(PlaceNamed("Garden"));
    EXPECT_EQ(mCombo->GetPlaceID(), IDOf("Garden"));
    // The popup must follow the field to the new place, or the two halves of the control would
    // disagree.
    EXPECT_EQ(mCombo->GetPopup().GetPlaceID(), IDOf("Garden"));
    EXPECT_EQ(UndoName(), "Create Place");
    EXPECT_EQ(DataSet().GetSelectedPlace().GetPlaceID(), selected) << "not selected";
    // One Undo empties the history, so creating the place and choosing it in the field make a
    // single step.
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(UndoName(), "");
}

TEST_F(PlaceComboBoxTest, ThePopupFillsTheFieldAndTheLinkSelectsThePlace) {
    HIViewRef link = mCombo->GetLink().GetControlRef();
    // Setting the place from code does not move the document's selection; the click on the link
    // does that, and for Anywhere it clears it.
    mCombo->SetPlaceID(0);
    mDriver.Click(link, CGPointMake(4, 4));
    EXPECT_FALSE(DataSet().GetSelectedPlace()) << "Anywhere selects nothing";

    // The popup: Anywhere, a separator, then the places; Telephone is last.
    PlacesPopupButton& popup = mCombo->GetPopup();
    // Menu items are numbered from 1, so the item count is also the number of the last item. With
    // seven places after Anywhere and the separator that is item 9, Telephone.
    ChoosePopupItem(mDriver, popup, CountMenuItems(popup.GetMenu()));
    EXPECT_EQ(FieldText(), "Telephone");
    EXPECT_EQ(mCombo->GetPlaceID(), IDOf("Telephone"));

    mDriver.Click(link, CGPointMake(4, 4));
    EXPECT_EQ(DataSet().GetSelectedPlace().GetPlaceID(), IDOf("Telephone"));
}

} // namespace
