/*
 * Makes images from memory and from PNG files. BitmapContext owns the pixels and the context
 * drawing into them, and BitmapImage wraps those same pixels, so its source must stay alive while
 * it is used. Failures surface as exceptions carrying Mac error codes.
 */
#include "Interface/Drawing/BitmapContext.h"

#include "Interface/Drawing/ColorSpace.h"
#include "Platform/ThrowIfError.h"
#include "Platform/ToolboxRef.h"

#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGImage.h>
#include <MacErrors.h>

#include <new>

namespace Vantrell::Graphics {

namespace {

constexpr std::uint32_t kLargestSide = 16384;

} // namespace

BitmapContext::BitmapContext(std::uint32_t width, std::uint32_t height, std::uint32_t flags)
    : mWidth(width)
    , mHeight(height)
    , mFlags(flags) {
    // Checked first, so the size computed below stays bounded.
    if (width > kLargestSide || height > kLargestSide) {
        ThrowIfError(memFullErr);
    }
    if (width == 0 || height == 0) {
        return;
    }
    // At most 16384 × 16384 × 4 bytes: 64 bits hold it.
    std::uint64_t size = std::uint64_t{width} * height * 4;
    // The trailing parentheses zero the buffer, making it fully transparent; nothrow turns a
    // failed allocation into memFullErr.
    mPixels.reset(new (std::nothrow) unsigned char[size]());
    if (!mPixels) {
        ThrowIfError(memFullErr);
    }
    mContext = CGBitmapContextCreate(mPixels.get(), width, height, 8, std::size_t{width} * 4,
                                     MacFramework::ColorSpace::DeviceRGB(),
                                     kCGImageAlphaPremultipliedFirst);
    if (!mContext) {
        mPixels.reset();
        ThrowIfError(memFullErr);
    }
    // Moves the origin up by the height and turns y over: in a bitmap 100 high, y 10 lands at
    // Quartz's 90.
    if (flags == 0) {
        CGContextTranslateCTM(mContext, 0, height);
        CGContextScaleCTM(mContext, 1, -1);
    }
}

BitmapContext::~BitmapContext() {
    // Runs before the members are destroyed, so the context goes before the pixels it draws into.
    // Releasing null is allowed.
    CGContextRelease(mContext);
}

BitmapImage::BitmapImage(BitmapContext& context) {
    if (!context.mContext) {
        return;
    }
    std::size_t size = std::size_t{context.mWidth} * context.mHeight * 4;
    // No release callback is given, so the provider never frees the pixels. The image keeps its
    // own reference to the provider after this one goes.
    ToolboxRef<CGDataProviderRef, CGDataProviderRelease> provider(
        CGDataProviderCreateWithData(nullptr, context.mPixels.get(), size, nullptr));
    if (!provider) {
        ThrowIfError(memFullErr);
    }
    // The context draws premultiplied pixels, and the image says so.
    mImage = CGImageCreate(context.mWidth, context.mHeight, 8, 32, std::size_t{context.mWidth} * 4,
                           MacFramework::ColorSpace::DeviceRGB(), kCGImageAlphaPremultipliedFirst,
                           provider.Get(), nullptr, false, kCGRenderingIntentDefault);
    if (!mImage) {
        ThrowIfError(memFullErr);
    }
}

BitmapImage::~BitmapImage() {
    CGImageRelease(mImage);
}

PNGImage::PNGImage(CFURLRef url) {
    ToolboxRef<CGDataProviderRef, CGDataProviderRelease> provider(CGDataProviderCreateWithURL(url));
    if (!provider) {
        ThrowIfError(fnfErr);
    }
    // The provider may open a file that holds no PNG; that shows only here, as a null image.
    mImage =
        CGImageCreateWithPNGDataProvider(provider.Get(), nullptr, true, kCGRenderingIntentDefault);
    if (!mImage) {
        ThrowIfError(badFormatErr);
    }
}

PNGImage::~PNGImage() {
    CGImageRelease(mImage);
}

} // namespace Vantrell::Graphics
