// Image I/O: image files read as Quartz images, whole or as thumbnails no
// larger than a size. Decoding never allocates more than 256 MB for one
// picture: a thumbnail is decoded at its own size where the format allows
// (JPEG), and a picture that would need more is refused (null) rather than
// read whole. Type identifiers are content types (<CoreServices/UTType.h>).
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstddef>

typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct CGImage* CGImageRef;
// A CoreFoundation object: CFRelease releases it.
typedef struct CGImageSource* CGImageSourceRef;

// Thumbnail options: the largest side in pixels (a CFNumber), and whether
// to make the thumbnail from the full image (a CFBoolean; this reader
// always does, the files holding no thumbnails of their own).
extern const CFStringRef kCGImageSourceThumbnailMaxPixelSize;
extern const CFStringRef kCGImageSourceCreateThumbnailFromImageAlways;
extern const CFStringRef kCGImageSourceCreateThumbnailFromImageIfAbsent;

CFTypeID CGImageSourceGetTypeID();
// A source over the file; null when it cannot be opened or is no picture
// of a readable format. The options are not used.
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
// The number of pictures in the file (an icon file holds one per size).
std::size_t CGImageSourceGetCount(CGImageSourceRef source);
// The picture at the index; null when it cannot be decoded under the limit.
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index,
                                           CFDictionaryRef options);
// The picture at the index scaled so that its larger side is at most the
// maximum pixel size (kept in proportion, rounded to whole pixels; a smaller
// picture keeps its size). Without a maximum it is the whole picture.
CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, std::size_t index,
                                               CFDictionaryRef options);
// The content types the reader can read (a new array of CFStrings, the
// caller's to release).
CFArrayRef CGImageSourceCopyTypeIdentifiers();
