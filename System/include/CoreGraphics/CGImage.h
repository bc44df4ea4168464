// Quartz images and the data providers they read their pixels from. An
// image with alpha first holds bytes A, R, G, B per pixel.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <cstddef>

typedef struct CGDataProvider* CGDataProviderRef;
typedef struct CGImage* CGImageRef;
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, std::size_t size);

enum CGColorRenderingIntent : int { kCGRenderingIntentDefault = 0 };

// Reads the caller's bytes without copying them; the callback (may be null)
// runs when the provider goes away.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback release);
// The file's contents; null when it cannot be read.
CGDataProviderRef CGDataProviderCreateWithURL(CFURLRef url);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
std::size_t CGDataProviderGetSize(CGDataProviderRef provider);
const void* CGDataProviderGetBytePtr(CGDataProviderRef provider);

// 8 bits per component, 32 per pixel, RGB with alpha first or none; null
// for other layouts, or when the provider holds fewer bytes than the rows.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo info, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);
// Decoded PNG data (premultiplied, alpha first); null when it is not PNG.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef provider, const CGFloat* decode,
                                            bool shouldInterpolate, CGColorRenderingIntent intent);
// The same pixels in another colour space of the same model; null otherwise.
CGImageRef CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
std::size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetAlphaInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGDataProviderRef CGImageGetDataProvider(CGImageRef image);

// Draws the image scaled into the rectangle (user space).
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
