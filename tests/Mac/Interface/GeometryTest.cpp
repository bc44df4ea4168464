// Rectangles and shapes.
#include "Interface/Drawing/Rectangle.h"
#include "Interface/Drawing/Shape.h"

#include <gtest/gtest.h>

using MacFramework::Rectangle;
using MacFramework::Rectangle32;
using Vantrell::MutableShape;
using Vantrell::Shape;

TEST(Rectangle, ConversionsTruncateTowardZero) {
    // The far edges are added up before they are truncated: 10.7 + 3.6 = 14.3 gives 14, where
    // truncating first would give 10 + 3 = 13. Likewise 5.2 + 1.5 = 6.7 gives 6.
    Rectangle r(CGRectMake(10.7, 5.2, 3.6, 1.5));
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 14);
    EXPECT_EQ(r.bottom, 6);

    // The fields run top, left, bottom, right. Rounding down would turn -1.9 into -2 and -0.5 into
    // -1, so the negative values tell truncation from flooring.
    Rectangle p(PMRect{-1.9, -0.5, 20.99, 7.2});
    EXPECT_EQ(p.top, -1);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.bottom, 20);
    EXPECT_EQ(p.right, 7);

    // Beyond the 16-bit range the edges stop at its ends.
    Rectangle far(CGRectMake(1e6, -1e6, 1, 1));
    EXPECT_EQ(far.left, 32767);
    EXPECT_EQ(far.top, -32768);

    PMRect out{};
    // The constructor takes x, y, width and height, so right is 1 + 3 and bottom is 2 + 4.
    Rectangle(1, 2, 3, 4).SetRect(out);
    EXPECT_EQ(out.right, 4.0);
    EXPECT_EQ(out.bottom, 6.0);
}

TEST(Rectangle, ContainmentIntersectionAndInsets) {
    Rectangle r(0, 0, 100, 50);
    // A Rect lists top, left, bottom, right. One that reaches exactly to the bottom (50) and right
    // (100) is still contained; a bottom of 51 is not.
    EXPECT_TRUE(r.Contains(Rect{10, 10, 50, 100}));
    EXPECT_FALSE(r.Contains(Rect{10, 10, 51, 100}));
    EXPECT_TRUE(r.Contains(Point{49, 99}));
    // For points the far edges are exclusive: v = 49 is the last row inside.
    EXPECT_FALSE(r.Contains(Point{50, 99}));
    EXPECT_TRUE(r.Intersects(Rect{40, 90, 60, 120}));
    // Sharing only the edge at 50 is no intersection.
    EXPECT_FALSE(r.Intersects(Rect{50, 0, 60, 10}));

    Rectangle s = r;
    // Intersect changes the rectangle in place: 50..150 by 25..125 cut with 0..100 by 0..50 leaves
    // 50..100 by 25..50.
    EXPECT_TRUE(s.Intersect(Rectangle(50, 25, 100, 100)));
    EXPECT_EQ(s.left, 50);
    EXPECT_EQ(s.bottom, 50);
    EXPECT_FALSE(s.Intersect(Rectangle(500, 500, 1, 1)));

    Rectangle in(0, 0, 100, 50);
    in.Inset(Rect{2, 1, 4, 3}); // margins as top, left, bottom, right
    EXPECT_EQ(in.left, 1);
    EXPECT_EQ(in.top, 2);
    EXPECT_EQ(in.right, 97);
    EXPECT_EQ(in.bottom, 46);
    // A single number moves all four edges, on top of the first inset: left 1 + 1, bottom 46 - 1.
    in.Inset(1);
    EXPECT_EQ(in.left, 2);
    EXPECT_EQ(in.bottom, 45);
}

TEST(Rectangle32, ConvertsToTheLow16Bits) {
    // The edges wrap here instead of stopping at the 16-bit limits as Rectangle's do: 70000 -
    // 65536 = 4464, and -70000 + 65536 = -4464.
    Rect r = Rectangle32(70000, 0, 1, 1);
    EXPECT_EQ(r.left, 4464);
    EXPECT_EQ(r.right, 4465);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 1);
    Rect negative = Rectangle32(-70000, 0, 0, 0);
    EXPECT_EQ(negative.left, -4464);
    Rectangle32 wide(Rect{1, 2, 3, 4});
    EXPECT_EQ(wide.right, 4);
}

TEST(Shape, CopiesShareOneShapeAndBalanceTheirReferences) {
    CGRect rect = CGRectMake(0, 0, 10, 10);
    HIShapeRef raw = HIShapeCreateWithRect(&rect);
    HIShapeRetain(raw); // the test's own reference, to watch the count
    {
        // AlreadyRetained takes over the reference from the create call, so the count stays at 2,
        // whereas Retain below adds one of its own.
        Shape a = Shape::AlreadyRetained(raw);
        EXPECT_EQ(HIShapeGetRetainCount(raw), 2);
        Shape b(a);
        EXPECT_EQ(b.Get(), raw);
        EXPECT_EQ(HIShapeGetRetainCount(raw), 3);
        Shape c;
        c = b;
        // The alias makes the next line a self-assignment, which must leave the count as it was.
        const auto& same = c;
        c = same;
        EXPECT_EQ(HIShapeGetRetainCount(raw), 4);
        Shape d = Shape::Retain(raw);
        EXPECT_EQ(HIShapeGetRetainCount(raw), 5);
    }
    // The four shapes have each given back one reference, leaving the test's own.
    EXPECT_EQ(HIShapeGetRetainCount(raw), 1);
    HIShapeRelease(raw);
}

TEST(MutableShape, AssignAddOffsetAndCopy) {
    MutableShape m;
    m = CGRectMake(0, 0, 10, 10);
    m += CGRectMake(20, 0, 10, 10);
    CGRect bounds;
    HIShapeGetBounds(m, &bounds);
    // The bounds span the gap between the two rectangles: 0..10 and 20..30 give 30, not 20.
    EXPECT_EQ(bounds.size.width, 30);
    m = CGRectMake(5, 5, 1, 1); // replaces
    m.OffsetBy(1.5f, 0);
    HIShapeGetBounds(m, &bounds);
    EXPECT_EQ(bounds.origin.x, 6.5);
    EXPECT_EQ(bounds.size.width, 1);

    Shape frozen(m);
    m += CGRectMake(100, 100, 1, 1);
    HIShapeGetBounds(frozen, &bounds);
    EXPECT_EQ(bounds.size.width, 1); // the copy does not follow
    MutableShape again(frozen);
    EXPECT_TRUE(HIShapeIsMutable(again));
}
