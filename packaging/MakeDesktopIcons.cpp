// MakeDesktopIcons PROGRAM_ICON FOLDER: writes the desktop's icons of the
// program and of its document types, in the hicolor theme's layout under
// FOLDER (<size>x<size>/apps/<name>.png, <size>x<size>/mimetypes/<name>.png),
// from the program's own icon file. A document's icon is a page with the
// program's icon on it and a mark of its kind: none for the binary document,
// a database drum for the SQLite document, angle brackets for the exchange
// file. Exit status 0 when every file is written.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128};
constexpr const char* kProgramIcon = "com.vantrell.Merrow";

enum class Mark { kNone, kDatabase, kMarkup };

struct DocumentIcon {
    const char* mName; // the MIME type with '/' as '-'
    Mark mMark;
};

constexpr DocumentIcon kDocumentIcons[] = {
    {"application-vnd.vantrell.merrow.desktop", Mark::kNone},
    {"application-vnd.vantrell.merrow.sqlite", Mark::kDatabase},
    {"application-vnd.vantrell.merrow.exchange+xml", Mark::kMarkup},
};

// The picture of the icon file that best fits 128 pixels.
QImage ReadLargest(const QString& file) {
    QImageReader reader(file);
    QImage best;
    do {
        const QImage image = reader.read();
        if (!image.isNull() && image.width() > best.width()) {
            best = image;
        }
    } while (reader.jumpToNextImage());
    return best;
}

QImage Scaled(const QImage& image, int size) {
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

void DrawMark(QPainter& painter, Mark mark, const QRectF& box) {
    const QColor ink(0x2b, 0x4a, 0x6f);
    painter.setPen(QPen(ink, box.width() / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (mark) {
    case Mark::kNone:
        return;
    case Mark::kDatabase: {
        // A drum: two rims joined by its sides.
        const qreal rim = box.height() / 4;
        painter.setBrush(QColor(0xe8, 0xee, 0xf5));
        QPainterPath drum;
        drum.moveTo(box.left(), box.top() + rim / 2);
        drum.lineTo(box.left(), box.bottom() - rim / 2);
        drum.arcTo(QRectF(box.left(), box.bottom() - rim, box.width(), rim), 180, 180);
        drum.lineTo(box.right(), box.top() + rim / 2);
        drum.arcTo(QRectF(box.left(), box.top(), box.width(), rim), 0, 180);
        painter.drawPath(drum);
        painter.drawEllipse(QRectF(box.left(), box.top(), box.width(), rim));
        return;
    }
    case Mark::kMarkup: {
        const qreal middle = box.center().y();
        const qreal arm = box.width() * 0.3;
        painter.drawPolyline(
            QPolygonF({QPointF(box.left() + arm, box.top()), QPointF(box.left(), middle),
                       QPointF(box.left() + arm, box.bottom())}));
        painter.drawPolyline(
            QPolygonF({QPointF(box.right() - arm, box.top()), QPointF(box.right(), middle),
                       QPointF(box.right() - arm, box.bottom())}));
        return;
    }
    }
}

QImage DocumentPicture(const QImage& program, Mark mark, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(size / 128.0, size / 128.0);
    // A page with its top right corner folded down.
    const qreal left = 20, top = 6, right = 108, bottom = 122, fold = 26;
    QPainterPath page;
    page.moveTo(left, top);
    page.lineTo(right - fold, top);
    page.lineTo(right, top + fold);
    page.lineTo(right, bottom);
    page.lineTo(left, bottom);
    page.closeSubpath();
    painter.setPen(QPen(QColor(0x8a, 0x93, 0x9e), size <= 24 ? 8 : 4));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    painter.setBrush(QColor(0xdd, 0xe1, 0xe6));
    painter.drawPath(corner);
    if (mark == Mark::kNone) {
        painter.drawImage(QRectF(30, 40, 68, 68), program);
    } else {
        painter.drawImage(QRectF(28, 30, 60, 60), program);
        DrawMark(painter, mark, QRectF(66, 80, 34, 34));
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
    if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name + ".png")) {
        std::fprintf(stderr, "MakeDesktopIcons: cannot write %s/%s.png\n", qPrintable(folder),
                     qPrintable(name));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeDesktopIcons PROGRAM_ICON FOLDER\n");
        return 64;
    }
    // Drawing into images needs no screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const QImage program = ReadLargest(QString::fromLocal8Bit(argv[1]));
    if (program.isNull()) {
        std::fprintf(stderr, "MakeDesktopIcons: cannot read the icon %s\n", argv[1]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    for (int size : kSizes) {
        const QString folder = root + QStringLiteral("/%1x%1/").arg(size);
        if (!Save(Scaled(program, size), folder + "apps", kProgramIcon)) {
            return 1;
        }
        for (const DocumentIcon& document : kDocumentIcons) {
            if (!Save(DocumentPicture(program, document.mMark, size), folder + "mimetypes",
                      document.mName)) {
                return 1;
            }
        }
    }
    return 0;
}
