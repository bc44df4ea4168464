// The place deletion sheet: what it offers, its two buttons, Undo of the
// deletion, and a selection that moves while it shows.
#include "Mac/Interface/Places/PlaceDeletionSheet.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

using Vantrell::Merrow::Interface::PlaceDeletionSheet;
using Vantrell::Merrow::Interface::PlacesPopupButton;

namespace {

using MacFramework::String;

class PlaceDeletionSheetTest : public PlacesFixture {
protected:
    // Selects the place and opens the sheet on the window, as Delete Place
    // does.
    PlaceDeletionSheet* Open(const char* name) {
        DataSet().Select(PlaceNamed(name));
        auto* sheet = new PlaceDeletionSheet(*mWindow, DataSet());
        mDriver.Pump();
        return sheet;
    }
    // Clicks the sheet's button, as a person does.
    void Press(PlaceDeletionSheet* sheet, const char* title) {
        HIViewRef button = CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), title);
        ASSERT_NE(button, nullptr) << title;
        mDriver.Click(button, CGPointMake(10, 8));
        mDriver.Pump();
    }
    bool SheetShows() { return Carbon::GetWindowSheet(mWindow->GetWindowRef()) != nullptr; }
    std::string UndoName() {
        String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    Wish Earning() { return DataSet().FindWishByName("Earn a living"); }
};

TEST_F(PlaceDeletionSheetTest, WithOnePlaceLeftItOffersOnlyAnywhere) {
    for (const char* name :
         {"Bank", "Grocery store", "Office", "Shopping Mall", "Spare time", "Telephone"}) {
        DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), PlaceNamed(name), 0));
    }
    const Wish family = DataSet().FindWishByName("Spend time with my family and friends");
    ASSERT_EQ(family->GetPlaceID(), IDOf("Home"));
    PlaceDeletionSheet* sheet = Open("Home");
    const PlacesPopupButton& popup = sheet->GetReplacementPopup();
    ASSERT_EQ(CountMenuItems(popup.GetMenu()), 2);
    EXPECT_EQ(popup.GetText(1).to_utf8(), "Anywhere");
    EXPECT_EQ(popup.GetText(2).to_utf8(), "-");
    Press(sheet, "Delete");
    EXPECT_FALSE(SheetShows());
    EXPECT_FALSE(PlaceNamed("Home"));
    EXPECT_EQ(family->GetPlaceID(), 0U);
    EXPECT_EQ(UndoName(), "Delete Place");
}

TEST_F(PlaceDeletionSheetTest, CancelChangesNothing) {
    PlaceDeletionSheet* sheet = Open("Office");
    Press(sheet, "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_TRUE(PlaceNamed("Office"));
    EXPECT_EQ(UndoName(), "");
}

TEST_F(PlaceDeletionSheetTest, DeleteMovesTheReferencesAndUndoBringsThemBack) {
    const PlaceID office = IDOf("Office");
    PlaceDeletionSheet* sheet = Open("Office");
    sheet->GetReplacementPopup().SetPlaceID(IDOf("Home"));
    Press(sheet, "Delete");
    EXPECT_EQ(Earning()->GetPlaceID(), IDOf("Home"));
    EXPECT_FALSE(PlaceNamed("Office"));

    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(Earning()->GetPlaceID(), office);
    EXPECT_EQ(DataSet().GetSelectedPlace().GetPlaceID(), office);
}

TEST_F(PlaceDeletionSheetTest, DeleteActsOnTheNamedPlaceWhereverTheSelectionMoved) {
    PlaceDeletionSheet* sheet = Open("Office");
    DataSet().Select(PlaceNamed("Bank")); // a script moves the selection
    Press(sheet, "Delete");
    EXPECT_FALSE(PlaceNamed("Office"));
    EXPECT_TRUE(PlaceNamed("Bank"));

    // When the named place went meanwhile (a sync), Delete only closes.
    sheet = Open("Home");
    DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), PlaceNamed("Home"), 0));
    DataSet().Select(PlaceNamed("Bank"));
    const std::uint32_t serial = DataSet().GetActionQueue().GetCurrentSerialNumber();
    Press(sheet, "Delete");
    EXPECT_FALSE(SheetShows());
    EXPECT_TRUE(PlaceNamed("Bank"));
    EXPECT_EQ(DataSet().GetActionQueue().GetCurrentSerialNumber(), serial);
}

} // namespace

// The question reads across the sheet in a line or two, not down a narrow
// column: the sheet is wide, and no taller than two lines of text need.
TEST_F(PlaceDeletionSheetTest, TheQuestionReadsAcrossAWideSheet) {
    PlaceDeletionSheet* sheet = Open("Shopping Mall");
    Rect content{};
    GetWindowBounds(sheet->GetWindowRef(), kWindowContentRgn, &content);
    EXPECT_GE(content.right - content.left, 360);
    // Two lines of the system font, the popup and the buttons, with margins.
    EXPECT_LT(content.bottom - content.top, 150);
    Press(sheet, "Cancel");
}

// A place whose name runs to 300,000 characters: the sheet quotes its first
// lines and stays on the screen; the name is kept whole.
TEST_F(PlaceDeletionSheetTest, AVeryLongNameIsQuotedShortened) {
    std::string name;
    while (name.size() < 300'000) {
        name += "abcdefghijklmnopqrstuvwxyz";
    }
    const Place bank = PlaceNamed("Bank");
    DataSet().Perform(std::make_unique<SetPlaceNameAction>(bank, String::UTF8(name)));
    DataSet().Select(bank);
    auto* sheet = new PlaceDeletionSheet(*mWindow, DataSet());
    mDriver.Pump();
    Rect bounds{};
    GetWindowBounds(sheet->GetWindowRef(), kWindowStructureRgn, &bounds);
    EXPECT_LT(bounds.bottom - bounds.top, 400);
    Press(sheet, "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(CFStringGetLength(bank->GetName().Get()), 300'014);
}
