// PNG images decoded with QImageReader, under its allocation limit, into
// premultiplied alpha-first pixels.
#include <CoreGraphics/CGImage.h>

#include "QuartzImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

// Decodes PNG data held by a provider into a Quartz image. The bytes are wrapped, not copied, and
// decoding ends before the call returns, so the provider's memory is needed no longer than that.
// The decode array, interpolation flag and rendering intent have no effect.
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
    reader.setAllocationLimit(Carbon::Internal::kImageAllocationLimit);
    return Carbon::Internal::NewQuartzImage(reader.read());
}
