// The section charts' ties to the document: picture files dropped from the
// desktop, pictures tinted in their slices, the selected slice's glow and
// own colours, and the colour sheet on a double click.
#include "Mac/Interface/Balance/BalancePanel.h"

#include "Mac/Sources/SectionGraphics.h"
#include "planner/Mac/Interface/Balance/BalanceFixture.h"
#include "planner/support/OutlineFixture.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::BalancePanel;
using Vantrell::Merrow::Interface::DesiredPieChart;

namespace {

// The window composited as the screen shows it, read a pixel at a time.
class WindowPixels {
public:
    struct Colour {
        int red, green, blue;
    };

    explicit WindowPixels(WindowRef window)
        : mWindow(window) {
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        mWidth = structure.right - structure.left;
        mHeight = structure.bottom - structure.top;
        mPixels.resize(std::size_t(mWidth) * std::size_t(mHeight) * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGContextRef context =
            CGBitmapContextCreate(mPixels.data(), std::size_t(mWidth), std::size_t(mHeight), 8,
                                  std::size_t(mWidth) * 4, rgb, kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        CGContextTranslateCTM(context, 0, mHeight);
        CGContextScaleCTM(context, 1, -1);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, mWidth, mHeight));
        Carbon::RenderWholeWindow(window, context);
        CGContextRelease(context);
    }
    // The pixel at a point of the view; the bytes of a pixel are alpha,
    // red, green, blue.
    Colour At(HIViewRef view, CGPoint point) const {
        HIViewConvertPoint(&point, view, HIViewGetRoot(mWindow));
        const int x = static_cast<int>(point.x);
        const int y = static_cast<int>(point.y);
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
            return {-1, -1, -1};
        }
        const std::size_t at = (std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4;
        return {mPixels[at + 1], mPixels[at + 2], mPixels[at + 3]};
    }

private:
    WindowRef mWindow;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<unsigned char> mPixels;
};

class MerrowPieChartTest : public BalanceFixture {
protected:
    // Two sections of equal desire: the first slice is the right half of
    // the pie, the second the left.
    void FillDocument(Context& context) override {
        TestSupport::OutlineFixture sections(context, "Work1 Home1");
        sections["Work"]->StoreDesiredCredits(1);
        sections["Home"]->StoreDesiredCredits(1);
    }
    void SetUp() override {
        BalanceFixture::SetUp();
        // As the main window does, so that files reach its views.
        SetAutomaticControlDragTrackingEnabledForWindow(mWindow->GetWindowRef(), true);
        mPanel = &mWindow->AddView<BalancePanel>(*mDocument, *mWindow);
        LayOut();
        mChart = &mPanel->GetDesiredChart();
        CGRect pie;
        mChart->GetPieBounds(pie);
        mRadius = pie.size.width / 2;
        mCentre = CGPointMake(pie.origin.x + mRadius, pie.origin.y + mRadius);
    }
    // A point right of the centre by the fraction of the radius (negative:
    // left).
    CGPoint Across(double fraction) {
        return CGPointMake(mCentre.x + fraction * mRadius, mCentre.y);
    }
    OSErr Drop(CGPoint where, const std::vector<std::filesystem::path>& files) {
        std::vector<std::string> paths;
        for (const auto& file : files) {
            paths.push_back(file.string());
        }
        const OSErr result = Carbon::DropFiles(
            mWindow->GetWindowRef(), CarbonDriver::ToGlobal(mChart->GetControlRef(), where), paths);
        mDriver.Pump();
        return result;
    }
    // The document saved in the scratch folder.
    void GiveTheDocumentAFile(const std::filesystem::path& path) {
        std::ofstream(path).put('\n');
        mDocument->SetFile(RefOf(path));
    }
    WindowPixels::Colour Pixel(const WindowPixels& pixels, CGPoint where) {
        return pixels.At(mChart->GetControlRef(), where);
    }

    BalancePanel* mPanel = nullptr;
    DesiredPieChart* mChart = nullptr;
    CGPoint mCentre{};
    double mRadius = 0;
};

bool IsGrey(const WindowPixels::Colour& c) {
    return std::abs(c.red - c.green) <= 3 && std::abs(c.green - c.blue) <= 3;
}

TEST_F(MerrowPieChartTest, APictureDroppedFromTheDesktopBecomesTheSectionsPicture) {
    GiveTheDocumentAFile(mFolder / "plan.mwd");
    const std::filesystem::path picture = DataFile("halves.png");
    const std::uint32_t serial = Serial();
    Drop(Across(0.5), {picture});
    EXPECT_EQ(Serial(), serial + 1);
    EXPECT_EQ(UndoName(), "Drag Picture");
    ASSERT_TRUE(Section(0)->GetGraphicAlias().HasAlias());
    EXPECT_FALSE(Section(1)->GetGraphicAlias().HasAlias());
    EXPECT_NE(mWindow->GetToplevelGraphic(0), nullptr);
    EXPECT_EQ(mChart->GetDropSlice(), -1) << "the highlight goes with the drop";

    // The alias counts from the document: document and picture moved
    // together (copied, so the old files are gone) are still found.
    const std::filesystem::path moved = mFolder / "moved";
    std::filesystem::create_directory(moved);
    std::filesystem::copy_file(mFolder / "plan.mwd", moved / "plan.mwd");
    std::filesystem::copy_file(picture, moved / "halves.png");
    std::filesystem::remove(mFolder / "plan.mwd");
    std::filesystem::remove(picture);
    mDocument->SetFile(RefOf(moved / "plan.mwd"));
    mWindow->GetSectionGraphics().InvalidateToplevelGraphics();
    EXPECT_NE(mWindow->GetToplevelGraphic(0), nullptr);

    DataSet().GetActionQueue().Undo();
    EXPECT_FALSE(Section(0)->GetGraphicAlias().HasAlias());
}

TEST_F(MerrowPieChartTest, DropsOfOtherThanOnePictureOnASliceChangeNothing) {
    const std::filesystem::path picture = DataFile("halves.png");
    struct Case {
        const char* name;
        CGPoint where;
        std::vector<std::filesystem::path> files;
    };
    const Case cases[] = {
        {"two pictures", Across(0.5), {picture, DataFile("halves.png", "other.png")}},
        {"a text file", Across(0.5), {DataFile("notes.txt")}},
        {"outside the circle", Across(1.15), {picture}},
    };
    const std::uint32_t serial = Serial();
    for (const Case& c : cases) {
        Drop(c.where, c.files);
        EXPECT_EQ(Serial(), serial) << c.name;
        EXPECT_FALSE(Section(0)->GetGraphicAlias().HasAlias()) << c.name;
        EXPECT_EQ(mChart->GetDropSlice(), -1) << c.name;
    }
}

TEST_F(MerrowPieChartTest, APictureShowsTintedAndTheSelectedSliceInItsOwnColours) {
    SetPicture(Section(0), DataFile("halves.png"));
    mDriver.Pump();
    // The picture covers the slice's box, the right half of the circle: its
    // dark left half lies left of a quarter of the radius past the centre.
    const CGPoint dark = Across(0.25);
    const CGPoint light = Across(0.75);
    const CGPoint glow = Across(1.06);
    const WindowPixels plain(mWindow->GetWindowRef());
    const auto tintedDark = Pixel(plain, dark);
    const auto tintedLight = Pixel(plain, light);
    EXPECT_FALSE(IsGrey(tintedDark)) << "in the section's colour";
    EXPECT_FALSE(IsGrey(tintedLight));
    EXPECT_LT(tintedDark.red + tintedDark.green + tintedDark.blue,
              tintedLight.red + tintedLight.green + tintedLight.blue - 300);
    const auto outside = Pixel(plain, glow);

    mDriver.Click(mChart->GetControlRef(), light);
    mDriver.Pump();
    ASSERT_EQ(mChart->GetSelectedSlice(), 0);
    const WindowPixels selected(mWindow->GetWindowRef());
    const auto ownDark = Pixel(selected, dark);
    const auto ownLight = Pixel(selected, light);
    EXPECT_TRUE(IsGrey(ownDark)) << ownDark.red << " " << ownDark.green << " " << ownDark.blue;
    EXPECT_NEAR(ownDark.red, 0x30, 3);
    EXPECT_TRUE(IsGrey(ownLight));
    EXPECT_NEAR(ownLight.red, 0xD0, 3);
    // The glow lies just outside the circle.
    const auto glowing = Pixel(selected, glow);
    EXPECT_NE(glowing.red + glowing.green + glowing.blue,
              outside.red + outside.green + outside.blue);

    // A slice without a picture is filled with its section's colour.
    const RGBColor colour = mChart->GetSliceColor(1);
    const auto home = Pixel(selected, Across(-0.5));
    EXPECT_NEAR(home.red, colour.red >> 8, 2);
    EXPECT_NEAR(home.green, colour.green >> 8, 2);
    EXPECT_NEAR(home.blue, colour.blue >> 8, 2);
}

TEST_F(MerrowPieChartTest, ADoubleClickOpensTheColourSheetForThatSection) {
    mDriver.DoubleClick(mChart->GetControlRef(), Across(-0.5));
    mDriver.Pump();
    WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
    ASSERT_NE(sheet, nullptr);
    // The sheet's choice goes to the section of the slice.
    for (const char* button : {"Use my chosen color:", "OK"}) {
        HIViewRef view = CarbonDriver::FindViewByTitle(sheet, button);
        ASSERT_NE(view, nullptr) << button;
        mDriver.Click(view, CGPointMake(6, 6));
        mDriver.Pump();
    }
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr);
    EXPECT_TRUE(Section(1)->GetHueIsUserDefined());
    EXPECT_FALSE(Section(0)->GetHueIsUserDefined());
}

} // namespace
