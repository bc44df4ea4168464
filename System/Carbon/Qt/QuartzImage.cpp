// Qt images copied into Quartz images, byte by byte in alpha-first order.
#include "QuartzImage.h"

#include <CoreGraphics/CGImage.h>

#include <QImage>

#include <new>

namespace {

// Release callback for the data provider made below; the array form of delete must match the new[]
// that allocates the pixels.
void FreeBytes(void*, const void* data, std::size_t) {
    delete[] static_cast<const unsigned char*>(data);
}

} // namespace

CGImageRef Carbon::Internal::NewQuartzImage(const QImage& picture) {
    if (picture.isNull()) {
        return nullptr;
    }
    auto width = static_cast<std::size_t>(picture.width());
    auto height = static_cast<std::size_t>(picture.height());
    constexpr std::size_t kLimit = std::size_t{kImageAllocationLimit} * 1024 * 1024;
    // Dividing the limit keeps width * height * 4 from overflowing, and a non-null picture has no
    // zero height. At height 8192, 268435456 / 4 / 8192 allows a width of up to 8192.
    if (width > kLimit / 4 / height) {
        return nullptr;
    }
    QImage converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* pixels = new (std::nothrow) unsigned char[width * height * 4];
    if (converted.isNull() || !pixels) {
        // Either allocation may have failed alone; delete[] accepts null.
        delete[] pixels;
        return nullptr;
    }
    for (std::size_t y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const QRgb*>(converted.constScanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < width; ++x) {
            unsigned char* p = pixels + (y * width + x) * 4;
            // Writing single bytes fixes the order as alpha, red, green, blue whatever the
            // machine's byte order.
            p[0] = static_cast<unsigned char>(qAlpha(line[x]));
            p[1] = static_cast<unsigned char>(qRed(line[x]));
            p[2] = static_cast<unsigned char>(qGreen(line[x]));
            p[3] = static_cast<unsigned char>(qBlue(line[x]));
        }
    }
    // From here the provider owns the pixels.
    CGDataProviderRef data =
        CGDataProviderCreateWithData(nullptr, pixels, width * height * 4, FreeBytes);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image =
        CGImageCreate(width, height, 8, 32, width * 4, space, kCGImageAlphaPremultipliedFirst, data,
                      nullptr, true, kCGRenderingIntentDefault);
    // The image holds its own references, so only the local ones are dropped; the caller must
    // release the image.
    CGColorSpaceRelease(space);
    CGDataProviderRelease(data);
    return image;
}
