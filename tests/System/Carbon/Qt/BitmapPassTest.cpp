// A bitmap context drawn in passes, as a window's views draw into it: the
// caller's buffer holds everything drawn once the pass ends, and at any
// moment the caller asks for the data, flushes or lets the context go.
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGContextBackEnd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 8;

struct Bitmap {
    Bitmap()
        : pixels(kSide * kSide * 4) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(pixels.data(), kSide, kSide, 8, kSide * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
    }
    ~Bitmap() { CGContextRelease(context); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Opaque red over the device rectangle.
    void Fill(CGRect rect) const {
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, rect);
    }
    // The red byte of the pixel whose lower left corner is (x, y), y up.
    int Red(int x, int y) const {
        return pixels[(static_cast<std::size_t>(kSide - 1 - y) * static_cast<std::size_t>(kSide) +
                       static_cast<std::size_t>(x)) *
                          4 +
                      1];
    }

    std::vector<unsigned char> pixels;
    CGContextRef context;
};

} // namespace

TEST(BitmapPass, TheBufferHoldsThePassOnceAnythingReadsIt) {
    struct Case {
        std::string name;
        // Ends the drawing as the caller would before reading its buffer.
        std::function<void(Bitmap&)> finish;
    };
    const Case cases[] = {
        {"the pass ends", [](Bitmap& b) { Carbon::GetBackEnd(b.context)->EndPass(); }},
        {"the data is asked for", [](Bitmap& b) { CGBitmapContextGetData(b.context); }},
        {"the context flushes", [](Bitmap& b) { CGContextFlush(b.context); }},
        {"the context goes",
         [](Bitmap& b) {
             CGContextRelease(b.context);
             b.context = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        Carbon::GetBackEnd(bitmap.context)->BeginPass();
        bitmap.Fill(CGRectMake(0, 0, 2, 2));
        // An inner pass ending holds on for the outer one; what both drew
        // arrives together.
        Carbon::GetBackEnd(bitmap.context)->BeginPass();
        bitmap.Fill(CGRectMake(5, 5, 2, 2));
        Carbon::GetBackEnd(bitmap.context)->EndPass();
        c.finish(bitmap);
        EXPECT_EQ(bitmap.Red(0, 0), 255);
        EXPECT_EQ(bitmap.Red(6, 6), 255);
        EXPECT_EQ(bitmap.Red(3, 3), 0);
    }

    // Outside a pass each primitive arrives at once, and an unmatched end
    // changes nothing.
    Bitmap bitmap;
    Carbon::GetBackEnd(bitmap.context)->EndPass();
    bitmap.Fill(CGRectMake(3, 3, 1, 1));
    EXPECT_EQ(bitmap.Red(3, 3), 255);
}
