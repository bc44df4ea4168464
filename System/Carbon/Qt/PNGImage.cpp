// PNG images decoded with QImageReader, under its allocation limit, into
// premultiplied alpha-first pixels.
#include <CoreGraphics/CGImage.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace {

void FreeBytes(void*, const void* data, std::size_t) {
    delete[] static_cast<const unsigned char*>(data);
}

} // namespace

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef provider, const CGFloat*, bool,
                                            CGColorRenderingIntent) {
    if (!provider) {
        return nullptr;
    }
    QByteArray bytes =
        QByteArray::fromRawData(static_cast<const char*>(CGDataProviderGetBytePtr(provider)),
                                static_cast<qsizetype>(CGDataProviderGetSize(provider)));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(256); // megabytes
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        return nullptr;
    }
    decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::size_t width = static_cast<std::size_t>(decoded.width());
    std::size_t height = static_cast<std::size_t>(decoded.height());
    auto* pixels = new unsigned char[width * height * 4];
    for (std::size_t y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const QRgb*>(decoded.constScanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < width; ++x) {
            unsigned char* p = pixels + (y * width + x) * 4;
            p[0] = static_cast<unsigned char>(qAlpha(line[x]));
            p[1] = static_cast<unsigned char>(qRed(line[x]));
            p[2] = static_cast<unsigned char>(qGreen(line[x]));
            p[3] = static_cast<unsigned char>(qBlue(line[x]));
        }
    }
    CGDataProviderRef data =
        CGDataProviderCreateWithData(nullptr, pixels, width * height * 4, FreeBytes);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image =
        CGImageCreate(width, height, 8, 32, width * 4, space, kCGImageAlphaPremultipliedFirst, data,
                      nullptr, true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(data);
    return image;
}
