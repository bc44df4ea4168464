// The web view's page engine: Qt's text document reading its HTML subset,
// drawn run by run through the CGContext back end. Resources (images, style
// sheets) load only from regular files inside the page's folder, up to a
// size; every other address, the network's included, gives nothing.
#include <Carbon/GuiApplication.h>
#include <Carbon/HTMLPage.h>

#include <CoreGraphics/CGContextBackEnd.h>
#include <CoreGraphics/CGImage.h>

#include "QuartzImage.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace {

// Lets QTextDocument parse and lay out a page, then draws the finished layout through Core
// Graphics. InstallQtHTMLPages registers the factory that makes a QtPage. SetHTML gives
// PageDocument its folder before the markup, because Qt fetches images and style sheets through
// loadResource, which checks them against that folder. Draw goes through blocks, lines and
// fragments in page coordinates and adds the caller's origin only when something is placed.
constexpr qint64 kMaximumResourceSize = 4 * 1024 * 1024;

// An empty mFolder means that no resource loads at all.
class PageDocument final : public QTextDocument {
public:
    void SetFolder(const QString& folder) {
        // The canonical path is empty for a folder that does not exist, which turns loading off.
        mFolder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (mFolder.isEmpty() || (!name.scheme().isEmpty() && name.scheme() != "file")) {
            return {};
        }
        const QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
        // A relative name is taken from the page's folder: img/a.png in /home/a/page becomes
        // /home/a/page/img/a.png.
        const QFileInfo info(QFileInfo(path).isAbsolute() ? path : mFolder + "/" + path);
        const QString canonical = info.canonicalFilePath();
        // Compared after links and ".." are resolved, so the test sees where the file really is.
        // The added slash keeps /home/a/page2 from passing as part of /home/a/page. A missing file
        // has an empty canonical path.
        if (canonical.isEmpty() || !canonical.startsWith(mFolder + "/") || !info.isFile() ||
            info.size() > kMaximumResourceSize) {
            return {};
        }
        QFile file(canonical);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // The read is bounded too, so the limit holds even if the file has grown since its size
        // was checked.
        const QByteArray bytes = file.read(kMaximumResourceSize);
        if (type == QTextDocument::ImageResource) {
            QImage image;
            image.loadFromData(bytes);
            return image.isNull() ? QVariant() : QVariant(image);
        }
        if (type == QTextDocument::StyleSheetResource) {
            return QString::fromUtf8(bytes);
        }
        return {};
    }

private:
    QString mFolder;
};

Carbon::RGBA Ink(const QTextCharFormat& format) {
    // Text without a foreground of its own is black. Any transparency in the colour is dropped, as
    // the alpha is always 1.
    const QColor color = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black)
                                                                    : format.foreground().color();
    return Carbon::RGBA{color.redF(), color.greenF(), color.blueF(), 1};
}

class QtPage final : public Carbon::HTMLPage {
public:
    QtPage() {
        QFont font("DejaVu Sans");
        font.setPixelSize(13);
        mDocument.setDefaultFont(font);
        mDocument.setDocumentMargin(8);
    }

    void SetHTML(std::string_view html, const std::string& folder) override {
        // The folder must come first: setHtml can ask for style sheets while it parses.
        mDocument.SetFolder(QString::fromStdString(folder));
        mDocument.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    }
    void SetPlainText(std::string_view text) override {
        // Clears the folder that an earlier SetHTML may have left.
        mDocument.SetFolder({});
        mDocument.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Qt takes a negative text width to mean no set width, so zero and less are raised to 1.
    void SetWidth(CGFloat width) override { mDocument.setTextWidth(std::max<CGFloat>(width, 1)); }
    CGSize GetSize() override {
        const QSizeF size = mDocument.size();
        return CGSizeMake(size.width(), size.height());
    }
    std::string GetLinkAt(CGPoint point) override {
        return mDocument.documentLayout()->anchorAt(QPointF(point.x, point.y)).toStdString();
    }

    // The clip is in page coordinates, without the origin, like the rectangles that the layout
    // returns.
    void Draw(CGContextRef context, CGPoint origin, CGRect clip) override {
        const QRectF visible(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
        QAbstractTextDocumentLayout* layout = mDocument.documentLayout();
        for (QTextBlock block = mDocument.begin(); block.isValid(); block = block.next()) {
            const QRectF blockRect = layout->blockBoundingRect(block);
            if (blockRect.bottom() < visible.top()) {
                continue;
            }
            // Ends the walk at the first block below the clip, relying on blocks following one
            // another down the page.
            if (blockRect.top() > visible.bottom()) {
                break;
            }
            DrawBlock(context, origin, block, visible);
        }
    }

private:
    void DrawBlock(CGContextRef context, CGPoint origin, const QTextBlock& block,
                   const QRectF& visible) {
        QTextLayout* layout = block.layout();
        // Line rectangles are relative to their block's layout; this position moves them into page
        // coordinates.
        const QPointF at = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.rect().translated(at);
            if (!lineRect.intersects(visible)) {
                continue;
            }
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Cuts the fragment down to the part on this line, counted from the block's start.
                // A fragment over 10 to 30 on a line over 20 to 45 gives 20 to 30; without an
                // overlap start reaches end and it is skipped.
                const int start = std::max(fragment.position() - block.position(), lineStart);
                const int end =
                    std::min(fragment.position() - block.position() + fragment.length(), lineEnd);
                if (!fragment.isValid() || start >= end) {
                    continue;
                }
                const QTextCharFormat format = fragment.charFormat();
                const qreal x = origin.x + at.x() + line.cursorToX(start);
                // An image stands in the text as a placeholder character, so it must be caught
                // before the piece is drawn as text.
                if (format.isImageFormat()) {
                    DrawImage(context, format.toImageFormat(), x,
                              origin.y + lineRect.top() + line.ascent());
                    continue;
                }
                const QString piece = block.text().mid(start, end - start);
                const QFont font = format.font();
                Carbon::TextRun run;
                run.text.assign(reinterpret_cast<const char16_t*>(piece.utf16()),
                                static_cast<std::size_t>(piece.size()));
                run.family = font.family().toStdString();
                // A font sized in points has a pixel size of -1; its point size is then used as
                // the number of pixels.
                run.pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
                run.bold = font.bold();
                run.italic = font.italic();
                run.origin = CGPointMake(x, origin.y + lineRect.top() + line.ascent());
                run.color = Ink(format);
                Carbon::DrawTextRun(context, run);
                // Links are underlined even when their format does not ask for it. The line is one
                // unit thick and starts two below the baseline, as y grows downwards here.
                if (format.fontUnderline() || format.isAnchor()) {
                    const qreal width = line.cursorToX(end) - line.cursorToX(start);
                    CGContextSetRGBFillColor(context, run.color.r, run.color.g, run.color.b, 1);
                    CGContextFillRect(context, CGRectMake(x, run.origin.y + 2, width, 1));
                }
            }
        }
    }

    void DrawImage(CGContextRef context, const QTextImageFormat& format, qreal x, qreal baseline) {
        // Qt returns a cached image or calls loadResource, so a refused file ends up as a null
        // image and draws nothing.
        const QVariant resource =
            mDocument.resource(QTextDocument::ImageResource, QUrl(format.name()));
        const QImage image = resource.value<QImage>();
        if (image.isNull()) {
            return;
        }
        // Each side falls back by itself: a 200 by 100 image with only a width of 50 set is drawn
        // 50 by 100.
        const qreal width = format.width() > 0 ? format.width() : image.width();
        const qreal height = format.height() > 0 ? format.height() : image.height();
        CGImageRef picture = Carbon::Internal::NewQuartzImage(image);
        if (!picture) {
            return;
        }
        // Quartz draws an image's first row at the rectangle's maximum y:
        // flip about the picture's box so that it shows upright.
        CGContextSaveGState(context);
        // The picture stands on the baseline: with the baseline at 120 and a height of 40 it
        // covers 80 to 120. The saved state keeps the flip from reaching later text.
        CGContextTranslateCTM(context, x, baseline);
        CGContextScaleCTM(context, 1, -1);
        CGContextDrawImage(context, CGRectMake(0, 0, width, height), picture);
        CGContextRestoreGState(context);
        // Balances the reference that NewQuartzImage handed over.
        CGImageRelease(picture);
    }

    PageDocument mDocument;
};

std::unique_ptr<Carbon::HTMLPage> NewQtPage() {
    return std::make_unique<QtPage>();
}

} // namespace

void Carbon::InstallQtHTMLPages() {
    SetHTMLPageFactory(NewQtPage);
}
