// StRegion: ownership of the region on every way out, and the algebra.
#include "Interface/Drawing/StRegion.h"

#include "Platform/ErrorCodeException.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(StRegion, ConstructionAndAssignment) {
    StRegion empty;
    EXPECT_TRUE(empty.IsEmpty());

    StRegion byEdges(1, 2, 11, 12);
    Rect r;
    SetRect(&r, 1, 2, 11, 12);
    EXPECT_TRUE(byEdges == r);
    EXPECT_TRUE(StRegion(r) == byEdges.Get());

    StRegion fromCG;
    fromCG = CGRectMake(1.7, 2.2, 10, 10);
    EXPECT_TRUE(fromCG == r); // left 1, top 2, right 11, bottom 12

    StRegion copy(byEdges);
    EXPECT_NE(copy.Get(), byEdges.Get());
    EXPECT_TRUE(copy == byEdges.Get());
    const auto& same = copy;
    copy = same; // self-assignment keeps the region
    EXPECT_TRUE(copy == r);
    copy = static_cast<RgnHandle>(nullptr);
    EXPECT_TRUE(copy.IsEmpty());

    CGRect shapeRect = CGRectMake(0.5, 0, 4, 4);
    HIShapeRef shape = HIShapeCreateWithRect(&shapeRect);
    StRegion fromShape(shape);
    HIShapeRelease(shape);
    Rect bounds = fromShape.Bounds();
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 5); // edges rounded outward
}

TEST(StRegion, AdoptCopyAndRelease) {
    // Adopted regions are disposed of at the end of the scope (the address
    // sanitizer reports a leak or a double dispose otherwise); copied ones
    // stay with their owner.
    RgnHandle mine = NewRgn();
    SetRectRgn(mine, 0, 0, 5, 5);
    {
        StRegion copied(mine, true);
        EXPECT_NE(copied.Get(), mine);
        copied.Clear();
    }
    EXPECT_FALSE(EmptyRgn(mine));
    {
        StRegion adopted(mine, false);
        EXPECT_EQ(adopted.Get(), mine);
    }
    RgnHandle released;
    {
        StRegion scope(0, 0, 3, 3);
        scope.Adopt(scope.Get()); // the same region: kept
        scope.Adopt(nullptr);     // a new empty region; the old one disposed
        EXPECT_TRUE(scope.IsEmpty());
        released = scope.Release();
    }
    DisposeRgn(released);
    {
        StRegion null(nullptr, false);
        EXPECT_TRUE(null.IsEmpty());
    }
    try {
        StRegion thrownThrough(0, 0, 1, 1);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
}

TEST(StRegion, Algebra) {
    Rect a, b, inner;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 0, 15, 10);
    SetRect(&inner, 5, 0, 10, 10);

    StRegion region(a);
    region += b;
    EXPECT_TRUE((region == Rect{0, 0, 10, 15})); // top, left, bottom, right
    region -= b;
    EXPECT_TRUE((region == Rect{0, 0, 10, 5}));
    region |= a;
    region &= b;
    EXPECT_TRUE(region == inner);
    EXPECT_TRUE(region != a);
    region.OffsetBy(-5, 1);
    EXPECT_TRUE(region.Contains(Point{1, 0}));
    EXPECT_FALSE(region.Contains(Point{0, 0}));
    region.InsetBy(1, 1);
    Rect bounds;
    region.GetBounds(bounds);
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.bottom, 10);

    StRegion other(0, 0, 2, 2);
    region = other;
    EXPECT_TRUE(region == other.Get());
    region -= other.Get();
    EXPECT_TRUE(region.IsEmpty());
}
