// Editable text over QTextDocument and QTextCursor, and the clipboard's text
// over QClipboard. Each line end of the text is a paragraph of the document
// and reads back as a carriage return; the document lays the text out
// lazily, one paragraph at a time, so an edit re-lays only its paragraph.
#include "RasterBackEnd.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/QuickDraw.h>
#include <Carbon/TextEditing.h>
#include <CoreGraphics/CGContextBackEnd.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A word this long (units without a space) is wider than any line: Qt's
// word wrap would lay the rest of it out again for every line it fills, so
// a text holding one wraps anywhere instead. That word breaks where it
// would have; the words around it may break inside too, which only such a
// text shows.
constexpr qsizetype kLongWord = 4096;
// A line longer than this draws only the part of it the clip shows, with
// this many units more on each side for the shapes at its edges.
constexpr int kLongLine = 2048;
constexpr int kEdgeUnits = 16;

// Counts units since the last space and stops at the 4096th in a row, so a text with a long word
// early on is not read to its end. A paragraph separator counts as a space for QChar, so the
// result of Paragraphs can be passed whole: no run carries over from one paragraph to the next.
bool HasLongWord(const QString& text) {
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run >= kLongWord) {
            return true;
        }
    }
    return false;
}

bool HasLongWord(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block's length counts its paragraph end, so 4096 units of text give 4097 and pass the
        // test. Shorter blocks cannot hold a long word and are spared the copy that text() makes.
        if (block.length() > kLongWord && HasLongWord(block.text())) {
            return true;
        }
    }
    return false;
}

// The size is passed along because a view need not end in a zero.
QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Every line end (CR, LF, CR LF, paragraph separator) as a paragraph break.
QString Paragraphs(std::u16string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == 0x2029) {
            // A CR LF pair must give one break, or a pasted text would gain an empty paragraph at
            // each line end: "a", CR, LF, "b" becomes three units, not four.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            result += QChar::ParagraphSeparator;
        } else {
            result += QChar(c);
        }
    }
    return result;
}

// The cursor holds the only caret and selection. Offsets are UTF-16 units with one unit for each
// paragraph end, so an offset in GetText's result is also a position in the document and needs no
// conversion. Rectangles and points are in the document's coordinates; only Draw adds an origin.
class DocumentText final : public Carbon::EditableText {
public:
    DocumentText()
        : mCursor(&mDocument) {
        mDocument.setUndoRedoEnabled(false);
        // Qt's default margin would shift all the text away from (0, 0), and with it the boxes and
        // the caret.
        mDocument.setDocumentMargin(0);
        QTextOption option = mDocument.defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        mDocument.setDefaultTextOption(option);
        SetFont(Carbon::EditableTextFont{});
    }

    std::u16string GetText() const override {
        std::u16string text;
        text.reserve(static_cast<std::size_t>(mDocument.characterCount()));
        for (QTextBlock block = mDocument.begin(); block.isValid(); block = block.next()) {
            // The return goes before every paragraph but the first, so two paragraphs give one
            // return and an empty document, which still has one block, gives an empty text.
            if (block != mDocument.begin()) {
                text += u'\r';
            }
            QString piece = block.text();
            text.append(reinterpret_cast<const char16_t*>(piece.utf16()),
                        static_cast<std::size_t>(piece.size()));
        }
        return text;
    }
    UInt32 GetLength() const override {
        // The document counts a last paragraph end that the text lacks.
        return static_cast<UInt32>(std::max(0, mDocument.characterCount() - 1));
    }
    // The start is the smaller offset whichever end is active, so the direction of a selection
    // cannot be read back from here.
    void GetSelection(UInt32& start, UInt32& end) const override {
        start = static_cast<UInt32>(mCursor.selectionStart());
        end = static_cast<UInt32>(mCursor.selectionEnd());
    }
    void SetSelection(UInt32 anchor, UInt32 active) override {
        UInt32 length = GetLength();
        // The first call moves both ends to the anchor and the second moves only the active one.
        // With anchor 7 and active 3 the selection is 3 to 7, and an extending MoveCaret goes on
        // from 3. Offsets past the end are cut to the length.
        mCursor.setPosition(static_cast<int>(std::min(anchor, length)));
        mCursor.setPosition(static_cast<int>(std::min(active, length)), QTextCursor::KeepAnchor);
    }
    void ReplaceSelection(std::u16string_view text) override {
        // The document lays the text out as it goes in: a long word in it
        // has the document wrap anywhere first.
        const QString inserted = Paragraphs(text);
        // The flag is only raised here, not lowered: the text already in the document may hold a
        // long word although the inserted one does not.
        if (!mLongWord && HasLongWord(inserted)) {
            mLongWord = true;
            ApplyWrapMode();
        }
        mCursor.insertText(inserted);
        // The whole document is searched again, since the edit may have removed the last long
        // word, or joined two shorter pieces into one: 3000 units put right after 2000 others make
        // a word of 5000.
        const bool longWord = HasLongWord(mDocument);
        if (longWord != mLongWord) {
            mLongWord = longWord;
            ApplyWrapMode();
        }
    }
    void MoveCaret(Move move, bool extend) override {
        QTextCursor::MoveMode mode = extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        // With 3 to 7 selected, backward gives 3 and forward gives 7, with no further step. The
        // other moves have no such case and start from the active end.
        if (!extend && mCursor.hasSelection() &&
            (move == Move::kBackward || move == Move::kForward)) {
            // An arrow collapses a selection to its side.
            int at = move == Move::kBackward ? mCursor.selectionStart() : mCursor.selectionEnd();
            mCursor.setPosition(at);
            return;
        }
        switch (move) {
        case Move::kBackward:
            mCursor.movePosition(QTextCursor::PreviousCharacter, mode);
            break;
        case Move::kForward:
            mCursor.movePosition(QTextCursor::NextCharacter, mode);
            break;
        // Up, down, line start and line end go by laid-out lines, so in a wrapped paragraph they
        // depend on the wrap width and the font.
        case Move::kUp:
            mCursor.movePosition(QTextCursor::Up, mode);
            break;
        case Move::kDown:
            mCursor.movePosition(QTextCursor::Down, mode);
            break;
        case Move::kLineStart:
            mCursor.movePosition(QTextCursor::StartOfLine, mode);
            break;
        case Move::kLineEnd:
            mCursor.movePosition(QTextCursor::EndOfLine, mode);
            break;
        case Move::kTextStart:
            mCursor.movePosition(QTextCursor::Start, mode);
            break;
        case Move::kTextEnd:
            mCursor.movePosition(QTextCursor::End, mode);
            break;
        }
    }

    void SetFont(const Carbon::EditableTextFont& font) override {
        // Kept beside the document's own font because Draw describes its runs from mFont while the
        // document measures with its default font. The two must stay the same, or the glyphs would
        // part from the caret and the selection.
        mFont = font;
        mDocument.setDefaultFont(
            Carbon::Qt::MakeFont(font.family, font.pixelSize, font.bold, font.italic));
    }
    void SetWrapWidth(CGFloat width) override {
        mWrapWidth = width;
        ApplyWrapMode();
        // A text width of -1 tells Qt that no width is set. It must change together with the wrap
        // mode, which takes the same zero or negative width as no wrapping.
        mDocument.setTextWidth(width > 0 ? width : -1);
    }
    CGSize GetTextSize() override {
        QSizeF size = mDocument.documentLayout()->documentSize();
        // At least one line high, whatever the document reports.
        return CGSizeMake(size.width(), std::max(size.height(), GetLineHeight()));
    }
    CGFloat GetLineHeight() override { return QFontMetricsF(mDocument.defaultFont()).height(); }
    CGRect GetCaretRect() override {
        QTextBlock block = mCursor.block();
        QTextLayout* layout = LaidOut(block);
        // Qt's line functions count from the start of the paragraph, not of the document: position
        // 12 in a paragraph that begins at 10 is 2 here.
        int relative = mCursor.position() - block.position();
        QPointF at = layout->position();
        QTextLine line = layout->lineForTextPosition(relative);
        if (!line.isValid()) {
            return CGRectMake(at.x(), at.y(), 1, GetLineHeight());
        }
        return CGRectMake(at.x() + line.cursorToX(relative), at.y() + line.y(), 1, line.height());
    }
    UInt32 GetOffsetAt(CGPoint point) override {
        // A fuzzy hit takes the nearest position for a point beside the text. The clamp keeps a
        // negative answer from becoming a huge unsigned offset, and keeps the result within what
        // SetSelection accepts.
        int at = mDocument.documentLayout()->hitTest(QPointF(point.x, point.y), ::Qt::FuzzyHit);
        return static_cast<UInt32>(std::clamp(at, 0, static_cast<int>(GetLength())));
    }

    std::vector<CGRect> GetRangeBoxes(UInt32 start, UInt32 end) override {
        std::vector<CGRect> boxes;
        const int from = static_cast<int>(std::min(start, GetLength()));
        const int to = static_cast<int>(std::min(end, GetLength()));
        // One box for each line touched. In "ab", return, "cd" the range 1 to 4 gives a box for 1
        // to 2 and another for 3 to 4; the paragraph end itself gets none. An empty or reversed
        // range yields no boxes.
        for (QTextBlock block = mDocument.findBlock(from);
             block.isValid() && block.position() <= to; block = block.next()) {
            QTextLayout* layout = LaidOut(block);
            const QPointF at = layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int lineStart = block.position() + line.textStart();
                const int lineEnd = lineStart + line.textLength();
                const int first = std::max(from, lineStart), last = std::min(to, lineEnd);
                if (first >= last) {
                    continue;
                }
                const qreal x0 = line.cursorToX(first - block.position());
                const qreal x1 = line.cursorToX(last - block.position());
                // In right-to-left text the later unit lies further left, so the two positions may
                // come in either order.
                boxes.push_back(CGRectMake(at.x() + std::min(x0, x1), at.y() + line.y(),
                                           std::abs(x1 - x0), line.height()));
            }
        }
        return boxes;
    }

    void Draw(CGContextRef context, CGPoint origin, CGRect clip, const RGBColor& color,
              bool showSelection, bool showCaret) override {
        int selectionStart = mCursor.selectionStart(), selectionEnd = mCursor.selectionEnd();
        // QuickDraw's colour components run from 0 to 65535, the context's from 0 to 1.
        Carbon::RGBA ink{color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0, 1};
        QRectF visible(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
        // Paragraphs above the clip are skipped without laying them out
        // again: the document keeps each one's place.
        QAbstractTextDocumentLayout* documentLayout = mDocument.documentLayout();
        for (QTextBlock block = mDocument.findBlock(0); block.isValid(); block = block.next()) {
            QRectF blockRect = documentLayout->blockBoundingRect(block);
            // The clip is compared before the origin is added, so callers give it in the text's
            // coordinates and not in the context's.
            if (blockRect.bottom() < visible.top()) {
                continue;
            }
            if (blockRect.top() > visible.bottom()) {
                break;
            }
            // blockBoundingRect above has already laid this paragraph out, so its lines are there
            // without LaidOut.
            QTextLayout* layout = block.layout();
            QPointF at = layout->position();
            QString text = block.text();
            for (int i = 0; i < layout->lineCount(); ++i) {
                QTextLine line = layout->lineAt(i);
                QRectF lineRect = line.rect().translated(at);
                // An empty rectangle intersects nothing, so an empty clip is left out of this
                // test.
                if (!lineRect.intersects(visible) && !visible.isEmpty()) {
                    continue;
                }
                int lineStart = block.position() + line.textStart();
                int lineEnd = lineStart + line.textLength();
                // A selection that begins at the line's end counts too, so that a selected
                // paragraph end shows. For a paragraph at 0 to 5 and the selection 5 to 6, from
                // and to are both 5 and the width is zero until the next step widens it.
                if (showSelection && selectionStart != selectionEnd && selectionStart <= lineEnd &&
                    selectionEnd > lineStart) {
                    int from = std::max(selectionStart, lineStart) - block.position();
                    int to = std::min(selectionEnd, lineEnd) - block.position();
                    qreal x0 = line.cursorToX(from), x1 = line.cursorToX(to);
                    // The selection goes on past this line: its mark reaches 4 beyond the text,
                    // which also makes it visible on an empty paragraph.
                    if (selectionEnd > lineEnd) {
                        x1 = std::max(x1, line.naturalTextWidth() + 4);
                    }
                    CGContextSetRGBFillColor(context, 0.7, 0.8, 1.0, 1);
                    CGContextFillRect(context,
                                      CGRectMake(origin.x + at.x() + x0, origin.y + lineRect.top(),
                                                 x1 - x0, lineRect.height()));
                }
                Carbon::TextRun run;
                int from = line.textStart(), to = line.textStart() + line.textLength();
                qreal left = line.x();
                if (to - from > kLongLine && !visible.isEmpty()) {
                    // The clip's edges are moved into the layout's coordinates. SightOf then
                    // narrows from and to, and sets left to where the shortened run starts.
                    SightOf(line, text, visible.left() - at.x(), visible.right() - at.x(), from, to,
                            left);
                }
                QString piece = text.mid(from, to - from);
                run.text.assign(reinterpret_cast<const char16_t*>(piece.utf16()),
                                static_cast<std::size_t>(piece.size()));
                run.family = mFont.family;
                run.pixelSize = mFont.pixelSize;
                run.bold = mFont.bold;
                run.italic = mFont.italic;
                // A run's origin is on the baseline: a line with its top at 20 and an ascent of 12
                // is drawn at 32.
                run.origin = CGPointMake(origin.x + at.x() + left,
                                         origin.y + lineRect.top() + line.ascent());
                run.color = ink;
                Carbon::DrawTextRun(context, run);
            }
        }
        // Drawn after the lines, so the caret lies over the text. A selection that is not empty
        // shows no caret.
        if (showCaret && selectionStart == selectionEnd) {
            CGRect caret = GetCaretRect();
            CGContextSetRGBFillColor(context, ink.r, ink.g, ink.b, 1);
            CGContextFillRect(context, CGRectOffset(caret, origin.x, origin.y));
        }
    }

private:
    void ApplyWrapMode() {
        QTextOption option = mDocument.defaultTextOption();
        // The width decides first, and the long word matters only when there is one. Call this
        // after a change to either field. Setting the option makes the document lay itself out
        // again, which is why ReplaceSelection calls it only when the flag changes.
        option.setWrapMode(mWrapWidth <= 0 ? QTextOption::NoWrap
                           : mLongWord     ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
        mDocument.setDefaultTextOption(option);
    }

    // The part of a long line between x positions left and right (the
    // layout's), and a few units more: the units from and to of the block's
    // text and the x its run starts at.
    static void SightOf(const QTextLine& line, const QString& text, qreal left, qreal right,
                        int& from, int& to, qreal& x) {
        const int start = line.textStart(), end = start + line.textLength();
        int a = line.xToCursor(left, QTextLine::CursorBetweenCharacters);
        int b = line.xToCursor(right, QTextLine::CursorBetweenCharacters);
        // In right-to-left text the clip's left edge falls on the later unit.
        if (a > b) {
            std::swap(a, b);
        }
        // Cursor positions 3000 and 3100 in a line of 10000 units become 2984 and 3116; near the
        // line's ends the extra units stop at its bounds.
        a = std::max(start, a - kEdgeUnits);
        b = std::min(end, b + kEdgeUnits);
        // A cut between the two halves of a surrogate pair would leave half a character at the
        // run's edge, so the start steps back and the end steps forward to take in the whole pair.
        if (a > start && text[a].isLowSurrogate()) {
            --a;
        }
        if (b < end && text[b].isLowSurrogate()) {
            ++b;
        }
        from = a;
        to = b;
        x = std::min(line.cursorToX(a), line.cursorToX(b));
    }

    QTextLayout* LaidOut(const QTextBlock& block) {
        // Asking for the paragraph's rectangle lays it out.
        mDocument.documentLayout()->blockBoundingRect(block);
        // The layout belongs to the document: use it at once and do not keep it across an edit.
        return block.layout();
    }

    // Declared before mCursor, which is built on it and is destroyed first.
    QTextDocument mDocument;
    QTextCursor mCursor;
    Carbon::EditableTextFont mFont;
    CGFloat mWrapWidth = 0;
    // Whether the document holds a word of kLongWord units or more, as ReplaceSelection last
    // found.
    bool mLongWord = false;
};

std::unique_ptr<Carbon::EditableText> NewDocumentText() {
    return std::make_unique<DocumentText>();
}

bool GetText(std::u16string& text) {
    QString string = QGuiApplication::clipboard()->text();
    text.assign(reinterpret_cast<const char16_t*>(string.utf16()),
                static_cast<std::size_t>(string.size()));
    // An empty clipboard and one without text both give false, with the caller's string emptied.
    return !string.isEmpty();
}

void SetText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(ToQString(text));
}

void Clear() {
    QGuiApplication::clipboard()->clear();
}

} // namespace

void Carbon::InstallQtTextEditing() {
    SetEditableTextFactory(NewDocumentText);
    // The clipboard functions reach QGuiApplication's clipboard when called, so the application
    // object must exist by then.
    SetClipboardBackEnd(ClipboardBackEnd{GetText, SetText, Clear});
}
