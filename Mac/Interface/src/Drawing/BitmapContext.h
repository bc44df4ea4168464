// Off-screen drawing for drag images: a zero-filled pixel buffer with a
// Quartz context over it (alpha first, premultiplied), and an image that
// reads the buffer without copying it.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>

#include <cstdint>
#include <memory>

typedef struct CGImage* CGImageRef;

namespace Vantrell::Graphics {

class BitmapContext {
public:
    // Flags 0 puts the origin at the top left with y growing downward. A
    // side over 16384 pixels throws ErrorCodeException -108; a side of 0
    // gives an empty bitmap without a context.
    BitmapContext(std::uint32_t width, std::uint32_t height, std::uint32_t flags);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    // Null for an empty bitmap.
    CGContextRef GetContext() const { return mContext; }
    const unsigned char* GetPixels() const { return mPixels.get(); }
    std::uint32_t GetWidth() const { return mWidth; }
    std::uint32_t GetHeight() const { return mHeight; }

private:
    friend class BitmapImage;

    std::uint32_t mWidth;
    std::uint32_t mHeight;
    [[maybe_unused]] std::uint32_t mFlags; // kept as the bitmap was asked for
    std::unique_ptr<unsigned char[]> mPixels;
    CGContextRef mContext = nullptr;
};

// The context's pixels as an image; the context must outlive it. An empty
// bitmap gives no image.
class BitmapImage {
public:
    explicit BitmapImage(BitmapContext& context);
    ~BitmapImage();
    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;

    CGImageRef Get() const { return mImage; }

private:
    CGImageRef mImage = nullptr;
};

// A PNG file as an image: a file that cannot be read throws -43, data that
// is not PNG -208.
class PNGImage {
public:
    explicit PNGImage(CFURLRef url);
    ~PNGImage();
    PNGImage(const PNGImage&) = delete;
    PNGImage& operator=(const PNGImage&) = delete;

    CGImageRef Get() const { return mImage; }

private:
    CGImageRef mImage;
};

} // namespace Vantrell::Graphics
