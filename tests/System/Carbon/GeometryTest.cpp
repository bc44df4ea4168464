// QuickDraw rectangles and regions, and HIShapes.
#include <Carbon/HIShape.h>
#include <Carbon/QuickDraw.h>

#include <gtest/gtest.h>

TEST(QuickDraw, RectangleIntersectionAndPoints) {
    Rect a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 10, 12, 12}, out{};
    EXPECT_TRUE(SectRect(&a, &b, &out));
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.right, 10);
    EXPECT_FALSE(SectRect(&a, &c, &out)); // touching edges do not meet
    EXPECT_EQ(out.bottom, 0);
    EXPECT_TRUE(PtInRect(Point{9, 9}, &a));
    EXPECT_FALSE(PtInRect(Point{10, 5}, &a));
}

TEST(HIShapes, UnionOffsetAndRegionsRoundTrip) {
    CGRect r1 = CGRectMake(0, 0, 10, 10), r2 = CGRectMake(20, 0, 5, 5);
    HIShapeRef a = HIShapeCreateWithRect(&r1);
    HIShapeRef b = HIShapeCreateWithRect(&r2);
    HIMutableShapeRef u = HIShapeCreateMutable();
    EXPECT_TRUE(HIShapeIsEmpty(u));
    HIShapeUnion(a, b, u);
    CGRect probe = CGRectMake(12, 0, 5, 5);
    EXPECT_FALSE(HIShapeIntersectsRect(u, &probe)); // the gap between the two
    HIShapeOffset(u, -5, 0);
    EXPECT_TRUE(HIShapeIntersectsRect(u, &probe));
    CGRect bounds;
    HIShapeGetBounds(u, &bounds);
    EXPECT_EQ(bounds.origin.x, -5);
    EXPECT_EQ(bounds.size.width, 25);
    EXPECT_EQ(HIShapeOffset(const_cast<HIMutableShapeRef>(a), 1, 1), paramErr); // immutable

    RgnHandle rgn = NewRgn();
    HIShapeGetAsQDRgn(u, rgn);
    HIShapeRef back = HIShapeCreateWithQDRgn(rgn);
    CGPoint inside = CGPointMake(16, 2);
    EXPECT_TRUE(HIShapeContainsPoint(back, &inside));
    DisposeRgn(rgn);

    EXPECT_EQ(HIShapeRetain(a), a);
    EXPECT_EQ(HIShapeGetRetainCount(a), 2);
    HIShapeRelease(a);
    for (HIShapeRef s : {a, b, static_cast<HIShapeRef>(u), back}) {
        HIShapeRelease(s);
    }
}

namespace {

// A region from rectangles given as {left, top, right, bottom}.
RgnHandle Region(std::initializer_list<Rect> rects) {
    RgnHandle rgn = NewRgn();
    for (const Rect& r : rects) {
        UnionRectWithRgn(rgn, &r);
    }
    return rgn;
}

Rect R(short left, short top, short right, short bottom) {
    Rect r;
    SetRect(&r, left, top, right, bottom);
    return r;
}

} // namespace

TEST(QuickDrawRegions, AlgebraGivesCanonicalRegions) {
    // Two overlapping squares: their union, built two ways, is one region.
    RgnHandle a = Region({R(0, 0, 10, 10)});
    RgnHandle b = Region({R(5, 5, 15, 15)});
    RgnHandle u = NewRgn(), byRects = Region({R(5, 5, 15, 15), R(0, 0, 10, 10), R(2, 2, 3, 3)});
    UnionRgn(a, b, u);
    EXPECT_TRUE(EqualRgn(u, byRects));
    Rect bounds;
    GetRegionBounds(u, &bounds);
    EXPECT_EQ(bounds.right, 15);
    EXPECT_FALSE(PtInRgn(Point{12, 2}, u)); // the notch at the top right

    RgnHandle s = NewRgn(), expected = Region({R(5, 5, 10, 10)});
    SectRgn(a, b, s);
    EXPECT_TRUE(EqualRgn(s, expected));

    // a - b, then adding the intersection back gives a again.
    RgnHandle d = NewRgn();
    DiffRgn(a, b, d);
    EXPECT_FALSE(PtInRgn(Point{7, 7}, d));
    EXPECT_TRUE(PtInRgn(Point{7, 2}, d));
    UnionRgn(d, s, d);
    EXPECT_TRUE(EqualRgn(d, a));

    // Xor is the union less the intersection.
    RgnHandle x = NewRgn(), check = NewRgn();
    XorRgn(a, b, x);
    DiffRgn(u, s, check);
    EXPECT_TRUE(EqualRgn(x, check));

    // Differences that empty the region, and self as destination.
    DiffRgn(a, a, a);
    EXPECT_TRUE(EmptyRgn(a));
    Rect probe = R(20, 20, 30, 30);
    EXPECT_FALSE(RectInRgn(&probe, u));
    probe = R(14, 14, 30, 30);
    EXPECT_TRUE(RectInRgn(&probe, u));
    for (RgnHandle r : {a, b, u, byRects, s, expected, d, x, check}) {
        DisposeRgn(r);
    }
}

TEST(QuickDrawRegions, InsetShrinksAndGrowsEveryEdge) {
    // An L shape: a 20 by 10 bar with a 10 by 20 leg under its left half.
    RgnHandle l = Region({R(0, 0, 20, 10), R(0, 10, 10, 30)});
    InsetRgn(l, 2, 2);
    RgnHandle expected = Region({R(2, 2, 18, 8), R(2, 8, 8, 28)});
    EXPECT_TRUE(EqualRgn(l, expected));
    InsetRgn(l, -2, -2); // growing back fills the corner the erosion cut
    RgnHandle grown = Region({R(0, 0, 20, 10), R(0, 10, 10, 30)});
    EXPECT_TRUE(EqualRgn(l, grown));
    InsetRgn(l, 6, 6); // the leg and the bar are too thin: nothing is left
    EXPECT_TRUE(EmptyRgn(l));
    for (RgnHandle r : {l, expected, grown}) {
        DisposeRgn(r);
    }
}

TEST(QuartzGeometry, IntegralRectanglesHoldTheRectangleOnWholeCoordinates) {
    struct Row {
        const char* name;
        CGRect in;
        CGRect out;
    };
    const Row rows[] = {
        {"whole already", CGRectMake(1, 2, 3, 4), CGRectMake(1, 2, 3, 4)},
        {"fractions grow outward", CGRectMake(14.28, 8.5, 14.28, 2.25), CGRectMake(14, 8, 15, 3)},
        {"negative origin rounds down", CGRectMake(-1.5, -0.2, 1, 1), CGRectMake(-2, -1, 2, 2)},
        {"negative size is standardized", CGRectMake(10.5, 10.5, -2.2, -3), CGRectMake(8, 7, 3, 4)},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(CGRectEqualToRect(CGRectIntegral(row.in), row.out)) << row.name;
    }
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
}
