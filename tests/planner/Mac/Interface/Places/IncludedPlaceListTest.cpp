// The included-place list: its rows, ticks as undoable steps, a tick the
// document refuses, and rows that follow renames.
#include "Mac/Interface/Places/IncludedPlaceList.h"

#include "Engine/NewPlaceAction.h"
#include "Platform/ActionQueue.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"
#include "storage/MerrowDataDocument.h"

#include <Carbon/DataBrowser.h>

#include <string>
#include <vector>

using Vantrell::Merrow::Interface::IncludedPlaceList;

namespace {

using MacFramework::String;

// The list is created without a place, so a test has to call SetPlace before there are rows to
// tick.
class IncludedPlaceListTest : public PlacesFixture {
protected:
    void SetUp() override {
        PlacesFixture::SetUp();
        mList = &mWindow->AddView<IncludedPlaceList>(*mDocument);
        LayOut(300, 300);
    }
    // Reads the names in the order the browser displays them, asking for one row after another
    // until the call fails past the last row.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        DataBrowserItemID id = 0;
        for (UInt32 row = 0;
             GetDataBrowserTableViewItemID(mList->GetControlRef(), row, &id) == noErr; ++row) {
            // Item IDs are the alphabetic index plus one, since Data Browser reserves item 0 for
            // "no item".
            names.push_back(DataSet().FindPlaceByAlphabeticIndex(id - 1)->GetName().to_utf8());
        }
        return names;
    }
    // Clicks the row's box; rows are 18 high below a 16-point header.
    void Tick(const std::string& name) {
        const std::vector<std::string> rows = Rows();
        // The row is looked up afresh on each call, because a rename can move it. Row 0 is clicked
        // at y = 25 and row 5 at y = 115, the middle of the row. An unknown name gives the row
        // after the last, so the click lands below the list's rows.
        const auto row = std::find(rows.begin(), rows.end(), name) - rows.begin();
        mDriver.Click(mList->GetControlRef(), CGPointMake(15, 16 + 18 * row + 9));
    }
    // Asks the place itself, not the list's check boxes, so it shows what the tick stored.
    bool Includes(const char* name) {
        return mList->GetPlace()->GetIncludedPlaces().count(IDOf(name)) != 0;
    }
    std::string UndoName() {
        String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }

    IncludedPlaceList* mList = nullptr;
};

TEST_F(IncludedPlaceListTest, EveryOtherPlaceIsARowAndATickIsOneStep) {
    EXPECT_TRUE(Rows().empty()) << "no place shown yet";
    mList->SetPlace(PlaceNamed("Office"));
    // Office is missing from its own list; the other six places follow in alphabetical order.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Bank", "Grocery store", "Home", "Shopping Mall",
                                                "Spare time", "Telephone"}));
    EXPECT_TRUE(Includes("Telephone"));
    Tick("Bank");
    EXPECT_TRUE(Includes("Bank"));
    EXPECT_EQ(UndoName(), "Included Place");
    DataSet().GetActionQueue().Undo();
    EXPECT_FALSE(Includes("Bank"));
    // Telephone was included from the start, so this tick takes it out.
    Tick("Telephone");
    EXPECT_FALSE(Includes("Telephone"));
}

TEST_F(IncludedPlaceListTest, ARenameReordersTheRowsAndTheTicksStay) {
    mList->SetPlace(PlaceNamed("Office"));
    // The new name moves this place from last to first, so item IDs, being alphabetic positions,
    // now stand for other places. The checks after it make sure that the inclusion stayed with the
    // place and that a tick on Bank, now in row 1, still reaches Bank.
    DataSet().Perform(
        std::make_unique<SetPlaceNameAction>(PlaceNamed("Telephone"), String::Constant("A phone")));
    EXPECT_EQ(Rows().front(), "A phone");
    EXPECT_TRUE(Includes("A phone"));
    Tick("Bank");
    EXPECT_TRUE(Includes("Bank"));
    EXPECT_TRUE(Includes("A phone"));
}

TEST_F(IncludedPlaceListTest, WithOnePlaceTheListIsEmpty) {
    // Deletes every place but Home, which then has no other place to list.
    for (const char* name :
         {"Bank", "Grocery store", "Office", "Shopping Mall", "Spare time", "Telephone"}) {
        DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), PlaceNamed(name), 0));
    }
    mList->SetPlace(PlaceNamed("Home"));
    EXPECT_TRUE(Rows().empty());
}

TEST_F(IncludedPlaceListTest, ATickTheDocumentRefusesIsShownAndUndone) {
    mList->SetPlace(PlaceNamed("Office"));
    // Counted beforehand so that the check below measures just the alert this tick raises.
    const std::size_t alerts = mDriver.GetShownAlerts().size();
    {
        // The document refuses changes while the hold lives. The block ends it before the checks,
        // which then see the state that remains.
        Vantrell::Merrow::MerrowDataDocument::SyncHold hold(*mDocument);
        Tick("Bank");
    }
    EXPECT_FALSE(Includes("Bank"));
    EXPECT_EQ(mDriver.GetShownAlerts().size(), alerts + 1);
    EXPECT_EQ(UndoName(), "");
}

} // namespace
