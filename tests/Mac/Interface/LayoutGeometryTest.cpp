// Size requests and their combination, space sharing and linear placement,
// and bounds and locations across coordinate systems.
#include "Interface/Drawing/Bounds.h"
#include "Interface/Layouts/Boat.h"
#include "Interface/Layouts/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using MacFramework::AxialGeometry;
using MacFramework::Bounds;
using MacFramework::CoordinateSystem;
using MacFramework::Geometry;
using MacFramework::Location;
using Vantrell::Boat;

namespace {

// The tests cover the arithmetic that layouts are built on. A Geometry describes what an item asks
// for in both directions, and an AxialGeometry carries one direction of it and can store it back.
// Children are combined into a container's request, and PlaceLinearly then divides a granted range
// among them, each within its minimum and maximum. Boat::Float is tested by itself as the rule for
// sharing out an amount of space. The last tests turn to Bounds and Location, including their
// conversion from and to QuickDraw's integer forms.
const float kMax = Geometry::kMaxCoord;
const float kNB = Geometry::kNoBaseline;

// The limits are stored as given, without being put in order, which lets a test build a request
// whose ideal is below its minimum.
Geometry Sized(float minW, float idealW, float maxW, float minH, float idealH, float maxH) {
    Geometry g;
    g.mMinWidth = minW;
    g.mIdealWidth = idealW;
    g.mMaxWidth = maxW;
    g.mMinHeight = minH;
    g.mIdealHeight = idealH;
    g.mMaxHeight = maxH;
    return g;
}

} // namespace

TEST(Geometry, MaximumArithmeticKeepsUnlimitedAndSizesNonNegative) {
    // An unlimited maximum absorbs whatever is added to it, even a negative amount, so it never
    // turns into an ordinary large number.
    EXPECT_EQ(Geometry::AddMax(kMax, -5), kMax);
    EXPECT_EQ(Geometry::AddMax(3, kMax), kMax);
    EXPECT_EQ(Geometry::AddMax(3, 4), 7);

    Geometry g(20, 10);
    g.MakeVariableWidth();
    g.IncreaseSize(10, 0);
    EXPECT_EQ(g.mMaxWidth, kMax);
    EXPECT_EQ(g.mIdealWidth, 30);
    // The width of 30 less 100 stops at 0 instead of going negative, while the unlimited maximum
    // stays. The height goes from 10 to 6.
    g.DecreaseSizeBy(100, 4);
    EXPECT_EQ(g.mMinWidth, 0);
    EXPECT_EQ(g.mIdealWidth, 0);
    EXPECT_EQ(g.mMaxWidth, kMax);
    EXPECT_EQ(g.mMaxHeight, 6);
    EXPECT_TRUE(g.IsVariableWidth());
    EXPECT_FALSE(g.IsVariableHeight());
}

TEST(Geometry, GrowingKeepsTheLargerAndTiesChangeNothing) {
    Geometry g = Sized(5, 10, 20, 5, 10, 20);
    // Raising the minimum to 12 pushes the ideal of 10 up with it, but the maximum of 20 already
    // has room. The height's minimum of 5 exceeds the 3 asked for and stays.
    g.GrowMinimumSizeTo(12, 3);
    EXPECT_EQ(g.mMinWidth, 12);
    EXPECT_EQ(g.mIdealWidth, 12);
    EXPECT_EQ(g.mMaxWidth, 20);
    EXPECT_EQ(g.mMinHeight, 5);
    // Growth pushes upwards only: the ideal of 30 lifts the maximum from 20 to 30 and leaves the
    // minimum at 12.
    g.GrowIdealSizeTo(30, 10);
    EXPECT_EQ(g.mMinWidth, 12);
    EXPECT_EQ(g.mIdealWidth, 30);
    EXPECT_EQ(g.mMaxWidth, 30);
    EXPECT_EQ(g.mIdealHeight, 10);
}

TEST(Geometry, MarginsAndSanity) {
    Geometry g(10, 10);
    // The order is left, top, right, bottom. The full margins grow along, because a full margin
    // smaller than its draw margin is not sane.
    g.IncreaseDrawMargins(2, 3, 2, 3);
    EXPECT_EQ(g.mDrawTop, 3);
    EXPECT_EQ(g.mDrawLeft, 2);
    EXPECT_EQ(g.mDrawBottom, 3);
    EXPECT_EQ(g.mDrawRight, 2);
    EXPECT_EQ(g.mFullTop, 3);
    EXPECT_EQ(g.mFullLeft, 2);
    EXPECT_EQ(g.mFullBottom, 3);
    EXPECT_EQ(g.mFullRight, 2);
    EXPECT_TRUE(g.IsSane());

    // The margin is raised to 8, not by 8. Taking in the draw margins widens 10 by 2 + 2 to 14 and
    // leaves 8 - 2 = 6 of the full left margin. Taking in the full margins then adds those 6,
    // giving 20.
    g.IncreaseFullMargins(8, 0, 0, 0);
    g.EncompassDrawMargins();
    EXPECT_EQ(g.mIdealWidth, 14);
    EXPECT_EQ(g.mIdealHeight, 16);
    EXPECT_EQ(g.mFullLeft, 6);
    EXPECT_EQ(g.mDrawLeft, 0);
    g.EncompassFullMargins();
    EXPECT_EQ(g.mIdealWidth, 20);
    EXPECT_EQ(g.mFullLeft, 0);

    Geometry broken(10, 10);
    broken.mIdealWidth = std::nanf("");
    EXPECT_FALSE(broken.IsSane());
    Geometry inverted = Sized(5, 4, 10, 0, 0, 0);
    EXPECT_FALSE(inverted.IsSane());
    Geometry thinFull(1, 1);
    // Setting the field directly leaves the full top margin at 0, below the draw margin.
    thinFull.mDrawTop = 2;
    EXPECT_FALSE(thinFull.IsSane());
}

TEST(Geometry, ExtendingAddsGapsOnlyAfterTheFirstNonEmptyChild) {
    Geometry first(0, 10);
    first.IncreaseDrawMargins(4, 0, 1, 0);
    Geometry second(30, 10);
    second.IncreaseDrawMargins(2, 0, 3, 0);
    second.MakeVariableWidth();
    Geometry third(20, 10);
    third.IncreaseFullMargins(9, 0, 0, 0);

    Geometry row;
    row.ExtendRight(first); // minimum 0: still empty
    EXPECT_EQ(row.mDrawLeft, 4);
    row.ExtendRight(second); // no gap, takes its leading margins
    EXPECT_EQ(row.mMinWidth, 30);
    EXPECT_EQ(row.mDrawLeft, 2);
    row.ExtendRight(third); // gap max(3 + 0, 9) = 9
    EXPECT_EQ(row.mMinWidth, 59);
    // The second child has no width limit, so the row has none either. The trailing margin is that
    // of the last child.
    EXPECT_EQ(row.mMaxWidth, kMax);
    EXPECT_EQ(row.mDrawRight, 0);

    Geometry fixed(10, 0);
    // The fixed gap ignores the child's margin of 9: 10 + 1 + 20 = 31.
    fixed.ExtendRightFixedGap(third, 1);
    EXPECT_EQ(fixed.mIdealWidth, 31);

    Geometry column(10, 10);
    column.mBaseline = 7;
    // The heights add up with the gap, 10 + 4 + 5 = 19, and the baseline stays that of the first
    // child.
    column.ExtendDown(Geometry(10, 5), 4);
    EXPECT_EQ(column.mIdealHeight, 19);
    EXPECT_EQ(column.mBaseline, 7);
}

TEST(Geometry, GrowHeightAlignsBaselines) {
    // Baselines are measured from the top. In the first row the parts above the baseline are 12
    // and 20 and those below 4 and 10, so the result is 20 + 10 = 30. When one side has no
    // baseline the smaller is centred in the taller: a child of 10 in 30 starts at 10, which puts
    // its baseline of 8 at 18.
    struct Case {
        const char* name;
        float aHeight, aBaseline, bHeight, bBaseline;
        float height, baseline;
    };
    const Case cases[] = {
        {"both baselines, child reaches higher", 16, 12, 30, 20, 30, 20},
        {"neither has a baseline", 16, kNB, 30, kNB, 30, kNB},
        {"only the row has one: centred", 30, 12, 10, kNB, 30, 12},
        {"only the smaller child has one", 30, kNB, 10, 8, 30, 18},
        {"only the taller child has one", 10, kNB, 30, 8, 30, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry a(10, c.aHeight);
        a.mBaseline = c.aBaseline;
        Geometry b(10, c.bHeight);
        b.mBaseline = c.bBaseline;
        a.GrowHeight(b);
        EXPECT_EQ(a.mIdealHeight, c.height);
        EXPECT_EQ(a.mMinHeight, c.height);
        EXPECT_EQ(a.mBaseline, c.baseline);

        // The one-axis form has to reach the same height and baseline as GrowHeight.
        AxialGeometry axial(Geometry(10, c.aHeight), MacFramework::kVerticalAxis);
        axial.mBaseline = c.aBaseline;
        AxialGeometry other(b, MacFramework::kVerticalAxis);
        axial.Grow(other);
        EXPECT_EQ(axial.mIdeal, c.height);
        EXPECT_EQ(axial.mBaseline, c.baseline);
    }
}

TEST(AxialGeometry, TakesOneAxisAndStoresItBack) {
    Geometry g = Sized(1, 2, 3, 4, 5, 6);
    g.mBaseline = 4.5f;
    g.IncreaseDrawMargins(1, 2, 3, 4);
    AxialGeometry h(g, MacFramework::kHorizontalAxis);
    EXPECT_EQ(h.mIdeal, 2);
    // A baseline belongs to the vertical axis, so the horizontal part carries none.
    EXPECT_EQ(h.mBaseline, kNB);
    EXPECT_EQ(h.mDrawBefore, 1);
    EXPECT_EQ(h.mDrawAfter, 3);
    AxialGeometry v(g, MacFramework::kVerticalAxis);
    EXPECT_EQ(v.mMaximum, 6);
    EXPECT_EQ(v.mBaseline, 4.5f);
    EXPECT_EQ(v.mFullAfter, 4);

    Geometry target;
    h.Store(target, MacFramework::kHorizontalAxis);
    v.Store(target, MacFramework::kVerticalAxis);
    EXPECT_EQ(target.mMaxWidth, 3);
    EXPECT_EQ(target.mMinHeight, 4);
    EXPECT_EQ(target.mBaseline, 4.5f);
    // A value that is neither axis stores nothing, so the width kept from above survives.
    AxialGeometry(g, static_cast<MacFramework::Axis>(7))
        .Store(target, static_cast<MacFramework::Axis>(7));
    EXPECT_EQ(target.mMaxWidth, 3);

    AxialGeometry line;
    AxialGeometry word(Geometry(0, 10), MacFramework::kVerticalAxis);
    word.mBaseline = 8;
    // The line is still empty, so the word adds no gap and passes on its baseline. The second word
    // adds 5 + 10, making 25.
    line.Extend(word, 5);
    EXPECT_EQ(line.mBaseline, 8);
    EXPECT_EQ(line.mIdeal, 10);
    line.Extend(word, 5);
    EXPECT_EQ(line.mIdeal, 25);
}

TEST(Boat, FloatSharesWaterFromTheShallowestBoats) {
    // Each boat is given as its level and its limit. Of 61 shared by two, each gets 30 and the odd
    // 1 is lost. With 600, two boats stop at 300, the third's starting level, and the third still
    // rises by 200. With limits of 10 and 20, both stop at 10, and 30 of the 50 go unused.
    struct Case {
        const char* name;
        std::vector<Boat> boats;
        float water;
        std::vector<float> levels;
    };
    const Case cases[] = {
        {"even share, remainder dropped", {{100, kMax}, {100, kMax}}, 61, {130, 130}},
        {"capped by the next boat's level",
         {{100, kMax}, {100, kMax}, {300, kMax}},
         600,
         {300, 300, 500}},
        {"capped by the smaller limit, rest dropped", {{0, 10}, {0, 20}}, 50, {10, 10}},
        {"boats at their limit never move", {{5, 5}, {7, 7}}, 50, {5, 7}},
        {"no water", {{1, 10}}, 0, {1}},
        {"negative water", {{1, 10}}, -4, {1}},
    };
    // The case is copied because Float changes the levels in place. It keeps the boats' number and
    // order, so they can be compared by index.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        Boat::Float(c.boats, c.water);
        ASSERT_EQ(c.boats.size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(c.boats[i].mLevel, c.levels[i]) << i;
        }
    }
}

TEST(Boat, LinearPlacementByTheGrantedRange) {
    AxialGeometry a(Sized(10, 20, 40, 0, 0, 0), MacFramework::kHorizontalAxis);
    AxialGeometry b(Sized(10, 30, 60, 0, 0, 0), MacFramework::kHorizontalAxis);
    // The container: the two children 4 apart.
    AxialGeometry container;
    container.Extend(a, 4);
    container.Extend(b, 4);
    ASSERT_EQ(container.mMinimum, 24);
    ASSERT_EQ(container.mIdeal, 54);
    ASSERT_EQ(container.mMaximum, 104);
    // The gap must equal the one used in Extend above, or the sizes granted would not add up to
    // the container's.
    auto gap = [](const AxialGeometry& previous, const AxialGeometry& next) {
        return previous.GapSize(next, 4);
    };

    struct Case {
        const char* name;
        float length;
        float aSize, bSize;
    };
    // Below the minimum of 24 the children overflow the range. A length of 34 leaves 10 above the
    // minimum, 5 for each. A length of 64 leaves 10 above the ideal, and the smaller child takes
    // it all, growing from 20 to 30. Beyond 104 the rest of the range stays empty.
    const Case cases[] = {
        {"too small: minimums overflow", 10, 10, 10},
        {"between minimum and ideal", 34, 15, 15},
        {"exactly ideal", 54, 20, 30},
        {"between ideal and maximum: the shallow child first", 64, 30, 30},
        {"maximum or more", 200, 40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placed = Vantrell::PlaceLinearly(100, 100 + c.length, container, {a, b}, gap);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].mMin, 100);
        EXPECT_EQ(placed[0].mMax - placed[0].mMin, c.aSize);
        EXPECT_EQ(placed[1].mMin, placed[0].mMax + 4);
        EXPECT_EQ(placed[1].mMax - placed[1].mMin, c.bSize);
    }
}

TEST(Bounds, QuickDrawFormsAndPointValues) {
    Rect r{10, 20, 40, 70}; // top, left, bottom, right
    Bounds b(r, CoordinateSystem());
    EXPECT_EQ(b.mRect.origin.x, 20);
    EXPECT_EQ(b.mRect.origin.y, 10);
    EXPECT_EQ(b.mRect.size.width, 50);
    EXPECT_EQ(b.mRect.size.height, 30);

    struct Case {
        float x, y;
        short h, v;
    };
    // Fractions are cut towards zero, values beyond a short are held at its limits, and a NaN
    // becomes 0.
    const Case cases[] = {
        {12.7f, -3.9f, 12, -3},
        {1e9f, -1e9f, 32767, -32768},
        {std::nanf(""), 5.5f, 0, 5},
    };
    for (const Case& c : cases) {
        Location location(c.x, c.y, CoordinateSystem());
        {
            // The value writes back when it is destroyed, so the inner block has to end before the
            // location is checked.
            Location::PointValue p = location.AsPoint();
            EXPECT_EQ(p.h, c.h);
            EXPECT_EQ(p.v, c.v);
            p.h = 3;
        }
        // The QuickDraw point wrote itself back.
        EXPECT_EQ(location.mPoint.x, 3);
        // The untouched coordinate is written back too, so it loses its fraction: -3.9 becomes -3.
        EXPECT_EQ(location.mPoint.y, c.v);
    }
}

TEST(Bounds, RectangleTestsInOneSystem) {
    CoordinateSystem screen;
    Bounds a(0, 0, 10, 10, screen);
    Bounds b(5, 5, 10, 10, screen);
    Bounds far(50, 50, 1, 1, screen);
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(far));
    // Rectangles that do not meet give the null rectangle, not merely one of zero size.
    EXPECT_TRUE(a.Intersection(far).IsNull());
    EXPECT_EQ(a.Intersection(b), Bounds(5, 5, 5, 5, screen));
    EXPECT_EQ(a.Union(b), Bounds(0, 0, 15, 15, screen));
    // The left and top edges belong to the rectangle, the right and bottom ones do not: x = 9.5 is
    // inside and x = 10 is outside.
    EXPECT_TRUE(a.Contains(Location(9.5f, 0, screen)));
    EXPECT_FALSE(a.Contains(Location(10, 0, screen)));
    EXPECT_TRUE(a.Contains(a.Inset(2, 2)));
    EXPECT_EQ(a.Offset(1, 2), Bounds(1, 2, 10, 10, screen));
    // One side of zero is enough to be empty, whatever the other side is.
    EXPECT_TRUE(Bounds(1, 1, 0, 5, screen).IsEmpty());
}
