// Theme text measured and drawn with the pinned DejaVu fonts: metrics,
// wrapping, truncation, and upright text in either orientation.
#include "GuiApplication.h"

#include <Carbon/HITheme.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <MacErrors.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

class ThemeTextTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }

    struct Size {
        CGFloat width, height, baseline;
    };
    static Size Measure(const char* text, ThemeFontID font, CGFloat wrap = 0,
                        HIThemeTextTruncation truncation = kHIThemeTextTruncationNone,
                        UInt32 maxLines = 0, bool* truncated = nullptr) {
        CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
        HIThemeTextInfo info{0, kThemeStateActive, font, 0, 0, 0, truncation, maxLines, false};
        Size size{};
        EXPECT_EQ(
            HIThemeGetTextDimensions(s, wrap, &info, &size.width, &size.height, &size.baseline),
            noErr);
        if (truncated) {
            *truncated = info.truncationHappened;
        }
        CFRelease(s);
        return size;
    }
};

// A bitmap whose rows the test reads top first.
struct Bitmap {
    explicit Bitmap(bool yDown, int width = 60, int height = 30)
        : pixels(static_cast<std::size_t>(width * height * 4))
        , width(width)
        , height(height) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        if (yDown) {
            CGContextTranslateCTM(context, 0, height);
            CGContextScaleCTM(context, 1, -1);
        }
    }
    ~Bitmap() { CGContextRelease(context); }
    // How many pixels of the row carry ink.
    int Ink(int row) const {
        int count = 0;
        for (int x = 0; x < width; ++x) {
            count += pixels[static_cast<std::size_t>(row * width + x) * 4] > 100;
        }
        return count;
    }
    std::vector<unsigned char> pixels;
    int width, height;
    CGContextRef context;
};

void Draw(CGContextRef context, const char* text, CGRect box) {
    CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    HIThemeTextInfo info{0, kThemeStateActive, kThemeSystemFont, 0, 0, 0, 0, 0, false};
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    EXPECT_EQ(HIThemeDrawTextBox(s, &box, &info, context, kHIThemeOrientationNormal), noErr);
    CFRelease(s);
}

} // namespace

TEST_F(ThemeTextTest, PinnedMetrics) {
    struct Row {
        ThemeFontID font;
        CGFloat width, ascent, height;
    };
    // Measured once with the pinned fonts and reviewed: "Hello, World" in
    // DejaVu Sans at 13, 12, 11, 10 and 9 pixels; a line is its ascent plus
    // descent rounded up.
    const Row rows[] = {
        {kThemeSystemFont, 78.4062, 12.0625, 16},
        {kThemeApplicationFont, 72.3438, 11.1406, 14},
        {kThemeSmallSystemFont, 66.2969, 10.2031, 13},
        {kThemeLabelFont, 60.2656, 9.2812, 12},
        {kThemeMiniSystemFont, 54.2656, 8.3594, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.font);
        Size size = Measure("Hello, World", row.font);
        EXPECT_NEAR(size.width, row.width, 0.01);
        EXPECT_NEAR(size.height + size.baseline, row.ascent, 0.01);
        EXPECT_NEAR(size.height, row.height, 0.01);
    }
    // Bold faces are wider; smaller sizes narrower.
    EXPECT_GT(Measure("Hello, World", kThemeEmphasizedSystemFont).width, 78.5);
    EXPECT_LT(Measure("Hello, World", kThemeMiniSystemFont).width,
              Measure("Hello, World", kThemeLabelFont).width);
    ThemeFontID unknown = 77;
    HIThemeTextInfo info{0, kThemeStateActive, unknown, 0, 0, 0, 0, 0, false};
    CGFloat w = 0;
    EXPECT_EQ(HIThemeGetTextDimensions(CFSTR("x"), 0, &info, &w, nullptr, nullptr), paramErr);
}

TEST_F(ThemeTextTest, WrappingAndTruncation) {
    Size one = Measure("Hello", kThemeSystemFont);
    Size two = Measure("Hello\nWorld", kThemeSystemFont);
    EXPECT_NEAR(two.height, 2 * one.height, 0.01);
    // A word longer than the width breaks inside it.
    Size broken = Measure("Supercalifragilistic", kThemeSystemFont, 40);
    EXPECT_LE(broken.width, 40);
    EXPECT_GE(broken.height, 3 * one.height - 0.01);

    bool truncated = false;
    Size cut = Measure("one two three four five six seven", kThemeSystemFont, 60,
                       kHIThemeTextTruncationEnd, 1, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_NEAR(cut.height, one.height, 0.01);
    EXPECT_LE(cut.width, 60);
    Measure("short", kThemeSystemFont, 60, kHIThemeTextTruncationEnd, 1, &truncated);
    EXPECT_FALSE(truncated);
}

TEST_F(ThemeTextTest, TextIsUprightInEitherOrientation) {
    // "T": the bar's row carries more ink than the stem's rows.
    for (bool yDown : {true, false}) {
        SCOPED_TRACE(yDown ? "y down" : "y up");
        // Unflipped, the bitmap's user space is y-up: the line's baseline
        // lands near the bottom, and a local flip keeps the glyph upright.
        Bitmap bitmap(yDown);
        Draw(bitmap.context, "T", CGRectMake(0, 0, 60, 30));
        int bar = 0, stem = 0;
        for (int row = 0; row < 30; ++row) {
            if (bitmap.Ink(row) > 0 && bar == 0) {
                bar = bitmap.Ink(row);
                stem = bitmap.Ink(row + 6);
            }
        }
        if (yDown) {
            EXPECT_GT(bar, 0);
            EXPECT_GT(bar, stem * 2);
            // The text sits at the top of the box.
            EXPECT_EQ(bitmap.Ink(20), 0);
        } else {
            EXPECT_GT(bar, stem * 2);
        }
    }
}

TEST_F(ThemeTextTest, RecordedRunsFlushInTheBox) {
    CGContextRef recording = Carbon::CreateRecordingContext(200, 100);
    CFStringRef s = CFSTR("Hi");
    HIThemeTextInfo info{0,
                         kThemeStateActive,
                         kThemeSmallSystemFont,
                         kHIThemeTextHorizontalFlushRight,
                         0,
                         0,
                         0,
                         0,
                         false};
    CGRect box = CGRectMake(10, 20, 100, 40);
    HIThemeDrawTextBox(s, &box, &info, recording, kHIThemeOrientationNormal);
    std::string text = Carbon::GetRecording(recording);
    EXPECT_EQ(text.rfind("text \"Hi\" DejaVu Sans 11 rgba(0,0,0,1) at ", 0), 0u) << text;
    CGFloat width = 0;
    HIThemeGetTextDimensions(s, 0, &info, &width, nullptr, nullptr);
    // Right-flushed: the run starts at the box's right edge minus its width.
    double x = std::stod(text.substr(text.find(" at ") + 4));
    EXPECT_NEAR(x, 110 - width, 0.01);
    CGContextRelease(recording);
}
