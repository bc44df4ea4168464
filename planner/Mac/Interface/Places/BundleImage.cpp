/*
 * Loads an image from the application's main bundle, reporting failures on stderr and to the
 * caller as null.
 */
#include "Mac/Interface/Places/BundleImage.h"

#include "Interface/Drawing/Image.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBundle.h>

#include <cstdio>
#include <exception>

namespace Vantrell::Merrow::Interface {

// The caller owns the returned reference and must release it with CGImageRelease.
CGImageRef CopyBundleImage(const char* name, const char* type) {
    const RetainedCFTypeRef<CFURLRef> url(
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), MacFramework::String::UTF8(name).Get(),
                                MacFramework::String::UTF8(type).Get(), nullptr));
    if (!url) {
        std::fprintf(stderr, "BundleImage: no resource %s.%s\n", name, type);
        return nullptr;
    }
    CGImageRef image = nullptr;
    try {
        const Vantrell::Image picture(url.Get(), 1024.0f);
        // The picture is destroyed when the try block ends, so the caller needs a reference of its
        // own.
        image = CGImageRetain(picture.GetCGImage());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "BundleImage: %s.%s cannot be read: %s\n", name, type, e.what());
    }
    return image;
}

} // namespace Vantrell::Merrow::Interface
