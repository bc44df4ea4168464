// The pie chart control on its own: angles from credits, revising and
// normalizing boundaries, hit testing, and the geometry its drawing and
// clicks rest on.
#include "Mac/Interface/Balance/PieChartControl.h"

#include "planner/Mac/Interface/Balance/BalanceFixture.h"

#include <cmath>
#include <limits>
#include <vector>

using Vantrell::Merrow::Interface::PieChartControl;

namespace {

// Plain colours, no pictures.
class TestPie : public PieChartControl {
public:
    explicit TestPie(MacFramework::Control& parent)
        : PieChartControl(parent) {}
    RGBColor GetSliceColor(int) override { return {0, 0, 0xFFFF}; }
    RGBColor GetSelectedSliceColor(int) override { return {0xFFFF, 0, 0}; }
    UInt16 GetSliceHue(int) override { return 0; }
    Vantrell::Image* GetSliceImage(int) override { return nullptr; }
    void SetSliceImage(int, const FSSpec&) override {}
    using PieChartControl::GetMutableAngles;
};

// Each test gets one pie of a fixed size in the window of BalanceFixture, so that the points and
// angles it expects can be worked out by hand.
class PieChartControlTest : public BalanceFixture {
protected:
    void SetUp() override {
        // The base has to be set up first, because the pie is added to mWindow.
        BalanceFixture::SetUp();
        mPie = &mWindow->AddView<TestPie>();
        // Wider than high: the pie is the 100-point square in the middle,
        // inset by 8, so its centre is (100, 50) and its radius 42.
        mPie->SetBounds(CGRectMake(0, 0, 200, 100));
    }
    // Null until SetUp has run. It points at the view AddView returns, and the tests never delete
    // it.
    TestPie* mPie = nullptr;
};

using Angles = std::vector<short>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// N credits give N + 1 boundaries, so slice i runs from angle i to angle i + 1. For 1, 1, 2 the
// total is 4, the shares are 90, 90 and 180 degrees, and their running sum gives 0, 90, 180, 360.
// A credit that counts as 0 keeps its place as a slice without width, so the indices of the others
// do not shift. When nothing positive is left, only the starting 0 remains.
TEST_F(PieChartControlTest, SetCreditsGivesEachValueItsShareOfTheCircle) {
    struct Case {
        const char* name;
        std::vector<double> credits;
        Angles angles;
    };
    const Case cases[] = {
        {"1 1 2", {1, 1, 2}, {0, 90, 180, 360}},
        {"1 1 1", {1, 1, 1}, {0, 120, 240, 360}},
        {"none", {}, {0}},
        {"all 0", {0, 0}, {0}},
        {"all negative", {-1, -2}, {0}},
        {"a negative one counts as 0", {-5, 1, 1}, {0, 0, 180, 360}},
        {"NaN counts as 0", {1, kNaN, 3}, {0, 90, 90, 360}},
        {"infinity counts as 0", {std::numeric_limits<double>::infinity(), 1}, {0, 0, 360}},
    };
    for (const Case& c : cases) {
        mPie->SetCredits(c.credits);
        EXPECT_EQ(mPie->GetAngles(), c.angles) << c.name;
    }
}

// The revised slice takes the start and end it is given, and the other slices share what is left
// of 360 in their old proportions. Widening the first to 180 leaves 180 for slices that were 120
// and 180 wide: they get 72 and 108, which puts the boundary at 252. Where the others have no
// width, or there are none, the boundaries stay as they were.
TEST_F(PieChartControlTest, RevisingASliceSpreadsTheOthersOverTheRest) {
    struct Case {
        const char* name;
        Angles before;
        int slice;
        short start, end;
        // The boundaries before and after NormalizeAngles, which shifts them all so that the first
        // is 0. With the last slice at 180 to 405, the first starts at 405 - 360 = 45, and the
        // other two get 67.5 each of the remaining 135, hence 112. Taking 45 from each gives 0,
        // 67, 135, 360.
        Angles revised, normalized;
    };
    const Case cases[] = {
        // The others keep their proportions 2 : 3.
        {"widen the first", {0, 60, 180, 360}, 0, 0, 180, {0, 180, 252, 360}, {0, 180, 252, 360}},
        {"widen the last past the top",
         {0, 90, 180, 360},
         2,
         180,
         405,
         {45, 112, 180, 405},
         {0, 67, 135, 360}},
        {"narrow the last",
         {0, 90, 180, 360},
         2,
         180,
         300,
         {-60, 60, 180, 300},
         {0, 120, 240, 360}},
        {"a slice of the whole circle",
         {0, 0, 360, 360},
         1,
         0,
         180,
         {0, 0, 360, 360},
         {0, 0, 360, 360}},
        {"the only slice", {0, 360}, 0, 0, 180, {0, 360}, {0, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written directly, so that each row starts from exactly its own boundaries and not from
        // what the row before left behind.
        mPie->GetMutableAngles() = c.before;
        mPie->ReviseAngles(c.slice, c.start, c.end, c.before);
        // Checked before normalizing, since at this stage the first boundary may be below 0 and
        // the last above 360, as in the row from -60 to 300.
        EXPECT_EQ(mPie->GetAngles(), c.revised);
        mPie->NormalizeAngles();
        EXPECT_EQ(mPie->GetAngles(), c.normalized);
    }
}

// The sample has boundaries at 0, 90, 180 and 360 degrees. A point on a boundary belongs to the
// slice that starts there, so 90 is in slice 1. The rim is 42 points from the centre: 41.5 above
// it is a hit, 42.5 is not.
TEST_F(PieChartControlTest, SliceAtAndAngleOfMeasureFromTheTopClockwise) {
    mPie->SetCredits({1, 1, 2});
    CGRect pie;
    mPie->GetPieBounds(pie);
    EXPECT_EQ(pie.origin.x, 58);
    EXPECT_EQ(pie.origin.y, 8);
    EXPECT_EQ(pie.size.width, 84);
    EXPECT_EQ(pie.size.height, 84);
    struct Case {
        const char* name;
        CGPoint point;
        int slice;
        // The angle is expected outside the pie as well, where the slice is -1. The point (1, 1)
        // is 99 left of and 49 above the centre, about 63.7 degrees back from the top, which gives
        // 296.
        short angle;
    };
    const Case cases[] = {
        {"top", {100, 20}, 0, 0},
        {"right, on the boundary", {130, 50}, 1, 90},
        {"bottom", {100, 80}, 2, 180},
        {"left", {70, 50}, 2, 270},
        {"just inside the rim", {100, 8.5}, 0, 0},
        {"just outside the rim", {100, 7.5}, -1, 0},
        {"top-left corner of the bounds", {1, 1}, -1, 296},
        {"bottom-right corner of the square", {142, 92}, -1, 135},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mPie->SliceAt(c.point), c.slice) << c.name;
        EXPECT_EQ(mPie->AngleOf(c.point), c.angle) << c.name;
    }
    // The centre is well within the rim, so the -1 here comes from having no slices and not from
    // the distance.
    mPie->SetCredits({});
    EXPECT_EQ(mPie->SliceAt(CGPointMake(100, 50)), -1) << "no slices";
}

TEST_F(PieChartControlTest, AClickSelectsTheSliceAndOneOutsideThePieDeselects) {
    mPie->SetCredits({1, 1, 2});
    // This is 20 right of and 20 below the centre: 135 degrees and about 28 points out, so within
    // slice 1, which runs from 90 to 180.
    mDriver.Click(mPie->GetControlRef(), CGPointMake(120, 70));
    EXPECT_EQ(mPie->GetSelectedSlice(), 1);
    // The bottom left corner lies inside the control but outside the pie, so the click reaches the
    // control and still hits no slice.
    mDriver.Click(mPie->GetControlRef(), CGPointMake(3, 97));
    EXPECT_EQ(mPie->GetSelectedSlice(), -1);
}

// The box is changed in place. It grows around its own centre by the larger of the two ratios, so
// one side keeps its length and the other may stick out. For 40 by 40 in 100 by 50 the ratios are
// 2.5 and 1.25. 2.5 gives 100 by 100, and around the middle at y = 45 the top lands at -5.
TEST_F(PieChartControlTest, ScaleToFitAroundCoversTheBoxWithThePicturesProportions) {
    CGRect box = CGRectMake(10, 20, 100, 50);
    PieChartControl::ScaleToFitAround(40, 40, box);
    EXPECT_EQ(box.origin.x, 10);
    EXPECT_EQ(box.origin.y, -5);
    EXPECT_EQ(box.size.width, 100);
    EXPECT_EQ(box.size.height, 100);
    // Here the height decides: 90 / 10 = 9 beats 30 / 20 = 1.5, so the width becomes 180 and the
    // left edge 15 - 90 = -75.
    box = CGRectMake(0, 0, 30, 90);
    PieChartControl::ScaleToFitAround(20, 10, box);
    EXPECT_EQ(box.origin.x, -75);
    EXPECT_EQ(box.size.width, 180);
    EXPECT_EQ(box.size.height, 90);
}

} // namespace
