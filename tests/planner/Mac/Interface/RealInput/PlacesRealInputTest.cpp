// The places panel beside the place details over the sample document,
// driven with real input: a place selected by a click, its hours painted by
// dragging across the hours grid, and the deletion sheet answered with a
// click on its Delete button.
#include "Mac/Interface/Places/HoursPanel.h"
#include "Mac/Interface/Places/PlaceDeletionSheet.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlacesPanel.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SampleData.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Mac/Sources/MerrowDocument.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/MacHelp.h>

using Vantrell::Merrow::Interface::HoursGadget;
using Vantrell::Merrow::Interface::HoursPanel;
using Vantrell::Merrow::Interface::PlaceDetails;
using Vantrell::Merrow::Interface::PlaceList;
using Vantrell::Merrow::Interface::PlacesPanel;

namespace {

using namespace RealInput;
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

class PlacesRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mPage = &mWindow->AddView<PlacesPage>(*mDocument);
        const Rect content{80, 60, 500, 700};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mWindow->GetRootControl().SetHorizontalFrame(0, 640);
        mWindow->GetRootControl().SetVerticalFrame(0, 420);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        RealInputFixture::TearDown();
    }

    Context& DataSet() { return mDocument->GetDataSet(); }
    Place Named(const char* name) { return DataSet().FindPlace(String::UTF8(name)); }
    PlaceList& List() { return mPage->mPanel.GetPlaceList(); }

    // The global point in the middle of the place's row.
    HIPoint RowOf(const char* name) {
        const CGRect row = List().GetPlaceBounds(Named(name));
        return CarbonDriver::ToGlobal(List().GetControlRef(), CGPointMake(MidX(row), MidY(row)));
    }
    // The global point in the middle of the hours grid's cell.
    HIPoint Cell(int day, int slot) {
        HoursGadget& grid = mPage->mDetails.GetHoursPanel().GetGrid();
        CGRect cell;
        grid.GetSlotBounds(day, slot, cell);
        return CarbonDriver::ToGlobal(grid.GetControlRef(), CGPointMake(MidX(cell), MidY(cell)));
    }

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    PlacesPage* mPage = nullptr;
};

} // namespace

TEST_F(PlacesRealInput, AClickSelectsAPlaceAndADragPaintsItsHours) {
    ASSERT_TRUE(Named("Shopping Mall"));
    EXPECT_TRUE(Drive({Step(ClickAt(RowOf("Shopping Mall")))},
                      [&] { return DataSet().GetSelectedPlace() == Named("Shopping Mall"); }));
    EXPECT_EQ(Keep(mWindow->GetWindowRef(), "places-selected"), 0);

    // The Hours tab (chosen here, not clicked), then a drag from Monday 9:00
    // to Wednesday 17:00 paints the rectangle of cells the other way round
    // from the first cell's state.
    mPage->mDetails.GetTabs().ShowPage(1);
    const bool wasOpen = Named("Shopping Mall")->GetHours().IsOpenAt(1, 18);
    const HIPoint from = Cell(1, 18);
    const HIPoint middle = Cell(2, 25);
    const HIPoint to = Cell(3, 34);
    EXPECT_TRUE(
        Drive({Step({"mousemove", "--sync", Number(from.x), Number(from.y), "mousedown", "1"}),
               Step(MoveTo(middle)), Step(MoveTo(to)), Step({"mouseup", "1"})},
              [&] {
                  const Hours& hours = Named("Shopping Mall")->GetHours();
                  for (int day = 1; day <= 3; ++day) {
                      for (int slot = 18; slot <= 34; ++slot) {
                          if (hours.IsOpenAt(day, slot) == wasOpen) {
                              return false;
                          }
                      }
                  }
                  return true;
              }));
    // No tag showed for the press; moved a little within the last cell, the
    // mouse rests there and the cell's tag shows, telling of its new state.
    // Then the mouse leaves the window (the program hears no move out
    // there) and the tag goes with it, and no tag comes after.
    HoursGadget& grid = mPage->mDetails.GetHoursPanel().GetGrid();
    const std::string painted = HoursPanel::SlotsToText(!wasOpen, 3, 3, 34, 34).to_utf8();
    EXPECT_TRUE(Drive({Step(MoveTo(CGPointMake(to.x + 2, to.y)), [&] {
        Carbon::ShownHelpTag tag;
        return Carbon::GetShownHelpTag(&tag) && tag.control == grid.GetControlRef() &&
               tag.text == painted;
    })}));
    EXPECT_TRUE(Drive(
        {Step(MoveTo(CGPointMake(4, 796)), [] { return !Carbon::GetShownHelpTag(nullptr); })}));
    EXPECT_EQ(Keep(mWindow->GetWindowRef(), "places-hours-painted"), 0);
}

TEST_F(PlacesRealInput, TheDeletionSheetIsAnsweredWithAClick) {
    const Place office = Named("Office");
    ASSERT_TRUE(office);
    EXPECT_TRUE(Drive({Step(ClickAt(RowOf("Office")))},
                      [&] { return DataSet().GetSelectedPlace() == office; }));
    // Delete Place, as the menu sends it to the list.
    HICommand command{};
    command.commandID = 'Dele';
    List().ProcessCommand(command, 0);
    WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
    ASSERT_NE(sheet, nullptr);
    Keep(sheet, "places-deletion-sheet");
    HIViewRef button = CarbonDriver::FindViewByTitle(sheet, "Delete");
    ASSERT_NE(button, nullptr);
    HIRect frame;
    HIViewGetBounds(button, &frame);
    EXPECT_TRUE(Drive(
        {Step(ClickAt(CarbonDriver::ToGlobal(button, CGPointMake(MidX(frame), MidY(frame)))))},
        [&] {
            return !Named("Office") && Carbon::GetWindowSheet(mWindow->GetWindowRef()) == nullptr;
        }));
    EXPECT_EQ(Keep(mWindow->GetWindowRef(), "places-office-deleted"), 0);
}
