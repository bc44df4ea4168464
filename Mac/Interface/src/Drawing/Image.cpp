/*
 * Creates a CGImage from an image source, a file or another image, and owns it until destruction.
 * Full-size and reduced images take separate routes, but each constructor passes its result
 * through Checked, so a constructed object holds a real image.
 */
#include "Interface/Drawing/Image.h"

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreGraphics/CGImage.h>
#include <ImageIO/CGImageSource.h>
#include <MacErrors.h>

namespace Vantrell {

namespace {

CGImageRef Thumbnail(CGImageSourceRef source, std::size_t index, float maximumSize) {
    RetainedCFTypeRef<CFNumberRef> size(CFNumberCreate(nullptr, kCFNumberFloatType, &maximumSize));
    // Forces the reduction to be made from the full image even when the file embeds a thumbnail.
    // The size limits the longer side in pixels: 1000 by 500 with a limit of 100 gives 100 by 50.
    const void* keys[] = {kCGImageSourceCreateThumbnailFromImageAlways,
                          kCGImageSourceThumbnailMaxPixelSize};
    const void* values[] = {kCFBooleanTrue, size.Get()};
    RetainedCFTypeRef<CFDictionaryRef> options(
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks));
    return CGImageSourceCreateThumbnailAtIndex(source, index, options.Get());
}

CGImageRef Checked(CGImageRef image) {
    if (!image) {
        ThrowIfError(paramErr);
    }
    return image;
}

} // namespace

Image::Image(CGImageSourceRef source, std::size_t index)
    : mImage(Checked(source ? CGImageSourceCreateImageAtIndex(source, index, nullptr) : nullptr)) {}

Image::Image(CGImageSourceRef source, std::size_t index, float maximumSize)
    : mImage(Checked(source ? Thumbnail(source, index, maximumSize) : nullptr)) {}

Image::Image(CFURLRef url, float maximumSize) {
    RetainedCFTypeRef<CGImageSourceRef> source(url ? CGImageSourceCreateWithURL(url, nullptr)
                                                   : nullptr);
    // Uses the file's first image; the source is released when the constructor ends.
    mImage = Checked(source ? Thumbnail(source.Get(), 0, maximumSize) : nullptr);
}

// The copy keeps the same component values and reads them in the new space, without converting
// colours.
Image::Image(CGImageRef image, CGColorSpaceRef space)
    : mImage(Checked(CGImageCreateCopyWithColorSpace(image, space))) {}

Image::~Image() {
    CGImageRelease(mImage);
}

} // namespace Vantrell
