/*
 * Opens a picture file as an Image I/O source and tells beforehand whether a file is worth
 * opening. The constructor either ends with a source or throws, so a finished object holds one
 * until its destructor releases it. The static checks need no object: the FSSpec one turns its
 * argument into an FSRef and hands it to the other, which compares content types without reading
 * the picture.
 */
#include "Interface/Drawing/ImageSource.h"

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>
#include <CoreServices/LaunchServices.h>
#include <CoreServices/UTType.h>
#include <ImageIO/CGImageSource.h>
#include <MacErrors.h>

namespace Vantrell {

ImageSource::ImageSource(CFURLRef url)
    : mSource(url ? CGImageSourceCreateWithURL(url, nullptr) : nullptr) {
    // Throwing here keeps the destructor from running, so CFRelease there is not given null.
    if (!mSource) {
        ThrowIfError(paramErr);
    }
}

ImageSource::~ImageSource() {
    CFRelease(mSource);
}

bool ImageSource::CanOpen(const FSRef& file) {
    RetainedCFTypeRef<CFArrayRef> readable(CGImageSourceCopyTypeIdentifiers());
    CFTypeRef value = nullptr;
    if (LSCopyItemAttribute(&file, kLSRolesAll, kLSItemContentType, &value) != noErr || !value) {
        return true;
    }
    const RetainedCFTypeRef<CFTypeRef> type(value);
    if (CFGetTypeID(value) != CFStringGetTypeID()) {
        return true;
    }
    for (CFIndex i = 0, n = readable ? CFArrayGetCount(readable.Get()) : 0; i < n; ++i) {
        auto identifier = static_cast<CFStringRef>(CFArrayGetValueAtIndex(readable.Get(), i));
        // Conformance is wider than equality: a type derived from a readable one passes as well.
        if (UTTypeConformsTo(static_cast<CFStringRef>(value), identifier)) {
            return true;
        }
    }
    return false;
}

bool ImageSource::CanOpen(const FSSpec& file) {
    // A file that is no longer there cannot be opened.
    FSRef ref;
    return FSpMakeFSRef(&file, &ref) == noErr && CanOpen(ref);
}

} // namespace Vantrell
