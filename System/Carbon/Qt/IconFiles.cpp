// Icon files read through Qt's image plugins (icns among them): of the
// pictures a file holds, the one that best fits the side asked.
#include <Carbon/GuiApplication.h>
#include <Carbon/Icons.h>

#include "QuartzImage.h"

#include <QImageReader>

#include <algorithm>

namespace {

CGImageRef ReadIconFile(const std::string& path, std::size_t pixels) {
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(Carbon::Internal::kImageAllocationLimit);
    if (!reader.canRead()) {
        return nullptr;
    }
    // The smallest picture at least the side, else the largest.
    int best = 0;
    int bestSide = -1;
    int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        QSize size = reader.size();
        int side = std::max(size.width(), size.height());
        bool fits = side >= static_cast<int>(pixels);
        bool bestFits = bestSide >= static_cast<int>(pixels);
        if (bestSide < 0 || (fits && (!bestFits || side < bestSide)) ||
            (!fits && !bestFits && side > bestSide)) {
            best = i;
            bestSide = side;
        }
    }
    QImageReader picture(QString::fromStdString(path));
    picture.setDecideFormatFromContent(true);
    picture.setAllocationLimit(Carbon::Internal::kImageAllocationLimit);
    if (best > 0 && !picture.jumpToImage(best)) {
        return nullptr;
    }
    return Carbon::Internal::NewQuartzImage(picture.read());
}

} // namespace

void Carbon::InstallQtIconReader() {
    SetIconFileReader(ReadIconFile);
}
