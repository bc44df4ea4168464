// Icon files read through Qt's image plugins (icns among them): of the
// pictures a file holds, the one that best fits the side asked.
#include <Carbon/GuiApplication.h>
#include <Carbon/Icons.h>
#include <CoreGraphics/CGImage.h>

#include "QuartzImage.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace {

CGImageRef DecodeIconFile(const std::string& path, std::size_t pixels) {
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(Carbon::Internal::kImageAllocationLimit);
    if (!reader.canRead()) {
        return nullptr;
    }
    // The smallest picture at least the side, else the largest. The icns
    // reader knows a picture's size only once it has read it, so each is
    // read: an icon file holds a few small pictures.
    const int wanted = static_cast<int>(pixels);
    QImage best;
    int bestSide = -1;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        QImage picture = reader.read();
        if (picture.isNull()) {
            continue;
        }
        const int side = std::max(picture.width(), picture.height());
        const bool fits = side >= wanted;
        const bool bestFits = bestSide >= wanted;
        if (bestSide < 0 || (fits && (!bestFits || side < bestSide)) ||
            (!fits && !bestFits && side > bestSide)) {
            best = std::move(picture);
            bestSide = side;
        }
    }
    return best.isNull() ? nullptr : Carbon::Internal::NewQuartzImage(best);
}

// Choosing a picture decodes every picture of the file, and windows ask the
// same few icon files again and again (each new icon reference starts with
// no pictures): the chosen picture is kept per file and side while the
// file's time and size stay the same.
struct Decoded {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    CGImageRef image = nullptr;
};

CGImageRef ReadIconFile(const std::string& path, std::size_t pixels) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    const std::uintmax_t size = error ? 0 : std::filesystem::file_size(path, error);
    if (error) {
        return DecodeIconFile(path, pixels);
    }
    static std::mutex sMutex;
    // Never destroyed: the pictures stay reachable until the process ends.
    static auto& sDecoded = *new std::map<std::pair<std::string, std::size_t>, Decoded>;
    const auto key = std::make_pair(path, pixels);
    {
        std::lock_guard lock(sMutex);
        auto found = sDecoded.find(key);
        if (found != sDecoded.end() && found->second.time == time && found->second.size == size) {
            return CGImageRetain(found->second.image);
        }
    }
    CGImageRef image = DecodeIconFile(path, pixels);
    if (!image) {
        return nullptr;
    }
    std::lock_guard lock(sMutex);
    Decoded& kept = sDecoded[key];
    if (kept.image) {
        CGImageRelease(kept.image);
    }
    kept = Decoded{time, size, CGImageRetain(image)};
    return image;
}

} // namespace

void Carbon::InstallQtIconReader() {
    SetIconFileReader(ReadIconFile);
}
