// Data providers and images: byte ranges counted by references, and images
// that describe how to read pixels from them.
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGImage.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

// Keeps pixel bytes in reference-counted providers and describes images over them without copying
// the pixels. A provider either borrows the caller's bytes and gives them back through a callback,
// or owns bytes read from a file. CGImageCreate checks the layout against the provider's size, so
// rows can later be read without going past its end. An image holds its own references to provider
// and colour space, so its creator may release theirs at once.
struct CGDataProvider {
    // Filled only when the bytes come from a file. data then points into this vector, so it must
    // not change size afterwards.
    std::vector<unsigned char> owned;
    const void* data = nullptr;
    std::size_t size = 0;
    void* info = nullptr;
    CGDataProviderReleaseDataCallback release = nullptr;
    std::atomic<int> references{1};
};

struct CGImage {
    std::size_t width, height, bytesPerRow;
    CGBitmapInfo info;
    CGColorSpaceRef space;
    CGDataProviderRef provider;
    std::atomic<int> references{1};
};

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback release) {
    // Null data is accepted only for a size of zero. On refusal the release callback is not
    // called, so the bytes stay the caller's.
    if (!data && size != 0) {
        return nullptr;
    }
    auto* p = new CGDataProvider;
    p->data = data;
    p->size = size;
    p->info = info;
    p->release = release;
    return p;
}

CGDataProviderRef CGDataProviderCreateWithURL(CFURLRef url) {
    char path[4096];
    if (!url ||
        !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) {
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    auto* p = new CGDataProvider;
    // Stream buffer iterators take the bytes as they are, where formatted reading would skip white
    // space.
    p->owned.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reaching the end does not set bad, so only a real read error discards the provider.
    if (file.bad()) {
        delete p;
        return nullptr;
    }
    p->data = p->owned.data();
    p->size = p->owned.size();
    return p;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef p) {
    if (p) {
        p->references.fetch_add(1);
    }
    return p;
}

void CGDataProviderRelease(CGDataProviderRef p) {
    if (p && p->references.fetch_sub(1) == 1) {
        // The callback runs before the delete because its arguments are read from the provider.
        if (p->release) {
            p->release(p->info, p->data, p->size);
        }
        delete p;
    }
}

std::size_t CGDataProviderGetSize(CGDataProviderRef p) {
    return p ? p->size : 0;
}

const void* CGDataProviderGetBytePtr(CGDataProviderRef p) {
    return p ? p->data : nullptr;
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo info, CGDataProviderRef provider, const CGFloat*, bool,
                         CGColorRenderingIntent) {
    // The low five bits hold the alpha kind; the other bits are stored with the image without
    // being checked here.
    CGBitmapInfo alpha = info & 0x1F;
    // Accepts 32-bit RGB pixels with alpha first and nothing else. Dividing the stride instead of
    // multiplying the width cannot overflow: for a width of 10, 39 bytes give 9 and are refused.
    if (!provider || !space || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB ||
        bitsPerComponent != 8 || bitsPerPixel != 32 || width == 0 || height == 0 ||
        bytesPerRow / 4 < width ||
        (alpha != kCGImageAlphaPremultipliedFirst && alpha != kCGImageAlphaFirst)) {
        return nullptr;
    }
    // The last row needs only its own pixels; every row before it a full stride.
    unsigned long long needed = static_cast<unsigned long long>(bytesPerRow) * (height - 1) +
                                static_cast<unsigned long long>(width) * 4;
    // The first test bounds stride times height to 2^40 by a division, so a needed size that
    // wrapped around is refused too. Ten by three pixels with a stride of 64 need 64 * 2 + 40 =
    // 168 bytes.
    if (bytesPerRow > (1ULL << 40) / height || needed > provider->size) {
        return nullptr;
    }
    return new CGImage{width,
                       height,
                       bytesPerRow,
                       info,
                       CGColorSpaceRetain(space),
                       CGDataProviderRetain(provider)};
}

CGImageRef CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space) {
    // The pixels are shared, not converted, so the new space must have the same model for them to
    // keep their layout.
    if (!image || !space || CGColorSpaceGetModel(space) != CGColorSpaceGetModel(image->space)) {
        return nullptr;
    }
    return new CGImage{image->width,
                       image->height,
                       image->bytesPerRow,
                       image->info,
                       CGColorSpaceRetain(space),
                       CGDataProviderRetain(image->provider)};
}

CGImageRef CGImageRetain(CGImageRef image) {
    if (image) {
        image->references.fetch_add(1);
    }
    return image;
}

void CGImageRelease(CGImageRef image) {
    if (image && image->references.fetch_sub(1) == 1) {
        // Gives back the two references taken when the image was created.
        CGColorSpaceRelease(image->space);
        CGDataProviderRelease(image->provider);
        delete image;
    }
}

std::size_t CGImageGetWidth(CGImageRef image) {
    return image ? image->width : 0;
}

std::size_t CGImageGetHeight(CGImageRef image) {
    return image ? image->height : 0;
}

std::size_t CGImageGetBytesPerRow(CGImageRef image) {
    return image ? image->bytesPerRow : 0;
}

CGBitmapInfo CGImageGetAlphaInfo(CGImageRef image) {
    return image ? image->info & 0x1F : 0;
}

// The space is returned without a new reference, so a caller who keeps it longer than the image
// must retain it.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) {
    return image ? image->space : nullptr;
}

CGDataProviderRef CGImageGetDataProvider(CGImageRef image) {
    return image ? image->provider : nullptr;
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
    if (context && image && !CGRectIsEmpty(rect)) {
        // A negative width or height is made positive with the origin moved, so it does not mirror
        // the image.
        Carbon::GetBackEnd(context)->DrawImage(image, CGRectStandardize(rect),
                                               Carbon::GetGraphicsState(context));
    }
}
