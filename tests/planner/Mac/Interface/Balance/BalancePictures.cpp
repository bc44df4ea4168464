// The balance panel on a real screen, over the sample document with the
// clock pinned: with a section selected (its glow in both charts, the list
// narrowed to its done tasks), and with a picture on one section's slices.
#include "Mac/Interface/Balance/BalancePanel.h"

#include "Engine/WishRecord.h"
#include "Platform/FileSystemAlias.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"

#include <CoreServices/Files.h>

#include <filesystem>

using Vantrell::Merrow::Interface::BalancePanel;

namespace {

class BalancePictures : public TestSupport::ScreenPictureTest<BalancePanel> {
protected:
    void SetUp() override {
        ShowPanel();
        if (IsSkipped()) {
            return;
        }
        // Room for two charts side by side above the list.
        const Rect content{80, 60, 600, 660};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mPanel->SetBounds(CGRectMake(0, 0, 600, 520));
        mPanel->SetHorizontalFrame(12, 588);
        mPanel->SetVerticalFrame(10, 510);
        ShowWindowOnScreen();
    }
};

} // namespace

TEST_F(BalancePictures, ASelectedSectionGlowsAndNarrowsTheList) {
    mPanel->SelectSlice(3);
    ASSERT_TRUE(mPanel->GetSelectedSection());
    EXPECT_EQ(Compare("balance-selected"), 0);
}

TEST_F(BalancePictures, APictureOnASectionsSlices) {
    const std::filesystem::path picture =
        std::filesystem::path(MERROW_BALANCE_TEST_DATA) / "landscape.png";
    FSRef ref{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(picture.c_str()), &ref, nullptr), noErr);
    mDocument->GetDataSet().FindExistingToplevelWishByIndex(0)->SetGraphicAlias(
        VantPlatform::FileSystemAlias(ref));
    EXPECT_EQ(Compare("balance-picture"), 0);
}
