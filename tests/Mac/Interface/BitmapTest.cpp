// Drawing into bitmaps and reading the pixels back: orientation, dashes,
// blend modes, clips, images and PNG files.
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Drawing/Graphics.h"
#include "Platform/ErrorCodeException.h"

#include <Carbon/HIImageViews.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGImage.h>
#include <CoreGraphics/CGShading.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

using namespace Vantrell::Graphics;

namespace {

// A, R, G, B of the pixel at (x, y), row 0 first in memory.
std::array<int, 4> Pixel(const BitmapContext& bitmap, std::uint32_t x, std::uint32_t y) {
    // Four bytes a pixel, rows packed with no padding: (2, 1) in a bitmap 4 wide starts at byte (1
    // × 4 + 2) × 4 = 24. The row is widened to size_t before it is multiplied. Nothing is
    // bounds-checked, so x and y must lie inside a bitmap that has pixels.
    const unsigned char* p = bitmap.GetPixels() + (std::size_t{y} * bitmap.GetWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The checks are non-fatal, so one wrong pixel reports its four components in a single run. The
// default tolerance of 1 absorbs rounding to bytes; pass 0 where a pixel must be untouched.
void ExpectPixel(const BitmapContext& bitmap, std::uint32_t x, std::uint32_t y,
                 std::array<int, 4> expected, int tolerance = 1) {
    std::array<int, 4> actual = Pixel(bitmap, x, y);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << "component " << i << " at " << x << "," << y;
    }
}

// Runs the action and turns a thrown ErrorCodeException into its code. No exception gives 0, so a
// test that expects an error code also fails when the action succeeds. Exceptions of other types
// pass through to the test.
std::int32_t CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

// A recording context released at the end of the test.
class Recording {
public:
    Recording()
        : mContext(Carbon::CreateRecordingContext(100, 100)) {}
    ~Recording() { CGContextRelease(mContext); }
    // Lends the context without retaining it, so a Recording can be passed straight to Core
    // Graphics calls; the reference is good for the life of the Recording.
    operator CGContextRef() const { return mContext; }
    std::string Text() const { return Carbon::GetRecording(mContext); }

private:
    CGContextRef mContext;
};

// The caller owns the URL and must CFRelease it. MERROW_TEST_DATA must be set, because std::string
// cannot be built from a null getenv result. The file itself need not exist, which the
// missing-file case relies on.
CFURLRef DataURL(const char* name) {
    std::string path = std::string(std::getenv("MERROW_TEST_DATA")) + "/" + name;
    return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                   reinterpret_cast<const UInt8*>(path.c_str()),
                                                   static_cast<CFIndex>(path.size()), false);
}

} // namespace

TEST(BitmapContext, FlagsZeroDrawsFromTheTopRow) {
    BitmapContext topDown(4, 3, 0);
    // The same user-space strip, y from 0 to 1, is filled in both bitmaps. With flags 0 it lands
    // in memory row 0; with flags 1 it lands in row 2, the last of three.
    FillRect(topDown.GetContext(), CGRectMake(0, 0, 4, 1), QuartzColor(1, 0, 0, 1));
    ExpectPixel(topDown, 0, 0, {255, 255, 0, 0});
    ExpectPixel(topDown, 3, 0, {255, 255, 0, 0});
    // Row 1 was not painted, so this also shows that a new bitmap starts out fully transparent.
    ExpectPixel(topDown, 0, 1, {0, 0, 0, 0});

    BitmapContext bottomUp(4, 3, 1);
    FillRect(bottomUp.GetContext(), CGRectMake(0, 0, 4, 1), QuartzColor(1, 0, 0, 1));
    ExpectPixel(bottomUp, 0, 2, {255, 255, 0, 0});
    ExpectPixel(bottomUp, 0, 0, {0, 0, 0, 0});
}

TEST(BitmapContext, SizesTooLargeFailAndEmptySidesMakeNoContext) {
    // One row of 16385 pixels is a mere 65540 bytes, so this failure comes from the length of the
    // side and not from the total size.
    EXPECT_EQ(CodeOf([] { BitmapContext b(16385, 1, 0); }), -108);
    // 65536 × 65536 × 4 wraps to 0 in 32 bits; it must fail, not succeed.
    EXPECT_EQ(CodeOf([] { BitmapContext b(65536, 65536, 0); }), -108);
    // A zero side is no error: the constructor returns, the context is null, and an image made
    // from such a bitmap is null as well instead of throwing.
    BitmapContext empty(0, 10, 0);
    EXPECT_EQ(empty.GetContext(), nullptr);
    BitmapImage image(empty);
    EXPECT_EQ(image.Get(), nullptr);
}

TEST(BitmapContext, DashGapsAtWidthTwo) {
    BitmapContext b(40, 4, 0);
    CGContextRef c = b.GetContext();
    const CGFloat dashes[] = {4, 4};
    // Four on and four off from phase 0 paints 0..4, 8..12 and 16..20. If the lengths were scaled
    // by the width of 2, the first dash would reach 8 and columns 5 and 6 would be painted.
    CGContextSetLineDash(c, 0, dashes, 2);
    CGContextSetLineWidth(c, 2);
    CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
    // A line of width 2 centred on y = 2 covers y from 1 to 3, so rows 1 and 2 are fully painted
    // and row 1 can be compared exactly.
    CGPoint line[] = {{0, 2}, {40, 2}};
    CGContextStrokeLineSegments(c, line, 2);
    // Dashes are user-space lengths, not multiples of the width.
    for (std::uint32_t x : {1u, 2u, 9u, 10u, 17u}) {
        // Component 0 is alpha. Black paint leaves the colour bytes at 0, just like bare bitmap,
        // so alpha is what tells a dash from a gap.
        EXPECT_EQ(Pixel(b, x, 1)[0], 255) << x;
    }
    for (std::uint32_t x : {5u, 6u, 13u, 14u}) {
        EXPECT_EQ(Pixel(b, x, 1)[0], 0) << x;
    }
}

TEST(BitmapContext, DarkenAndLuminosityBlends) {
    struct Case {
        const char* name;
        CGBlendMode mode;
        QuartzColor backdrop, source;
        std::array<int, 4> expected;
    };
    // Darken takes the smaller value per component: min(0.2, 0.6) = 0.2 gives 51, and min(0.8,
    // 0.4) = 0.4 gives 102. Half-transparent black over white leaves 0.5 × 255 = 127.5, expected
    // as 128.
    const Case cases[] = {
        {"darken",
         kCGBlendModeDarken,
         {0.2f, 0.8f, 0.4f, 1},
         {0.6f, 0.4f, 0.4f, 1},
         {255, 51, 102, 102}},
        // Red's hue with grey 0.5's luminosity: (1, 2/7, 2/7) after clipping.
        {"luminosity", kCGBlendModeLuminosity, {1, 0, 0, 1}, {0.5f, 1}, {255, 255, 73, 73}},
        {"normal, half alpha",
         kCGBlendModeNormal,
         {1, 1, 1, 1},
         {0, 0, 0, 0.5f},
         {255, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapContext b(2, 2, 0);
        FillRect(b.GetContext(), CGRectMake(0, 0, 2, 2), c.backdrop);
        // The mode is set after the backdrop is filled; set earlier, it would also govern how the
        // backdrop goes onto the empty bitmap. A new bitmap for each case keeps one mode from
        // reaching the next case.
        CGContextSetBlendMode(b.GetContext(), c.mode);
        FillRect(b.GetContext(), CGRectMake(0, 0, 2, 2), c.source);
        ExpectPixel(b, 1, 1, c.expected, 2);
    }
}

TEST(BitmapContext, RingAndWedgeClips) {
    BitmapContext b(40, 40, 0);
    CGContextRef c = b.GetContext();
    // A ring: two circles filled even-odd.
    CGContextAddEllipseInRect(c, CGRectMake(0, 0, 40, 40));
    // Points in the inner circle lie within both circles, an even count, so the even-odd rule
    // leaves them outside the clip.
    CGContextAddEllipseInRect(c, CGRectMake(10, 10, 20, 20));
    // Clipping consumes the current path, so the wedge below starts a new one, and its clip is
    // intersected with the ring instead of replacing it.
    CGContextEOClip(c);
    // A wedge: the quarter from 0 to 90 degrees around the centre (y down).
    CGContextMoveToPoint(c, 20, 20);
    // Radius 30 reaches past the ring's 20, so the arc itself cuts nothing off. The corner pixel
    // (39, 39), about 27.6 from the centre, is inside the wedge and is kept out by the ring alone.
    CGContextAddArc(c, 20, 20, 30, 0, std::numbers::pi / 2, 0);
    CGContextClosePath(c);
    CGContextClip(c);
    FillRect(c, CGRectMake(0, 0, 40, 40), QuartzColor(0, 0, 1, 1));
    ExpectPixel(b, 20, 20, {0, 0, 0, 0});     // the hole
    // The pixel's centre is 13.5 from the middle on both axes, a distance of about 19.1, which is
    // between the radii 10 and 20. (6, 33) is just as far out but to the left.
    ExpectPixel(b, 33, 33, {255, 0, 0, 255}); // ring, inside the wedge
    ExpectPixel(b, 6, 33, {0, 0, 0, 0});      // ring, outside the wedge
    ExpectPixel(b, 39, 39, {0, 0, 0, 0});     // beyond the ring
    // The ring's box is 0..40 and the wedge's is 20..50, so their intersection starts at 20 and is
    // 20 wide.
    CGRect box = CGContextGetClipBoundingBox(c);
    EXPECT_NEAR(box.origin.x, 20, 1e-9);
    EXPECT_NEAR(box.size.width, 20, 1e-9);
}

TEST(BitmapImage, TranslucentPixelsStayPremultiplied) {
    BitmapContext source(2, 2, 0);
    FillRect(source.GetContext(), CGRectMake(0, 0, 2, 2), QuartzColor(1, 0, 0, 0.5f));
    BitmapImage image(source);
    ASSERT_NE(image.Get(), nullptr);
    // Alpha comes first in memory and the colour bytes are already multiplied by it: half red is
    // stored as about (128, 128, 0, 0).
    EXPECT_EQ(CGImageGetAlphaInfo(image.Get()), kCGImageAlphaPremultipliedFirst);

    BitmapContext target(2, 2, 0);
    FillRect(target.GetContext(), CGRectMake(0, 0, 2, 2), QuartzColor(1, 1));
    // Source-over adds the stored 128 to half of white's 255, so red comes back to 255 while green
    // and blue stay near 128. Multiplying by alpha a second time would leave red near 191.
    CGContextDrawImage(target.GetContext(), CGRectMake(0, 0, 2, 2), image.Get());
    // Half red over white is pink, not a darkened red.
    ExpectPixel(target, 0, 0, {255, 255, 128, 128}, 2);
}

TEST(PNGImage, DecodesAndDrawsOrFailsWithTheFileCode) {
    CFURLRef url = DataURL("two-pixels.png");
    {
        // The inner block ends the lives of the image, the bitmap and the scope before the URL is
        // released.
        PNGImage png(url);
        ASSERT_EQ(CGImageGetWidth(png.Get()), 2u);
        ASSERT_EQ(CGImageGetHeight(png.Get()), 1u);
        BitmapContext b(2, 2, 0);
        // Flags 0 flips the context; drawing into the flipped rectangle with a
        // local flip keeps the picture's first row on top.
        Scope scope(b.GetContext());
        // The two arguments are the top and the bottom of the target rectangle, 0 and 0 + 2.
        scope.Flip(0, 0 + 2);
        CGContextDrawImage(b.GetContext(), CGRectMake(0, 0, 2, 2), png.Get());
        // The picture is one row high and is stretched over both bitmap rows, so (1, 1) shows its
        // right-hand pixel, a half-transparent red in premultiplied form.
        ExpectPixel(b, 0, 0, {255, 0, 0, 255}, 2);
        ExpectPixel(b, 1, 1, {128, 128, 0, 0}, 2);
    }
    CFRelease(url);

    CFURLRef missing = DataURL("no-such-file.png");
    // A file that is not there and one that cannot be decoded must be told apart by their codes,
    // -43 here and -208 below.
    EXPECT_EQ(CodeOf([&] { PNGImage png(missing); }), -43);
    CFRelease(missing);
    CFURLRef text = DataURL("not-a-picture.png");
    EXPECT_EQ(CodeOf([&] { PNGImage png(text); }), -208);
    CFRelease(text);
}

TEST(CGImage, ProvidersShorterThanTheirRowsMakeNoImage) {
    // Two rows of 8 bytes need 16 bytes and the array holds 15, one too few for the two-pixel-wide
    // image.
    unsigned char pixels[2 * 2 * 4 - 1] = {};
    // The null release callback leaves the array with the test, so it must outlive the provider
    // and the images that read through it.
    CGDataProviderRef provider =
        CGDataProviderCreateWithData(nullptr, pixels, sizeof pixels, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    EXPECT_EQ(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaPremultipliedFirst, provider, nullptr,
                            false, kCGRenderingIntentDefault),
              nullptr);
    // With the same stride but one pixel a row, the last row needs just 4 bytes: 8 + 4 = 12, which
    // fits in 15. Padding after the last row is not asked for.
    CGImageRef one = CGImageCreate(1, 2, 8, 32, 8, rgb, kCGImageAlphaPremultipliedFirst, provider,
                                   nullptr, false, kCGRenderingIntentDefault);
    ASSERT_NE(one, nullptr);
    CGColorSpaceRef gray = CGColorSpaceCreateWithName(kCGColorSpaceGenericGray);
    // Grey has one colour component and the pixels have three, so the same bytes cannot be read in
    // that space and the result is null.
    EXPECT_EQ(CGImageCreateCopyWithColorSpace(one, gray), nullptr);
    CGColorSpaceRef otherRGB = CGColorSpaceCreateWithName(kCGColorSpaceGenericRGB);
    CGImageRef copy = CGImageCreateCopyWithColorSpace(one, otherRGB);
    ASSERT_NE(copy, nullptr);
    // Compares references: the copy carries the very colour space it was given. The getter returns
    // a borrowed reference, so there is nothing extra to release.
    EXPECT_EQ(CGImageGetColorSpace(copy), otherRGB);
    CGImageRelease(copy);
    CGImageRelease(one);
    CGColorSpaceRelease(otherRGB);
    CGColorSpaceRelease(gray);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
}

namespace {

// The colour at position t is (t, 0.5, 1 − t) and opaque: bluish at 0, reddish at 1. Constant
// green makes swapped components show up.
void Ramp(void*, const CGFloat* in, CGFloat* out) {
    out[0] = in[0];
    out[1] = 0.5;
    out[2] = 1 - in[0];
    out[3] = 1;
}

} // namespace

TEST(Shading, AxialFollowsItsFunctionAndStopsAtAnUnextendedEnd) {
    CGFunctionCallbacks callbacks{0, Ramp, nullptr};
    // One input and four outputs, matching Ramp's reads and writes. The null domain and range ask
    // for no clamping.
    CGFunctionRef ramp = CGFunctionCreate(nullptr, 1, nullptr, 4, nullptr, &callbacks);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // The axis runs from x = 10 to x = 50. The two flags leave the start open and extend the end.
    CGShadingRef shading =
        CGShadingCreateAxial(rgb, CGPointMake(10, 0), CGPointMake(50, 0), ramp, false, true);
    ASSERT_NE(shading, nullptr);

    BitmapContext b(60, 2, 0);
    CGContextDrawShading(b.GetContext(), shading);
    ExpectPixel(b, 9, 0, {0, 0, 0, 0}, 0); // before the unextended start
    for (std::uint32_t x = 10; x < 50; x += 3) {
        // Samples at the pixel's centre: x = 10 gives t = 0.5 / 40 = 0.0125, hence red 3 and blue
        // 252.
        double t = (x + 0.5 - 10) / 40;
        ExpectPixel(b, x, 1,
                    {255, static_cast<int>(std::lround(t * 255)), 128,
                     static_cast<int>(std::lround((1 - t) * 255))},
                    2);
    }
    ExpectPixel(b, 59, 0, {255, 255, 128, 0}); // the extended end's colour

    Recording r;
    CGContextScaleCTM(r, 2, 2);
    CGContextDrawShading(r, shading);
    CGShadingRef radial =
        CGShadingCreateRadial(rgb, CGPointMake(5, 5), 1, CGPointMake(5, 5), 4, ramp, true, false);
    CGContextDrawShading(r, radial);
    // The recording holds coordinates after the scale by 2: 10 becomes 20, 50 becomes 100, and the
    // radii 1 and 4 become 2 and 8. The two extend digits are the start flag and the end flag.
    EXPECT_EQ(r.Text(), "shading axial 20,0 to 100,0 extend 01 rgba(0,0.5,1,1) rgba(1,0.5,0,1)\n"
                        "shading radial 10,10 r 2 to 10,10 r 8 extend 10 rgba(0,0.5,1,1) "
                        "rgba(1,0.5,0,1)\n");
    CGShadingRelease(radial);
    CGShadingRelease(shading);
    CGColorSpaceRelease(rgb);
    CGFunctionRelease(ramp);
}

TEST(BitmapContext, ShadowsFallBehindTheShapeBlurredAndClipped) {
    // Offset (6, −6) in device space moves the shadow right and down.
    struct Case {
        const char* name;
        CGFloat blur;
        bool clipped;
    };
    const Case cases[] = {{"hard", 0, false}, {"blurred", 8, false}, {"clipped", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapContext b(40, 40, 0);
        CGContextRef context = b.GetContext();
        FillRect(context, CGRectMake(0, 0, 40, 40), QuartzColor(1, 1));
        if (c.clipped) {
            // Set after the white fill, so the background still covers the whole bitmap. The clip
            // ends at 15, exactly the shape's right side, and so removes the part of the shadow
            // that shows to the right.
            CGContextClipToRect(context, CGRectMake(0, 0, 15, 40));
        }
        const CGFloat black[4] = {0, 0, 0, 1};
        CGContextSetShadowWithRGBA(context, CGSizeMake(6, -6), c.blur, black);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        // The square covers 5..15 on both axes, so its hard shadow covers 11..21: (18, 18) and
        // (20, 20) are in it, (22, 22) is not.
        CGContextFillRect(context, CGRectMake(5, 5, 10, 10));
        ExpectPixel(b, 8, 8, {255, 255, 0, 0}); // the shape covers its shadow
        ExpectPixel(b, 35, 35, {255, 255, 255, 255});
        std::array<int, 4> inside = Pixel(b, 18, 18);
        std::array<int, 4> edge = Pixel(b, 20, 20);
        if (c.clipped) {
            ExpectPixel(b, 18, 18, {255, 255, 255, 255});
        } else if (c.blur == 0) {
            ExpectPixel(b, 18, 18, {255, 0, 0, 0});
            ExpectPixel(b, 20, 20, {255, 0, 0, 0});
            ExpectPixel(b, 22, 22, {255, 255, 255, 255});
        } else {
            // Blurred: darkest inside, graded towards the edge, light beyond.
            EXPECT_LT(inside[1], edge[1]);
            // Black over white makes the byte a grey level. The wide bounds demand a partial
            // shadow at the edge without fixing the exact shape of the blur.
            EXPECT_GT(edge[1], 60);
            EXPECT_LT(edge[1], 230);
            EXPECT_GT(Pixel(b, 24, 24)[1], edge[1]);
        }
    }
}

TEST(BitmapContext, AViewDrawsAnImageUprightInItsFlippedContext) {
    // A picture two rows high: red over blue.
    BitmapContext picture(2, 2, 0);
    FillRect(picture.GetContext(), CGRectMake(0, 0, 2, 1), QuartzColor(1, 0, 0, 1));
    FillRect(picture.GetContext(), CGRectMake(0, 1, 2, 1), QuartzColor(0, 0, 1, 1));
    BitmapImage image(picture);

    // Drawn at its own size into rows 4 and 5 of a top-down bitmap.
    BitmapContext view(8, 10, 0);
    HIRect box = CGRectMake(2, 4, 2, 2);
    // The picture's first row must come out in row 4 and its second in row 5; drawn upside down,
    // red and blue would change places. The pixels checked around the box catch a wrong offset or
    // size.
    ASSERT_EQ(HIViewDrawCGImage(view.GetContext(), &box, image.Get()), noErr);
    ExpectPixel(view, 3, 4, {255, 255, 0, 0});
    ExpectPixel(view, 3, 5, {255, 0, 0, 255});
    ExpectPixel(view, 3, 3, {0, 0, 0, 0});
    ExpectPixel(view, 3, 6, {0, 0, 0, 0});
    ExpectPixel(view, 1, 4, {0, 0, 0, 0});
    // The context is as it was: a fill afterwards lands where asked.
    FillRect(view.GetContext(), CGRectMake(0, 0, 1, 1), QuartzColor(0, 1, 0, 1));
    ExpectPixel(view, 0, 0, {255, 0, 255, 0});

    // A null image is refused with paramErr.
    EXPECT_EQ(HIViewDrawCGImage(view.GetContext(), &box, nullptr), paramErr);
}
