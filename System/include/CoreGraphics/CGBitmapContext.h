// Quartz bitmap contexts: drawing into a caller's pixel buffer, 8 bits per
// component, with alpha first and premultiplied (bytes A, R, G, B).
#pragma once

#include <CoreGraphics/CGColorSpace.h>
#include <CoreGraphics/CGContext.h>

#include <cstddef>
#include <cstdint>

enum : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
};
typedef std::uint32_t CGBitmapInfo;

// Only 8 bits per component with alpha premultiplied first is drawn; other
// layouts, a null buffer or rows shorter than width × 4 give null. The
// device's origin is at the bottom left, as in Quartz.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info);
void* CGBitmapContextGetData(CGContextRef context);
std::size_t CGBitmapContextGetWidth(CGContextRef context);
std::size_t CGBitmapContextGetHeight(CGContextRef context);

namespace Carbon {

// Writes the bitmap context's pixels to a PNG file; false when the context
// is not a bitmap context or the file cannot be written.
bool WriteBitmapContextPNG(CGContextRef context, const char* path);

} // namespace Carbon
