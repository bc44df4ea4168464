// Theme text over QTextLayout: the same layout measures and draws, so a
// measured box holds exactly what is drawn into it.
#include "LineFitting.h"
#include "RasterBackEnd.h"

#include <Carbon/HITheme.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGContextBackEnd.h>
#include <MacErrors.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One laid-out line. start counts UTF-16 units in the converted text, while top is measured from
// the top of the text block, so drawing adds the box's position itself.
struct Line {
    QString text;
    qsizetype start;
    qreal top;
    qreal ascent;
    qreal height;
    qreal width;
};

struct Laid {
    std::vector<Line> lines;
    qreal width = 0;
    qreal height = 0;
    bool truncated = false;
};

// Works on UTF-16 units throughout. Collapsing a CR-LF pair shortens the text, so offsets taken
// later belong to the returned string and not to the CFString.
QString ToQString(CFTypeRef string) {
    auto s = static_cast<CFStringRef>(string);
    CFIndex length = CFStringGetLength(s);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(s, CFRangeMake(0, length), units.data());
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()), length);
    // Line ends break lines; QTextLayout breaks at line separators.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    // Pairs have already become one separator by now. Replacing lone returns first would turn
    // "a\r\nb" into two breaks with an empty line between them.
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Leaves font untouched and returns false when the theme has no font for the id.
bool FontOf(ThemeFontID id, QFont& font) {
    Str255 name;
    SInt16 size = 0;
    Style style = 0;
    if (GetThemeFont(id, 0, name, &size, &style) != noErr) {
        return false;
    }
    // name is a Pascal string: name[0] holds the length and the characters start at name + 1, with
    // no terminating zero to rely on. Style bit 1 is bold and bit 2 italic, the same reading
    // HIThemeDrawTextBox makes.
    font = Carbon::Qt::MakeFont(std::string(reinterpret_cast<const char*>(name + 1), name[0]), size,
                                style & 1, style & 2);
    return true;
}

// Breaks the text into lines no wider than width (0: only at line ends);
// words longer than a line break inside. With truncation, the last line
// allowed takes the rest of the text, elided. Lines are laid out one at a
// time from as much of the text as each needs, and none that would start
// at or below height: nothing of them could show.
Laid Lay(const QString& text, const QFont& font, qreal width, const HIThemeTextInfo& info,
         qreal height) {
    Laid laid;
    const UInt32 maxLines = info.truncationMaxLines;
    // Eliding needs a width to elide to and a line to put the result on, so a width of 0 or a
    // maximum of 0 lines switches truncation off and leaves the line count unlimited.
    const bool truncating =
        info.truncationPosition != kHIThemeTextTruncationNone && width > 0 && maxLines > 0;
    // Points into text's own buffer, so text must stay unchanged until the loop is done.
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype length = text.size();
    // FitLine calls back with offsets into the whole text; only that slice is copied into the
    // layout, which keeps long texts cheap.
    const Carbon::Qt::PieceSetUp setUp = [&](qsizetype start, qsizetype end, QTextLayout& piece) {
        piece.setText(text.mid(start, end - start));
        piece.setFont(font);
    };
    qreal y = 0;
    qsizetype at = 0;
    bool more = true;
    // The first line is laid out whatever the height, so even an empty text or a box of height 0
    // yields one line with usable metrics.
    while (more && !(truncating && laid.lines.size() == maxLines) &&
           (laid.lines.empty() || y < height)) {
        Carbon::Qt::FittedLine line =
            Carbon::Qt::FitLine(units, at, length, width, font.pixelSize(), setUp, true);
        QString piece = text.mid(at, line.length);
        // Trailing white space is dropped from the drawn text only. line.length still counts it,
        // so the next line starts after it.
        while (!piece.isEmpty() && piece.back().isSpace()) {
            piece.chop(1);
        }
        laid.lines.push_back({piece, at, y, line.ascent, line.height, line.width});
        y += line.height;
        const qsizetype lineEnd = at + line.length;
        if (line.cut) {
            // Nothing past the largest extent shows: on to the next line.
            qsizetype hard = lineEnd;
            while (hard < length && !Carbon::Qt::IsHardLineEnd(units[hard])) {
                ++hard;
            }
            // Steps over the line end itself. If the text stops before another one is found, the
            // loop ends.
            more = hard < length;
            at = hard + 1;
        } else if (line.endsParagraph) {
            // With a separator at offset 2 of 3 units, lineEnd is 2, so more stays true and at
            // becomes 3: a trailing line end gets one further, empty line.
            more = lineEnd < length;
            at = lineEnd + 1;
        } else {
            // A soft break continues right where the line stopped. Moving on by at least one unit
            // keeps a zero-length fit from looping forever.
            at = std::max(lineEnd, at + 1);
        }
    }

    // more tells whether text is left over, so a text that exactly fills the allowed lines is not
    // elided.
    if (truncating && more && laid.lines.size() == maxLines) {
        // The last allowed line takes the rest of the text, elided.
        Line& last = laid.lines[maxLines - 1];
        QString remaining = info.truncationPosition == kHIThemeTextTruncationMiddle
                                ? Carbon::Qt::ElisionWindow(text, last.start, length, font, width) +
                                      Carbon::Qt::TailWindow(text, last.start, length, font, width)
                                : Carbon::Qt::ElisionWindow(text, last.start, length, font, width);
        // The head and tail pieces are taken separately and could overlap in a short text. With
        // 100 units left and two pieces of 60, joining them would repeat some of the text, so the
        // real remainder is used instead.
        if (info.truncationPosition == kHIThemeTextTruncationMiddle &&
            remaining.size() >= length - last.start) {
            remaining = text.mid(last.start);
        }
        // The elided line must stay a single line, so the breaks it swallowed become spaces.
        remaining.replace(QChar::LineSeparator, QLatin1Char(' '));
        QFontMetricsF metrics(font);
        last.text = metrics.elidedText(remaining,
                                       info.truncationPosition == kHIThemeTextTruncationMiddle
                                           ? ::Qt::ElideMiddle
                                           : ::Qt::ElideRight,
                                       width);
        // The fitted width belonged to the text before elision; centred and right-aligned drawing
        // needs the new one.
        last.width = metrics.horizontalAdvance(last.text);
        laid.truncated = true;
    }
    // The block is as wide as its widest line and ends at the bottom of its last one.
    for (const Line& line : laid.lines) {
        laid.width = std::max(laid.width, line.width);
        laid.height = line.top + line.height;
    }
    return laid;
}

} // namespace

OSStatus HIThemeGetTextDimensions(CFTypeRef string, CGFloat width, HIThemeTextInfo* info,
                                  CGFloat* outWidth, CGFloat* outHeight, CGFloat* outBaseline) {
    QFont font;
    // Qt's fonts need a running QGuiApplication, so without one the call fails before any font is
    // made. On failure neither info nor the outputs are written.
    if (!string || !info || !QGuiApplication::instance() || !FontOf(info->fontID, font)) {
        return paramErr;
    }
    // Measuring has no box to stop at, so the largest extent stands in for the height.
    Laid laid = Lay(ToQString(string), font, width, *info, Carbon::Qt::kLargestExtent);
    qreal ascent = laid.lines.empty() ? QFontMetricsF(font).ascent() : laid.lines.front().ascent;
    qreal height = laid.lines.empty() ? QFontMetricsF(font).height() : laid.height;
    if (outWidth) {
        *outWidth = laid.width;
    }
    if (outHeight) {
        *outHeight = height;
    }
    if (outBaseline) {
        *outBaseline = ascent - height;
    }
    info->truncationHappened = laid.truncated;
    return noErr;
}

// ioBounds->h is read as the wrapping width when wrapToWidth is set, then overwritten with the
// measured width. ioBounds->v is output only.
OSStatus GetThemeTextDimensions(CFTypeRef string, ThemeFontID fontID, ThemeDrawState state,
                                Boolean wrapToWidth, Point* ioBounds, SInt16* outBaseline) {
    if (!ioBounds) {
        return paramErr;
    }
    HIThemeTextInfo info{0, state, fontID, 0, 0, 0, kHIThemeTextTruncationNone, 0, false};
    CGFloat width = 0, height = 0, baseline = 0;
    OSStatus status = HIThemeGetTextDimensions(string, wrapToWidth ? ioBounds->h : 0, &info, &width,
                                               &height, &baseline);
    if (status != noErr) {
        return status;
    }
    // Rounding up keeps the integer box large enough: a width of 40.2 becomes 41. The baseline is
    // negative, as ascent minus height, and rounds down, so -3.5 becomes -4.
    ioBounds->h = static_cast<short>(std::ceil(width));
    ioBounds->v = static_cast<short>(std::ceil(height));
    if (outBaseline) {
        *outBaseline = static_cast<SInt16>(std::floor(baseline));
    }
    return noErr;
}

OSStatus HIThemeDrawTextBox(CFTypeRef string, const CGRect* bounds, HIThemeTextInfo* info,
                            CGContextRef context, HIThemeOrientation) {
    QFont font;
    if (!string || !bounds || !info || !context || !QGuiApplication::instance() ||
        !FontOf(info->fontID, font)) {
        return paramErr;
    }
    // A box given with a negative width or height is turned into the same area with positive
    // sizes, which the wrapping and alignment below depend on.
    CGRect box = CGRectStandardize(*bounds);
    Laid laid = Lay(ToQString(string), font, box.size.width, *info, box.size.height);
    info->truncationHappened = laid.truncated;
    qreal top = box.origin.y;
    if (info->verticalFlushness == kHIThemeTextVerticalFlushCenter) {
        // A block 16 high in a box of 40 moves down by 12. A block taller than the box gives a
        // negative offset and sticks out at both ends.
        top += (box.size.height - laid.height) / 2;
    } else if (info->verticalFlushness == kHIThemeTextVerticalFlushBottom) {
        top += box.size.height - laid.height;
    }
    // The text run carries the family name and style flags rather than a QFont, so the theme font
    // is asked for again. FontOf has already succeeded for this id.
    Str255 name;
    SInt16 size = 0;
    Style style = 0;
    GetThemeFont(info->fontID, 0, name, &size, &style);
    const Carbon::GraphicsState& state = Carbon::GetGraphicsState(context);
    for (const Line& line : laid.lines) {
        // Alignment is worked out per line from its own width, so a short last line is centred by
        // itself.
        qreal x = box.origin.x;
        if (info->horizontalFlushness == kHIThemeTextHorizontalFlushCenter) {
            x += (box.size.width - line.width) / 2;
        } else if (info->horizontalFlushness == kHIThemeTextHorizontalFlushRight) {
            x += box.size.width - line.width;
        }
        Carbon::TextRun run;
        run.text = line.text.toStdU16String();
        run.family.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        run.pixelSize = size;
        run.bold = style & 1;
        run.italic = style & 2;
        // The origin lies on the baseline, with y growing downwards: a block top of 10, a line top
        // of 16 and an ascent of 12 give 38.
        run.origin = CGPointMake(x, top + line.top + line.ascent);
        // Text takes the context's current fill colour.
        run.color = state.fill;
        Carbon::DrawTextRun(context, run);
    }
    return noErr;
}
