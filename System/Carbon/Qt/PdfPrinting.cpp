// Print jobs as PDF files: each page's Quartz context draws through one
// QPainter on a QPdfWriter at 72 units per inch, text as real text; the
// finished document replaces the target file in one step (QSaveFile).
#include <Carbon/Printing.h>

#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGShading.h>

#include "LineFitting.h"
#include "RasterBackEnd.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

using Carbon::BackEnd;
using Carbon::DevicePath;
using Carbon::GraphicsState;
using Carbon::RGBA;
using Carbon::TextRun;

using Carbon::Qt::FromCG;
using Carbon::Qt::ToQt;

// The page's primitives on the PDF painter. The device is the paper, y up,
// in points; the painter's is y down, so every primitive goes through a flip.
class PdfBackEnd : public BackEnd {
public:
    // The painter is borrowed and must outlive the back end. The flip sends y to height - y: on a
    // page 792 high, y = 700 becomes 92.
    PdfBackEnd(QPainter* painter, double width, double height)
        : mPainter(painter)
        , mFlip(1, 0, 0, -1, 0, height)
        , mPage(0, 0, width, height) {}

    // The path is already in device space, so the flip is its whole transform and the CTM isn't
    // applied again.
    void FillPath(const DevicePath& path, bool evenOdd, const GraphicsState& state) override {
        Begin(state);
        QPainterPath qtPath = ToQt(path, mFlip);
        qtPath.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        mPainter->fillPath(qtPath, ToQt(state.fill, state.alpha));
        mPainter->restore();
    }

    // Takes the path back to user space and draws it under the CTM, so that the pen is transformed
    // as well: under an uneven scale a line gets thicker in one direction than in the other. A CTM
    // without an inverse draws nothing, and that is tested before Begin so that save and restore
    // stay paired.
    void StrokePath(const DevicePath& path, const GraphicsState& state) override {
        QTransform ctm = FromCG(state.ctm);
        bool invertible = false;
        QTransform toUser = ctm.inverted(&invertible);
        if (!invertible) {
            return;
        }
        Begin(state);
        mPainter->setTransform(ctm * mFlip);
        QPen pen(ToQt(state.stroke, state.alpha));
        // Qt takes a pen of width 0 as a cosmetic line one pixel wide at any scale. The tiny width
        // avoids that, and keeps the dash divisions below from dividing by zero.
        CGFloat width = state.lineWidth > 0 ? state.lineWidth : 0.0001;
        pen.setWidthF(width);
        pen.setCapStyle(state.cap == kCGLineCapRound    ? Qt::RoundCap
                        : state.cap == kCGLineCapSquare ? Qt::SquareCap
                                                        : Qt::FlatCap);
        pen.setJoinStyle(state.join == kCGLineJoinRound   ? Qt::RoundJoin
                         : state.join == kCGLineJoinBevel ? Qt::BevelJoin
                                                          : Qt::MiterJoin);
        if (!state.dashes.empty()) {
            QList<qreal> pattern;
            // Qt measures dashes in pen widths and wants an even number of entries, so an odd
            // pattern is written twice: a single dash of 6 with width 2 becomes 3, 3.
            for (std::size_t copy = 0; copy < (state.dashes.size() % 2 ? 2u : 1u); ++copy) {
                for (CGFloat length : state.dashes) {
                    pattern.append(std::max(length, 0.0) / width);
                }
            }
            pen.setDashPattern(pattern);
            // The phase is in pen widths too: 3 with width 2 gives 1.5.
            pen.setDashOffset(state.dashPhase / width);
        }
        mPainter->setPen(pen);
        mPainter->setBrush(Qt::NoBrush);
        mPainter->drawPath(ToQt(path, toUser));
        mPainter->restore();
    }

    void DrawImage(CGImageRef image, CGRect rect, const GraphicsState& state) override {
        QImage pixels = Carbon::Qt::RasterBackEnd::ToQImage(image);
        Begin(state);
        // Mirrors y within the rectangle, because Qt puts the first row of pixels at the smallest
        // y. For a rectangle from y = 10 to 30, y becomes 40 - y, so the first row lands at 30,
        // the top in a y-up space.
        QTransform upright(1, 0, 0, -1, 0, CGRectGetMinY(rect) + CGRectGetMaxY(rect));
        mPainter->setTransform(upright * FromCG(state.ctm) * mFlip);
        mPainter->setOpacity(std::clamp(state.alpha, 0.0, 1.0));
        mPainter->drawImage(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                            pixels);
        mPainter->restore();
    }

    // The shading fills the clip, sampled from its function; ends are always
    // extended.
    void DrawShading(CGShadingRef shading, const GraphicsState& state) override {
        Carbon::ShadingGeometry g = Carbon::GetShadingGeometry(shading);
        QGradientStops stops;
        const int kSamples = 64;
        for (int i = 0; i < kSamples; ++i) {
            // Divided by 63, so the samples run from exactly 0 to exactly 1 and both end colours
            // are hit.
            CGFloat t = static_cast<CGFloat>(i) / (kSamples - 1);
            CGFloat rgba[4];
            Carbon::EvaluateShading(shading, t, rgba);
            stops.append({t, ToQt(RGBA{rgba[0], rgba[1], rgba[2], rgba[3]}, 1)});
        }
        QTransform toPage = FromCG(state.ctm) * mFlip;
        bool invertible = false;
        QTransform toUser = toPage.inverted(&invertible);
        if (!invertible) {
            return;
        }
        Begin(state);
        mPainter->setTransform(toPage);
        // The page's bounds in user space; under a rotation they are larger than the page, and the
        // clips set by Begin limit what shows.
        QRectF everything = toUser.mapRect(mPage);
        QPointF start(g.start.x, g.start.y);
        QPointF end(g.end.x, g.end.y);
        if (g.radial) {
            // Qt's order is outer circle first, then focal circle. Stop 0 lies on the focal
            // circle, hence the start goes last.
            QRadialGradient gradient(end, g.endRadius, start, g.startRadius);
            gradient.setStops(stops);
            mPainter->fillRect(everything, gradient);
        } else {
            QLinearGradient gradient(start, end);
            gradient.setStops(stops);
            mPainter->fillRect(everything, gradient);
        }
        mPainter->restore();
    }

    void DrawText(const TextRun& run, const GraphicsState& state) override {
        Begin(state);
        QTransform toDevice = FromCG(state.ctm) * mFlip;
        mPainter->setTransform(toDevice);
        mPainter->translate(run.origin.x, run.origin.y);
        // Upright whichever way the user space points.
        if (toDevice.determinant() < 0) {
            // With an unflipped CTM the flip to the page makes the determinant negative and
            // letters would stand on their heads. The scale comes after the translation, so the
            // text turns about its own origin and stays in place.
            mPainter->scale(1, -1);
        }
        mPainter->setFont(Carbon::Qt::MakeFont(run.family, run.pixelSize, run.bold, run.italic));
        mPainter->setPen(ToQt(run.color, state.alpha));
        Carbon::Qt::CountUnitsLaidOut(static_cast<qsizetype>(run.text.size()));
        mPainter->drawText(
            QPointF(0, 0),
            QString::fromUtf16(run.text.data(), static_cast<qsizetype>(run.text.size())));
        mPainter->restore();
    }

private:
    // Saves the painter's state and applies the clips, in device space.
    void Begin(const GraphicsState& state) {
        // Each primitive starts from a fresh save, and its caller must end with restore, which
        // also drops the clips set here.
        mPainter->save();
        mPainter->setRenderHint(QPainter::Antialiasing);
        // The clip paths are mapped by the flip alone, so no other transform may be in force while
        // they are set. Callers set their own transform afterwards.
        mPainter->resetTransform();
        for (const Carbon::ClipPath& clip : state.clips) {
            QPainterPath path = ToQt(clip.path, mFlip);
            path.setFillRule(clip.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
            // The first clip has nothing to intersect with and replaces; the following ones narrow
            // it.
            mPainter->setClipPath(path,
                                  mPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }

    QPainter* mPainter;
    QTransform mFlip;
    // The page in the painter's coordinates.
    QRectF mPage;
};

// Gathers one document in memory: a single buffer, PDF writer and painter serve all its pages.
// BeginPage and EndPage may alternate any number of times, then Finish closes the document and
// writes the file. Without a successful Finish no file is written.
class PdfDocumentWriter : public Carbon::PrintDocumentWriter {
public:
    explicit PdfDocumentWriter(const std::string& title)
        : mTitle(QString::fromStdString(title)) {}

    ~PdfDocumentWriter() override {
        // The page's context draws through mPainter, so it is released before the painter ends.
        EndPage();
        if (mPainter.isActive()) {
            mPainter.end();
        }
    }

    CGContextRef BeginPage(double width, double height) override {
        EndPage();
        QPageLayout layout(
            QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // Puts the painter's origin at the corner of the paper, where the flip expects it.
        layout.setMode(QPageLayout::FullPageMode);
        // The first page is opened by the painter's begin, later ones by newPage. Either way the
        // layout is set beforehand, since it shapes the page about to open, and pages may thus
        // differ in size.
        if (!mWriter) {
            mBuffer.setBuffer(&mBytes);
            if (!mBuffer.open(QIODevice::WriteOnly)) {
                return nullptr;
            }
            mWriter = std::make_unique<QPdfWriter>(&mBuffer);
            // At 72 dots per inch a painter unit is a point, the unit of the page's width and
            // height.
            mWriter->setResolution(72);
            mWriter->setTitle(mTitle);
            mWriter->setCreator(QStringLiteral("Merrow"));
            if (!mWriter->setPageLayout(layout) || !mPainter.begin(mWriter.get())) {
                return nullptr;
            }
        } else if (!mWriter->setPageLayout(layout) || !mWriter->newPage()) {
            return nullptr;
        }
        mContext = Carbon::CreateContext(new PdfBackEnd(&mPainter, width, height), width, height);
        return mContext;
    }

    // Safe to repeat: the pointer is cleared on release, so BeginPage, Finish and the destructor
    // can call it whether or not a page is open.
    void EndPage() override {
        if (mContext) {
            CGContextRelease(mContext);
            mContext = nullptr;
        }
    }

    bool Finish(const std::string& path) override {
        EndPage();
        // The painter is inactive when no page was begun or the document was already finished, and
        // both give false. Ending it completes the PDF in mBytes, so this has to come before the
        // write.
        if (!mPainter.isActive() || !mPainter.end()) {
            return false;
        }
        mBuffer.close();
        QSaveFile file(QString::fromStdString(path));
        // On a short write the commit is skipped, and QSaveFile leaves an existing target as it
        // was.
        return file.open(QIODevice::WriteOnly) && file.write(mBytes) == mBytes.size() &&
               file.commit();
    }

private:
    QString mTitle;
    QByteArray mBytes;
    QBuffer mBuffer;
    // Members are destroyed in reverse order: the painter goes before the writer it paints on, and
    // the writer before its buffer and bytes.
    std::unique_ptr<QPdfWriter> mWriter;
    QPainter mPainter;
    CGContextRef mContext = nullptr;
};

std::unique_ptr<Carbon::PrintDocumentWriter> MakePdfWriter(const std::string& title) {
    return std::make_unique<PdfDocumentWriter>(title);
}

void OpenWithDesktopViewer(const std::string& path) {
    // fromLocalFile keeps characters such as # or ? as part of the path instead of reading them as
    // URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace

void Carbon::InstallQtPrinting() {
    // Once: a test's own opener, set later, stays.
    static const bool installed = [] {
        SetPrintDocumentWriterMaker(MakePdfWriter);
        SetPrintedFileOpener(OpenWithDesktopViewer);
        return true;
    }();
    (void)installed;
}
