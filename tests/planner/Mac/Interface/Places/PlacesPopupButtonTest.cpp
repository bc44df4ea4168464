// The places popup: its menu for each combination of fixed entries and
// excluded place, choices made with the mouse, IDs without an item, and how
// it follows deletions, renames and substitutes.
#include "Mac/Interface/Places/PlacesPopupButton.h"

#include "Engine/NewPlaceAction.h"
#include "Mac/Interface/Places/FollowPlaceSubstitutes.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include <algorithm>

#include <string>
#include <vector>

using Vantrell::Merrow::Interface::FollowPlaceSubstitutes;
using Vantrell::Merrow::Interface::PlacesPopupButton;

namespace {

using MacFramework::String;

// The menu's texts from top to bottom. Menu items are numbered from 1, so item i lands at index i
// - 1, and a separator reads as "-".
std::vector<std::string> MenuTexts(const PlacesPopupButton& popup) {
    std::vector<std::string> texts;
    for (MenuItemIndex i = 1; i <= CountMenuItems(popup.GetMenu()); ++i) {
        texts.push_back(popup.GetText(i).to_utf8());
    }
    return texts;
}

// Reads the item the button has selected, which differs from GetPlaceID when the ID set last has
// no item.
std::string ShownText(const PlacesPopupButton& popup) {
    return popup.GetText(popup.SelectedMenuItemIndex()).to_utf8();
}

class PlacesPopupButtonTest : public PlacesFixture {
protected:
    // Adds one more popup to the window at each call and leaves the earlier ones there; an
    // excluded ID of 0 leaves out no place.
    PlacesPopupButton& Make(unsigned short flags, PlaceID excluded) {
        return mWindow->AddView<PlacesPopupButton>(DataSet(), flags, String::Constant("").Get(),
                                                   excluded);
    }
};

// In the order the menu sorts them: the expected menus are built by walking this list and compared
// item by item.
const std::vector<std::string> kSampleNames{"Bank",          "Grocery store", "Home",     "Office",
                                            "Shopping Mall", "Spare time",    "Telephone"};

TEST_F(PlacesPopupButtonTest, EachLayoutListsAndChoosesThePlacesAroundTheExcludedOne) {
    struct Row {
        unsigned short flags;
        const char* excluded; // null: none
    };
    // Flag 1 adds "All places", flag 2 "Anywhere", and either one a separator. Each flags value
    // from 0 to 3 meets three of the four exclusions: none, the first name, a middle one and the
    // last.
    const Row rows[] = {
        {0, nullptr},     {1, "Bank"},      {2, "Office"}, {3, "Telephone"},
        {0, "Office"},    {1, "Telephone"}, {2, "Bank"},   {3, nullptr},
        {2, "Telephone"}, {0, "Bank"},      {3, "Office"}, {1, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.flags) + " " + (row.excluded ? row.excluded : "-"));
        const PlaceID excluded = row.excluded ? IDOf(row.excluded) : 0;
        PlacesPopupButton& popup = Make(row.flags, excluded);
        std::vector<std::string> expected;
        if (row.flags & 1) {
            expected.push_back("All places");
        }
        if (row.flags & 2) {
            expected.push_back("Anywhere");
        }
        if (row.flags & 3) {
            expected.push_back("-");
        }
        for (const std::string& name : kSampleNames) {
            if (!row.excluded || name != row.excluded) {
                expected.push_back(name);
            }
        }
        EXPECT_EQ(MenuTexts(popup), expected);

        // Each place chosen with the mouse gives its ID, and the ID given
        // back shows its item.
        const MenuItemIndex firstPlace =
            (row.flags & 3) ? ((row.flags & 1) + ((row.flags & 2) >> 1) + 1) : 0;
        const auto itemCount = static_cast<MenuItemIndex>(expected.size());
        // firstPlace counts the items above the places: flags 3 gives 1 + 1 + 1 = 3, so the places
        // begin at item 4, whose text is expected[3]; flags 0 gives 0 and they begin at item 1.
        for (MenuItemIndex item = firstPlace + 1; item <= itemCount; ++item) {
            ChoosePopupItem(mDriver, popup, item);
            // Stops the test at a miss, since the next drag is measured from the item selected
            // now.
            ASSERT_EQ(popup.SelectedMenuItemIndex(), item);
            EXPECT_EQ(popup.GetPlaceID(), IDOf(expected[item - 1].c_str())) << expected[item - 1];
        }
        for (const std::string& name : kSampleNames) {
            if (!row.excluded || name != row.excluded) {
                popup.SetPlaceID(IDOf(name.c_str()));
                EXPECT_EQ(ShownText(popup), name);
            }
        }
        // With flags 3 and no exclusion, Telephone, item 10, is still selected here, so the drag
        // to item 1 passes eight items of 20 points and a separator of 10: 170 points up. "All
        // places" has the ID 1.
        if (row.flags & 1) {
            ChoosePopupItem(mDriver, popup, 1);
            EXPECT_EQ(popup.GetPlaceID(), 1U);
        }
        // "Anywhere" has the ID 0 and moves down to item 2 when "All places" stands above it.
        if (row.flags & 2) {
            ChoosePopupItem(mDriver, popup, (row.flags & 1) ? 2 : 1);
            EXPECT_EQ(popup.GetPlaceID(), 0U);
        }
    }
}

TEST_F(PlacesPopupButtonTest, ATitleGetsRoomBesideTheMenu) {
    PlacesPopupButton& untitled = Make(3, 0);
    PlacesPopupButton& titled =
        mWindow->AddView<PlacesPopupButton>(DataSet(), 3, String::Constant("Place:").Get(), 0);
    CGRect plain = CGRectMake(0, 0, 0, 0);
    CGRect withTitle = CGRectMake(0, 0, 0, 0);
    untitled.GetOptimalBounds(&plain, nullptr);
    titled.GetOptimalBounds(&withTitle, nullptr);
    // Both popups have the same flags and places, so only the title can account for the extra
    // width.
    EXPECT_GT(withTitle.size.width, plain.size.width + 20);
}

TEST_F(PlacesPopupButtonTest, AnIDWithoutAnItemIsKeptWhileTheMenuShowsThePreviousChoice) {
    PlacesPopupButton& popup = Make(2, IDOf("Home"));
    popup.SetPlaceID(IDOf("Office"));
    // None of the three has an item in this menu: the first belongs to no place, Home is excluded,
    // and 1 needs flag 1 while the popup has only flag 2. The ID and the selected item are thus
    // kept apart, and Office stays shown throughout.
    for (PlaceID id : {PlaceID{0x7777777}, IDOf("Home"), PlaceID{1}}) {
        popup.SetPlaceID(id);
        EXPECT_EQ(popup.GetPlaceID(), id);
        EXPECT_EQ(ShownText(popup), "Office");
    }
}

TEST_F(PlacesPopupButtonTest, ItFollowsRenamesNewPlacesAndADeletionToTheReplacement) {
    PlacesPopupButton& popup = Make(2, 0);
    popup.SetPlaceID(IDOf("Office"));
    // From here on the test sets no ID: what the popup shows changes only through the actions
    // performed on the data.
    DataSet().Perform(
        std::make_unique<SetPlaceNameAction>(PlaceNamed("Office"), String::Constant("Works")));
    EXPECT_EQ(ShownText(popup), "Works");
    EXPECT_EQ(MenuTexts(popup).back(), "Works");
    DataSet().Perform(std::make_unique<NewPlaceAction>(DataSet(), String::Constant("Attic")));
    // Index 2 is the first place, after "Anywhere" and the separator; Attic sorts before Bank. The
    // insertion moves Works down one item, and the selection has to move with it.
    EXPECT_EQ(MenuTexts(popup)[2], "Attic");
    EXPECT_EQ(ShownText(popup), "Works");

    const PlaceID home = IDOf("Home");
    // The place is looked up by its new name, and home is the replacement the popup must take
    // over.
    DataSet().Perform(std::make_unique<DeletePlaceAction>(DataSet(), PlaceNamed("Works"), home));
    EXPECT_EQ(popup.GetPlaceID(), home);
    EXPECT_EQ(ShownText(popup), "Home");
}

TEST_F(PlacesPopupButtonTest, AfterADataChangeItFollowsSubstitutesAndFallsBackOnACycle) {
    // Bank went to the grocery store, which went home; the mall and the
    // spare time name each other, as only a damaged file does.
    const PlaceID bank = IDOf("Bank");
    PlaceNamed("Bank")->Delete(IDOf("Grocery store"));
    PlaceNamed("Grocery store")->Delete(IDOf("Home"));
    // Both places are held before either is deleted, because each deletion needs the other's ID.
    const Place mall = PlaceNamed("Shopping Mall");
    const Place spare = PlaceNamed("Spare time");
    mall->Delete(spare.GetPlaceID());
    spare->Delete(mall.GetPlaceID());

    struct Row {
        const char* name;
        PlaceID start;
        PlaceID expected;
    };
    const PlaceID home = IDOf("Home");
    // The chain takes two steps, from Bank over the grocery store to Home. A cycle and an unknown
    // ID both end at 0, while 1 comes back unchanged because it stands for "All places" and not
    // for a place.
    const Row rows[] = {
        {"chain", bank, home},       {"existing", home, home}, {"cycle", mall.GetPlaceID(), 0},
        {"not found", 0x7777777, 0}, {"any open place", 1, 1},
    };
    // Flags 3 gives both 0 and 1 an item, so every expected ID can be shown.
    PlacesPopupButton& popup = Make(3, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FollowPlaceSubstitutes(DataSet(), row.start), row.expected);
        popup.SetPlaceID(row.start);
        // SetPlaceID alone keeps the ID as given; this broadcast is what makes the popup follow
        // the substitutes.
        DataSet().GetPlaceUIChannel().Broadcast(&PlaceMonitor::ChangedPlaces);
        EXPECT_EQ(popup.GetPlaceID(), row.expected);
    }
}

} // namespace
