// Clips in the raster back end: rectangles on whole pixels clip exactly,
// anything else (half pixels, slanted sides, curves) clips as a path with
// antialiased edges, and clips in force together intersect.
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 20;

// The alpha of each pixel, rows top first, after the clips are set and the
// whole bitmap filled with opaque black.
std::vector<int> FillClipped(const std::function<void(CGContextRef)>& clip) {
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), kSide, kSide, 8, kSide * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    clip(context);
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, kSide, kSide));
    CGContextRelease(context);
    std::vector<int> alpha(kSide * kSide);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        alpha[i] = pixels[i * 4];
    }
    return alpha;
}

// The alpha of the pixel whose lower left corner is (x, y) in the device's
// y-up space.
int At(const std::vector<int>& alpha, int x, int y) {
    return alpha[static_cast<std::size_t>(kSide - 1 - y) * static_cast<std::size_t>(kSide) +
                 static_cast<std::size_t>(x)];
}

} // namespace

TEST(RasterClip, WholePixelRectanglesClipExactly) {
    struct Case {
        std::string name;
        std::function<void(CGContextRef)> clip;
        CGRect painted; // every pixel inside fully painted, none outside
    };
    const Case cases[] = {
        {"one rectangle", [](CGContextRef c) { CGContextClipToRect(c, CGRectMake(3, 4, 10, 6)); },
         CGRectMake(3, 4, 10, 6)},
        {"two intersect",
         [](CGContextRef c) {
             CGContextClipToRect(c, CGRectMake(0, 0, 10, 10));
             CGContextClipToRect(c, CGRectMake(5, 6, 10, 10));
         },
         CGRectMake(5, 6, 5, 4)},
        {"disjoint leave nothing",
         [](CGContextRef c) {
             CGContextClipToRect(c, CGRectMake(0, 0, 5, 5));
             CGContextClipToRect(c, CGRectMake(10, 10, 5, 5));
         },
         CGRectNull},
        {"drawn clockwise back to the start",
         [](CGContextRef c) {
             CGContextMoveToPoint(c, 2, 2);
             CGContextAddLineToPoint(c, 2, 12);
             CGContextAddLineToPoint(c, 7, 12);
             CGContextAddLineToPoint(c, 7, 2);
             CGContextAddLineToPoint(c, 2, 2);
             CGContextClosePath(c);
             CGContextClip(c);
         },
         CGRectMake(2, 2, 5, 10)},
        {"under a transform",
         [](CGContextRef c) {
             CGContextTranslateCTM(c, 0, kSide);
             CGContextScaleCTM(c, 1, -1);
             CGContextClipToRect(c, CGRectMake(1, 2, 4, 3));
         },
         CGRectMake(1, 15, 4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> alpha = FillClipped(c.clip);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                bool inside = CGRectContainsPoint(c.painted, CGPointMake(x + 0.5, y + 0.5));
                ASSERT_EQ(At(alpha, x, y), inside ? 255 : 0) << x << "," << y;
            }
        }
    }
}

TEST(RasterClip, OtherShapesKeepTheirOwnEdges) {
    // Half-pixel sides cover their edge pixels in part.
    std::vector<int> half =
        FillClipped([](CGContextRef c) { CGContextClipToRect(c, CGRectMake(2.5, 2.5, 10, 10)); });
    EXPECT_GT(At(half, 2, 6), 0);
    EXPECT_LT(At(half, 2, 6), 255);
    EXPECT_EQ(At(half, 3, 6), 255);
    EXPECT_GT(At(half, 12, 6), 0);
    EXPECT_LT(At(half, 12, 6), 255);

    // A diamond with whole-pixel corners is no rectangle.
    std::vector<int> diamond = FillClipped([](CGContextRef c) {
        CGContextMoveToPoint(c, 10, 2);
        CGContextAddLineToPoint(c, 18, 10);
        CGContextAddLineToPoint(c, 10, 18);
        CGContextAddLineToPoint(c, 2, 10);
        CGContextClosePath(c);
        CGContextClip(c);
    });
    EXPECT_EQ(At(diamond, 10, 10), 255);
    EXPECT_EQ(At(diamond, 3, 3), 0);
    EXPECT_EQ(At(diamond, 16, 16), 0);

    // Four corners on whole pixels, two sides in one line: a triangle.
    std::vector<int> folded = FillClipped([](CGContextRef c) {
        CGContextMoveToPoint(c, 2, 2);
        CGContextAddLineToPoint(c, 12, 2);
        CGContextAddLineToPoint(c, 16, 2);
        CGContextAddLineToPoint(c, 16, 12);
        CGContextClosePath(c);
        CGContextClip(c);
    });
    EXPECT_EQ(At(folded, 15, 3), 255);
    EXPECT_EQ(At(folded, 3, 11), 0);

    // A rectangle and a circle in force together: the rectangle's corners
    // fall outside the circle.
    std::vector<int> round = FillClipped([](CGContextRef c) {
        CGContextClipToRect(c, CGRectMake(2, 2, 16, 16));
        CGContextAddEllipseInRect(c, CGRectMake(2, 2, 16, 16));
        CGContextClip(c);
    });
    EXPECT_EQ(At(round, 10, 10), 255);
    EXPECT_EQ(At(round, 2, 2), 0);
    EXPECT_EQ(At(round, 17, 17), 0);
    EXPECT_EQ(At(round, 1, 10), 0);
}

// Several rectangles in one clip path, as a redraw of a few views' parts
// clips: whatever the back end makes of them, they cover what the path and
// its fill rule cover.
TEST(RasterClip, SeveralRectanglesInOnePathCoverWhatThePathCovers) {
    const auto clockwise = [](CGContextRef c, CGRect r) {
        CGContextMoveToPoint(c, CGRectGetMinX(r), CGRectGetMinY(r));
        CGContextAddLineToPoint(c, CGRectGetMinX(r), CGRectGetMaxY(r));
        CGContextAddLineToPoint(c, CGRectGetMaxX(r), CGRectGetMaxY(r));
        CGContextAddLineToPoint(c, CGRectGetMaxX(r), CGRectGetMinY(r));
        CGContextClosePath(c);
    };
    const CGRect left = CGRectMake(2, 2, 8, 8);
    const CGRect right = CGRectMake(6, 6, 10, 10);
    const auto inLeft = [&](CGPoint p) { return CGRectContainsPoint(left, p); };
    const auto inRight = [&](CGPoint p) { return CGRectContainsPoint(right, p); };
    struct Case {
        std::string name;
        std::function<void(CGContextRef)> clip;
        std::function<bool(CGPoint)> painted;
    };
    const Case cases[] = {
        {"apart",
         [](CGContextRef c) {
             CGContextAddRect(c, CGRectMake(1, 1, 4, 4));
             CGContextAddRect(c, CGRectMake(10, 12, 6, 3));
             CGContextClip(c);
         },
         [](CGPoint p) {
             return CGRectContainsPoint(CGRectMake(1, 1, 4, 4), p) ||
                    CGRectContainsPoint(CGRectMake(10, 12, 6, 3), p);
         }},
        {"overlapping, turning the same way",
         [&](CGContextRef c) {
             CGContextAddRect(c, left);
             CGContextAddRect(c, right);
             CGContextClip(c);
         },
         [&](CGPoint p) { return inLeft(p) || inRight(p); }},
        {"overlapping, turning opposite ways",
         [&](CGContextRef c) {
             CGContextAddRect(c, left);
             clockwise(c, right);
             CGContextClip(c);
         },
         [&](CGPoint p) { return inLeft(p) != inRight(p); }},
        {"overlapping, even-odd",
         [&](CGContextRef c) {
             CGContextAddRect(c, left);
             CGContextAddRect(c, right);
             CGContextEOClip(c);
         },
         [&](CGPoint p) { return inLeft(p) != inRight(p); }},
        {"within another clip",
         [&](CGContextRef c) {
             CGContextClipToRect(c, CGRectMake(0, 0, 12, 20));
             CGContextAddRect(c, left);
             CGContextAddRect(c, right);
             CGContextClip(c);
         },
         [&](CGPoint p) { return (inLeft(p) || inRight(p)) && p.x < 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> alpha = FillClipped(c.clip);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const bool inside = c.painted(CGPointMake(x + 0.5, y + 0.5));
                ASSERT_EQ(At(alpha, x, y), inside ? 255 : 0) << x << "," << y;
            }
        }
    }
}
