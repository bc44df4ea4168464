// A window written to PNG through the same compositing path as the screen.
#include <Carbon/Compositing.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <algorithm>
#include <vector>

bool Carbon::WriteWindowPNG(WindowRef window, const char* path) {
    Rect structure{};
    if (!window || GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr) {
        return false;
    }
    // The Rect's shorts are subtracted as int, and an inverted rectangle counts as 0 instead of
    // wrapping to a huge unsigned size.
    std::size_t width = static_cast<std::size_t>(std::max(0, structure.right - structure.left));
    std::size_t height = static_cast<std::size_t>(std::max(0, structure.bottom - structure.top));
    if (width == 0 || height == 0) {
        return false;
    }
    // Four bytes per pixel, rows without padding. The context draws straight into this buffer, so
    // it must outlive the context.
    std::vector<unsigned char> pixels(width * height * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    // The context keeps its own reference to the colour space.
    CGColorSpaceRelease(rgb);
    if (!context) {
        return false;
    }
    // Bitmap contexts have y growing upwards, window content downwards. With a height of 100, the
    // translation and flip together send y = 0 to 100 and y = 100 to 0.
    CGContextTranslateCTM(context, 0, static_cast<CGFloat>(height));
    CGContextScaleCTM(context, 1, -1);
    // An opaque window background under the views.
    CGContextSetRGBFillColor(context, 0.93, 0.93, 0.93, 1);
    CGContextFillRect(context, CGRectMake(0, 0, width, height));
    RenderWholeWindow(window, context);
    bool written = WriteBitmapContextPNG(context, path);
    CGContextRelease(context);
    return written;
}
