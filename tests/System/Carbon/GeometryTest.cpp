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
