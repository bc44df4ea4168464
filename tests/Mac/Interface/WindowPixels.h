// A window composited into a bitmap, for tests that check a few pixels of
// what a person sees rather than a whole stored picture.
#pragma once

#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class WindowPixels {
public:
    struct Colour {
        int red, green, blue;
    };

    explicit WindowPixels(WindowRef window)
        : mWindow(window) {
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        mWidth = structure.right - structure.left;
        mHeight = structure.bottom - structure.top;
        mPixels.resize(std::size_t(mWidth) * std::size_t(mHeight) * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGContextRef context =
            CGBitmapContextCreate(mPixels.data(), std::size_t(mWidth), std::size_t(mHeight), 8,
                                  std::size_t(mWidth) * 4, rgb, kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        // y-down, over the opaque background a window shows, as on the screen.
        CGContextTranslateCTM(context, 0, mHeight);
        CGContextScaleCTM(context, 1, -1);
        CGContextSetRGBFillColor(context, 0.93, 0.93, 0.93, 1);
        CGContextFillRect(context, CGRectMake(0, 0, mWidth, mHeight));
        Carbon::RenderWholeWindow(window, context);
        CGContextRelease(context);
    }

    // The pixel at a point of the view, in the view's own coordinates.
    Colour At(HIViewRef view, CGPoint point) const {
        HIViewConvertPoint(&point, view, HIViewGetRoot(mWindow));
        const int x = static_cast<int>(std::floor(point.x));
        const int y = static_cast<int>(std::floor(point.y));
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
            return {-1, -1, -1};
        }
        // Native-endian 32-bit ARGB words.
        std::uint32_t word = 0;
        const std::size_t at = (std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4;
        std::copy(&mPixels[at], &mPixels[at] + 4, reinterpret_cast<unsigned char*>(&word));
        return {int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
    }

private:
    WindowRef mWindow;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<unsigned char> mPixels;
};
