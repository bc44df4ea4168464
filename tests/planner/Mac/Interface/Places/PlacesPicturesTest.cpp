// Pictures of the place views with the sample document, written as PNG files
// (among the test pictures, see TestPictures.h) for a person to look
// at: the places panel beside the details, the Shopping Mall's hours, and
// the deletion sheet.
#include "Mac/Interface/Places/PlaceDeletionSheet.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlacesPanel.h"

#include "Interface/Layouts/HorizontalLayout.h"
#include "Support/GoldenPictures.h"
#include "Support/TestPictures.h"
#include "planner/Mac/Interface/Places/PlacesFixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using MacFramework::String;

// The panel and the details side by side, as the main window shows them.
class PlacesPage : public MacFramework::HorizontalLayout {
public:
    PlacesPage(MacFramework::Control& parent, MerrowDocument& document)
        : HorizontalLayout(parent)
        , mPanel(*this, document)
        , mDetails(*this, document) {}
    PlacesPanel mPanel;
    PlaceDetails mDetails;
};

class PlacesPicturesTest : public PlacesFixture {
protected:
    void SetUp() override {
        PlacesFixture::SetUp();
        mPage = &mWindow->AddView<PlacesPage>(*mDocument);
        LayOut(640, 420);
    }
    void Write(WindowRef window, const char* name) {
        const std::filesystem::path png = TestPictures::PathOf(name);
        mDriver.Pump();
        ASSERT_TRUE(mDriver.Snapshot(window, png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
    }

    PlacesPage* mPage = nullptr;
};

TEST_F(PlacesPicturesTest, ThePanelWithOfficeSelectedAndOneAnnotatedPlace) {
    DataSet().AddAnnotation(PlaceNamed("Grocery store").Get(), 0x5EED5EED5EED5EEDULL);
    mPage->mPanel.GetPlaceList().PositionPlaces();
    DataSet().Select(PlaceNamed("Office"));
    Write(mWindow->GetWindowRef(), "places-panel.png");
}

TEST_F(PlacesPicturesTest, TheShoppingMallsHours) {
    DataSet().Select(PlaceNamed("Shopping Mall"));
    mPage->mDetails.GetTabs().ShowPage(1);
    Write(mWindow->GetWindowRef(), "places-mall-hours.png");
}

TEST_F(PlacesPicturesTest, TheDeletionSheet) {
    DataSet().Select(PlaceNamed("Office"));
    auto* sheet = new PlaceDeletionSheet(*mWindow, DataSet());
    Write(sheet->GetWindowRef(), "places-deletion-sheet.png");
}

} // namespace
