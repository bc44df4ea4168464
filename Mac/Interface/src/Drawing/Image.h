// Vantrell::Image: a picture read through Image I/O into a Quartz image, the
// whole picture or one scaled to fit a size. Every failure to make the
// image throws ErrorCodeException with paramErr.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstddef>

typedef struct CGImage* CGImageRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGImageSource* CGImageSourceRef;

namespace Vantrell {

class Image {
public:
    // The picture at the index of the source, whole.
    Image(CGImageSourceRef source, std::size_t index);
    // The picture at the index, scaled so that its larger side is at most
    // maximumSize (a smaller picture keeps its size).
    Image(CGImageSourceRef source, std::size_t index, float maximumSize);
    // The file's first picture, scaled as above: 400 by 100 with a maximum
    // of 200 becomes 200 by 50. A picture larger than the maximum is decoded
    // at its scaled size where the format allows, and never whole when that
    // would take more memory than a picture may.
    Image(CFURLRef url, float maximumSize);
    // A copy of the image in the colour space.
    Image(CGImageRef image, CGColorSpaceRef space);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    CGImageRef GetCGImage() const { return mImage; }

private:
    CGImageRef mImage = nullptr;
};

} // namespace Vantrell
