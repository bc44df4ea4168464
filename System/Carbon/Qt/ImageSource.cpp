// Image I/O over QImageReader: a source remembers its file and format, and
// each picture is decoded from the file when asked, at the size asked where
// the format can decode scaled, never above the allocation limit.
#include <ImageIO/CGImageSource.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFRuntimeExtension.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/UTType.h>

#include "QuartzImage.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Turns image files into Quartz images through QImageReader. Creating a source probes the file
// once and keeps its path, detected format and picture count, but no pixels. The calls that return
// a picture resolve the reference with SourceOf, let OpenAt point a fresh reader at the index,
// then hand the decoded QImage to NewQuartzImage, so the file must still be readable at that time.
// The list of type identifiers is separate: it is built from Qt's supported MIME types and needs
// no source.
const CFStringRef kCGImageSourceThumbnailMaxPixelSize =
    CFSTR("kCGImageSourceThumbnailMaxPixelSize");
const CFStringRef kCGImageSourceCreateThumbnailFromImageAlways =
    CFSTR("kCGImageSourceCreateThumbnailFromImageAlways");
const CFStringRef kCGImageSourceCreateThumbnailFromImageIfAbsent =
    CFSTR("kCGImageSourceCreateThumbnailFromImageIfAbsent");

// What a later reader needs to open the file again. The format is the one detected when the source
// was made, so OpenAt doesn't have to detect it anew.
struct CGImageSource : CFRuntime::ExtensionObject {
    CGImageSource(QString file, QByteArray fileFormat, std::size_t pictures)
        : path(std::move(file))
        , format(std::move(fileFormat))
        , count(pictures) {}
    std::string Describe() const override { return "<CGImageSource " + path.toStdString() + ">"; }

    QString path;
    QByteArray format;
    std::size_t count;
};

namespace {

CGImageSource* SourceOf(CGImageSourceRef source) {
    return static_cast<CGImageSource*>(
        CFRuntime::GetExtensionObject(static_cast<CFTypeRef>(source), CGImageSourceGetTypeID()));
}

// A reader of the source's picture at the index, or none.
bool OpenAt(const CGImageSource& source, std::size_t index, QImageReader& reader) {
    // Also keeps the cast to int below within the count the reader reported.
    if (index >= source.count) {
        return false;
    }
    reader.setFileName(source.path);
    reader.setFormat(source.format);
    reader.setAllocationLimit(Carbon::Internal::kImageAllocationLimit);
    // A new reader already stands at the first picture, so index 0 needs no jump and works with
    // formats that can't jump at all.
    return index == 0 || reader.jumpToImage(static_cast<int>(index));
}

// The size of a picture of the size whose larger side is at most the
// maximum; never less than a pixel a side.
QSize Fitted(QSize size, double maximum) {
    // A 4000 by 3000 picture with maximum 256 gives 256 by 3000 * 256 / 4000 = 192. A 10000 by 10
    // strip with maximum 100 would round to a height of 0, which the max raises to 1.
    double w = size.width();
    double h = size.height();
    if (w > h && w > maximum) {
        return {static_cast<int>(std::lround(maximum)),
                std::max(1, static_cast<int>(std::lround(h * maximum / w)))};
    }
    // Squares come here, since the first test wants w strictly above h.
    if (h >= w && h > maximum) {
        return {std::max(1, static_cast<int>(std::lround(w * maximum / h))),
                static_cast<int>(std::lround(maximum))};
    }
    // A picture that already fits keeps its size; nothing is enlarged.
    return size;
}

} // namespace

CFTypeID CGImageSourceGetTypeID() {
    static const CFTypeID type = CFRuntime::RegisterExtensionType();
    return type;
}

CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef) {
    char path[4096];
    // A path that doesn't fit the buffer with its terminator makes the conversion fail, and no
    // source is made.
    if (!url ||
        !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) {
        return nullptr;
    }
    QImageReader reader(QString::fromUtf8(path));
    // The file's bytes choose the format, so a wrong or absent suffix does no harm.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return nullptr;
    }
    // Qt reports 0 for formats that can't tell their count; canRead has succeeded, so such a file
    // counts as one picture.
    std::size_t count = static_cast<std::size_t>(std::max(1, reader.imageCount()));
    auto object = std::make_unique<CGImageSource>(reader.fileName(), reader.format(), count);
    return static_cast<CGImageSourceRef>(const_cast<void*>(
        CFRuntime::CreateExtensionReference(CGImageSourceGetTypeID(), std::move(object))));
}

std::size_t CGImageSourceGetCount(CGImageSourceRef source) {
    const CGImageSource* object = SourceOf(source);
    return object ? object->count : 0;
}

CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index,
                                           CFDictionaryRef) {
    const CGImageSource* object = SourceOf(source);
    QImageReader reader;
    if (!object || !OpenAt(*object, index, reader)) {
        return nullptr;
    }
    return Carbon::Internal::NewQuartzImage(reader.read());
}

CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, std::size_t index,
                                               CFDictionaryRef options) {
    const CGImageSource* object = SourceOf(source);
    QImageReader reader;
    if (!object || !OpenAt(*object, index, reader)) {
        return nullptr;
    }
    double maximum = 0;
    auto number = static_cast<CFNumberRef>(
        options ? CFDictionaryGetValue(options, kCGImageSourceThumbnailMaxPixelSize) : nullptr);
    // Written as a negation so that NaN is turned away too. Without a usable maximum the picture
    // is returned at its full size. A maximum of at least 1 also keeps the larger side from
    // rounding to 0 in Fitted.
    if (!number || !CFNumberGetValue(number, kCFNumberDoubleType, &maximum) || !(maximum >= 1)) {
        return Carbon::Internal::NewQuartzImage(reader.read());
    }
    // The header tells the size; a format that decodes scaled (JPEG) then
    // never holds the whole picture, and the others are read whole only
    // when that fits under the limit.
    QSize full = reader.size();
    // An invalid wanted size marks a header that gave no size; the scaling is then left until
    // after the read.
    QSize wanted = full.isValid() ? Fitted(full, maximum) : QSize();
    if (wanted.isValid() && wanted != full) {
        reader.setScaledSize(wanted);
    }
    QImage picture = reader.read();
    // The fallback for a size unknown beforehand: the decoded picture tells it. The aspect ratio
    // can be ignored in the scaling because Fitted has already worked out both sides.
    if (!picture.isNull() && !wanted.isValid()) {
        QSize fitted = Fitted(picture.size(), maximum);
        if (fitted != picture.size()) {
            picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    return Carbon::Internal::NewQuartzImage(picture);
}

CFArrayRef CGImageSourceCopyTypeIdentifiers() {
    std::vector<CFStringRef> identifiers;
    for (const QByteArray& mime : QImageReader::supportedMimeTypes()) {
        CFStringRef tag =
            CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(mime.constData()),
                                    mime.size(), kCFStringEncodingUTF8, false);
        CFStringRef identifier =
            UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, tag, nullptr);
        CFRelease(tag);
        if (!identifier) {
            continue;
        }
        // Several MIME types can lead to one identifier; it is listed once, and the duplicate's
        // reference is released here.
        bool known = std::any_of(identifiers.begin(), identifiers.end(),
                                 [&](CFStringRef s) { return UTTypeEqual(s, identifier); });
        if (known) {
            CFRelease(identifier);
        } else {
            identifiers.push_back(identifier);
        }
    }
    CFArrayRef array =
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(identifiers.data()),
                      static_cast<CFIndex>(identifiers.size()), &kCFTypeArrayCallBacks);
    // The array's callbacks retained the strings, so the references held by the vector are given
    // up.
    for (CFStringRef s : identifiers) {
        CFRelease(s);
    }
    return array;
}
