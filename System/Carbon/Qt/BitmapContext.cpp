// Bitmap contexts: the raster back end paints an internal image and copies
// each change into the caller's buffer as A, R, G, B bytes, premultiplied:
// after each primitive, or during a drawing pass once at its end (and
// whenever the caller asks for the data or flushes).
#include "RasterBackEnd.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

class BitmapBackEnd final : public Carbon::Qt::RasterBackEnd {
public:
    BitmapBackEnd(unsigned char* data, int width, int height, std::size_t bytesPerRow)
        : RasterBackEnd(&mPixels)
        , mPixels(width, height, QImage::Format_ARGB32_Premultiplied)
        , mData(data)
        , mBytesPerRow(bytesPerRow) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = mData + y * mBytesPerRow;
            auto* out = reinterpret_cast<QRgb*>(mPixels.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = row + x * 4;
                out[x] = qRgba(p[1], p[2], p[3], p[0]);
            }
        }
    }

    ~BitmapBackEnd() override { CopyPending(); }
    BitmapBackEnd(const BitmapBackEnd&) = delete;
    BitmapBackEnd& operator=(const BitmapBackEnd&) = delete;

    // Brings the caller's buffer up to date with what the pass has drawn.
    void CopyPending() {
        if (!mPending.isEmpty()) {
            Copy(mPending);
            mPending = QRect();
        }
    }

    void Flush() override { CopyPending(); }
    void BeginPass() override { ++mPasses; }
    void EndPass() override {
        if (mPasses > 0 && --mPasses == 0) {
            CopyPending();
        }
    }

    QImage mPixels;
    unsigned char* mData;
    std::size_t mBytesPerRow;

private:
    void Painted(const QRect& changed) override {
        if (mPasses > 0) {
            mPending |= changed;
        } else {
            Copy(changed);
        }
    }

    // Once a pass has changed the whole image, where further text reaches
    // no longer matters.
    bool WantsChanges() const override { return mPasses == 0 || mPending != mPixels.rect(); }

    void Copy(const QRect& changed) {
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            unsigned char* row = mData + y * mBytesPerRow;
            const auto* in = reinterpret_cast<const QRgb*>(mPixels.constScanLine(y));
            if constexpr (std::endian::native == std::endian::little) {
                // A QRgb is 0xAARRGGBB: its bytes reversed are A, R, G, B in
                // memory, a swap the compiler does for many pixels at once.
                for (int x = changed.left(); x <= changed.right(); ++x) {
                    const std::uint32_t swapped = __builtin_bswap32(in[x]);
                    std::memcpy(row + x * 4, &swapped, 4);
                }
            } else {
                for (int x = changed.left(); x <= changed.right(); ++x) {
                    std::memcpy(row + x * 4, &in[x], 4);
                }
            }
        }
    }

    int mPasses = 0;
    QRect mPending;
};

BitmapBackEnd* Bitmap(CGContextRef context) {
    return dynamic_cast<BitmapBackEnd*>(Carbon::GetBackEnd(context));
}

} // namespace

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info) {
    const std::size_t kLargest = 1 << 15;
    if (!data || !space || bitsPerComponent != 8 ||
        (info & 0x1F) != kCGImageAlphaPremultipliedFirst || width == 0 || height == 0 ||
        width > kLargest || height > kLargest || bytesPerRow < width * 4) {
        return nullptr;
    }
    auto* backEnd = new BitmapBackEnd(static_cast<unsigned char*>(data), static_cast<int>(width),
                                      static_cast<int>(height), bytesPerRow);
    return Carbon::CreateContext(backEnd, static_cast<CGFloat>(width),
                                 static_cast<CGFloat>(height));
}

void* CGBitmapContextGetData(CGContextRef context) {
    BitmapBackEnd* bitmap = Bitmap(context);
    if (!bitmap) {
        return nullptr;
    }
    bitmap->CopyPending();
    return bitmap->mData;
}

std::size_t CGBitmapContextGetWidth(CGContextRef context) {
    BitmapBackEnd* bitmap = Bitmap(context);
    return bitmap ? static_cast<std::size_t>(bitmap->mPixels.width()) : 0;
}

std::size_t CGBitmapContextGetHeight(CGContextRef context) {
    BitmapBackEnd* bitmap = Bitmap(context);
    return bitmap ? static_cast<std::size_t>(bitmap->mPixels.height()) : 0;
}

bool Carbon::WriteBitmapContextPNG(CGContextRef context, const char* path) {
    BitmapBackEnd* bitmap = Bitmap(context);
    return bitmap && path && bitmap->mPixels.save(QString::fromUtf8(path), "PNG");
}
