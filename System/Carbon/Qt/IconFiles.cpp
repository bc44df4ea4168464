// Icon files read through Qt's image plugins (icns among them): of the
// pictures a file holds, the one that best fits the side asked.
#include <Carbon/GuiApplication.h>
#include <Carbon/Icons.h>

#include "QuartzImage.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <utility>

namespace {

CGImageRef ReadIconFile(const std::string& path, std::size_t pixels) {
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

} // namespace

void Carbon::InstallQtIconReader() {
    SetIconFileReader(ReadIconFile);
}
