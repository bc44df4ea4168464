#include "LineFitting.h"

#include <Carbon/TextWork.h>

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<std::uint64_t> gUnitsLaidOut{0};
std::atomic<std::uint64_t> gLongestPiece{0};

// How far before a window's end a line must break for the break to be the
// one the whole paragraph gives: what decides a break (the characters after
// it, a mark that clings to a letter) lies within a few units of it.
constexpr qsizetype kMargin = 32;
// The narrowest a character that shows is taken to be, in ems, for the
// first guess of a line's length; a longer line takes a larger window.
constexpr qreal kNarrowEms = 0.25;
// A measurement without a width limit shapes at most this many units of a
// line: past the largest extent nothing shows, and only characters without
// width (marks, joiners) could keep a line that long narrower.
constexpr qsizetype kLongestMeasured = 65536;

struct Laid {
    qsizetype length = 0;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal height = 0;
};

Laid LayPiece(const Carbon::Qt::PieceSetUp& setUp, qsizetype start, qsizetype end, qreal width,
              QTextOption::WrapMode mode) {
    QTextLayout layout;
    setUp(start, end, layout);
    Carbon::Qt::CountUnitsLaidOut(end - start);
    QTextOption option;
    option.setWrapMode(width > 0 ? mode : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Laid laid;
    if (line.isValid()) {
        line.setLineWidth(width > 0 ? width : 1e9);
        laid = {line.textLength(), line.naturalTextWidth(), line.ascent(), line.descent(),
                line.height()};
    } else {
        QFontMetricsF font(layout.font());
        laid = {0, 0, font.ascent(), font.descent(), font.height()};
    }
    layout.endLayout();
    return laid;
}

// The end of a window of at most the given size from start: at the first
// hard line end, else kept off the middle of a surrogate pair. Scans from
// scanned on (what an earlier, smaller window already saw).
qsizetype WindowEnd(const char16_t* units, qsizetype start, qsizetype end, qsizetype size,
                    qsizetype& scanned, bool& hard) {
    const qsizetype limit = std::min(end, start + size);
    for (; scanned < limit; ++scanned) {
        if (Carbon::Qt::IsHardLineEnd(units[scanned])) {
            hard = true;
            return scanned;
        }
    }
    qsizetype at = limit;
    if (at < end && at > start + 1 && QChar::isHighSurrogate(units[at - 1]) &&
        QChar::isLowSurrogate(units[at])) {
        --at;
    }
    return at;
}

Carbon::Qt::FittedLine Fitted(const Laid& laid, bool brokeInWord, bool cut, bool endsParagraph) {
    return {laid.length, laid.width,  laid.ascent, laid.descent,
            laid.height, brokeInWord, cut,         endsParagraph};
}

} // namespace

Carbon::TextWork Carbon::GetTextWork() {
    return {gUnitsLaidOut.load(std::memory_order_relaxed),
            gLongestPiece.load(std::memory_order_relaxed)};
}

void Carbon::ResetTextWork() {
    gUnitsLaidOut.store(0, std::memory_order_relaxed);
    gLongestPiece.store(0, std::memory_order_relaxed);
}

void Carbon::Qt::CountUnitsLaidOut(qsizetype units) {
    const auto count = static_cast<std::uint64_t>(std::max<qsizetype>(units, 0));
    gUnitsLaidOut.fetch_add(count, std::memory_order_relaxed);
    std::uint64_t longest = gLongestPiece.load(std::memory_order_relaxed);
    while (count > longest &&
           !gLongestPiece.compare_exchange_weak(longest, count, std::memory_order_relaxed)) {
    }
}

bool Carbon::Qt::IsHardLineEnd(char16_t unit) {
    return unit == u'\r' || unit == u'\n' || unit == 0x2028 || unit == 0x2029;
}

Carbon::Qt::FittedLine Carbon::Qt::FitLine(const char16_t* units, qsizetype start, qsizetype end,
                                           qreal width, qreal pixelSize, const PieceSetUp& setUp,
                                           bool withLineEnd) {
    qsizetype scanned = start;
    bool hard = false;
    // The piece laid out: the window, and the hard line end it stops at.
    auto lay = [&](qsizetype pieceEnd, qreal limit, QTextOption::WrapMode mode) {
        const qsizetype laidEnd = hard && withLineEnd ? pieceEnd + 1 : pieceEnd;
        Laid laid = LayPiece(setUp, start, laidEnd, limit, mode);
        laid.length = std::min(laid.length, pieceEnd - start);
        return laid;
    };
    if (width <= 0) {
        // One line: windows that double until the line is wider than any
        // coordinate, or ends.
        for (qsizetype size = 1024;; size *= 2) {
            const qsizetype pieceEnd = WindowEnd(units, start, end, size, scanned, hard);
            Laid laid = lay(pieceEnd, 0, QTextOption::NoWrap);
            const bool whole = hard || pieceEnd == end;
            if (whole || laid.width > kLargestExtent || size >= kLongestMeasured) {
                laid.length = pieceEnd - start;
                laid.width = std::min(laid.width, kLargestExtent);
                return Fitted(laid, false, !whole, whole);
            }
        }
    }
    // A line of characters that show holds fewer units than the first
    // window; only characters narrower than a sixteenth of an em (marks,
    // joiners) fill four times as many, where such a line ends.
    const qsizetype first = std::max<qsizetype>(
        64,
        static_cast<qsizetype>(std::ceil(width / (kNarrowEms * std::max<qreal>(pixelSize, 1)))) +
            kMargin);
    const qsizetype longest = 4 * first;
    qsizetype size = first;
    for (;; size = std::min(2 * size, longest)) {
        const qsizetype pieceEnd = WindowEnd(units, start, end, size, scanned, hard);
        const bool whole = hard || pieceEnd == end;
        const qsizetype settled = pieceEnd - start - kMargin;
        Laid words = lay(pieceEnd, width, QTextOption::WordWrap);
        if (words.width > width + 1e-6) {
            // The first word is longer than the line, whichever window
            // holds it: break inside it.
            Laid anywhere = lay(pieceEnd, width, QTextOption::WrapAtWordBoundaryOrAnywhere);
            if (whole || anywhere.length <= settled || size >= longest) {
                return Fitted(anywhere, true, false, whole && anywhere.length >= pieceEnd - start);
            }
        } else if (whole || words.length <= settled || size >= longest) {
            // At the longest window the line holds nothing but characters
            // without width all the way, and ends with the window.
            return Fitted(words, false, false, whole && words.length >= pieceEnd - start);
        }
    }
}

namespace {

// The most units an elided line is laid out from: a line's first window
// and four times more, as FitLine takes at most.
qsizetype MostElided(const QFont& font, qreal width) {
    const qreal em = std::max<qreal>(font.pixelSize(), 1);
    return 4 * std::max<qsizetype>(
                   64, static_cast<qsizetype>(std::ceil(width / (kNarrowEms * em))) + kMargin);
}

} // namespace

QString Carbon::Qt::ElisionWindow(const QString& text, qsizetype start, qsizetype end,
                                  const QFont& font, qreal width) {
    QFontMetricsF metrics(font);
    const qsizetype most = MostElided(font, width);
    for (qsizetype size = 64;; size = std::min(2 * size, most)) {
        qsizetype pieceEnd = std::min(end, start + size);
        if (pieceEnd < end && text[pieceEnd - 1].isHighSurrogate()) {
            --pieceEnd;
        }
        QString piece = text.mid(start, pieceEnd - start);
        CountUnitsLaidOut(piece.size());
        if (pieceEnd == end || metrics.horizontalAdvance(piece) > width || size >= most) {
            return piece;
        }
    }
}

QString Carbon::Qt::TailWindow(const QString& text, qsizetype start, qsizetype end,
                               const QFont& font, qreal width) {
    QFontMetricsF metrics(font);
    const qsizetype most = MostElided(font, width);
    for (qsizetype size = 64;; size = std::min(2 * size, most)) {
        qsizetype pieceStart = std::max(start, end - size);
        if (pieceStart > start && text[pieceStart].isLowSurrogate()) {
            ++pieceStart;
        }
        QString piece = text.mid(pieceStart, end - pieceStart);
        CountUnitsLaidOut(piece.size());
        if (pieceStart == start || metrics.horizontalAdvance(piece) > width || size >= most) {
            return piece;
        }
    }
}
