// Lines laid out one at a time from a window of the text after the line's
// start, so that the work of a line follows its own length and not the
// length of the paragraph it is in: a word of a million characters breaks
// into lines without the shaping engine laying it out whole for each one,
// and a measurement stops where no coordinate could reach.
#pragma once

#include <QString>
#include <QTextLayout>

#include <functional>

namespace Carbon::Qt {

// No text is measured wider or taller than the largest coordinate.
constexpr qreal kLargestExtent = 32767;

// Sets the layout up with the text of [start, end) of a paragraph and its
// fonts (the caller's text and styles).
using PieceSetUp = std::function<void(qsizetype start, qsizetype end, QTextLayout& layout)>;

struct FittedLine {
    // Units of the text the line takes from its start, its trailing spaces
    // included; with no width limit, the units measured (a line wider than
    // the largest extent is cut there).
    qsizetype length = 0;
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal height = 0;
    // The line breaks inside a word that is longer than the line.
    bool brokeInWord = false;
    // No width limit and the line was cut at the largest extent.
    bool cut = false;
    // The line ends its paragraph: at a hard line end (not included in the
    // length) or at the text's end.
    bool endsParagraph = false;
};

// Whether a unit ends a line whatever the width: CR, LF, the line and the
// paragraph separators.
bool IsHardLineEnd(char16_t unit);

// The line that starts at start of the text units[.., end): at most width
// wide, broken at a word boundary, or anywhere in a word longer than the
// line, and at the first hard line end; with width ≤ 0 the whole rest of
// its paragraph on one line. Only the units the line needs are read. With
// withLineEnd, a line that ends at a hard line end is laid out with it, as
// a layout of the whole text lays it out.
FittedLine FitLine(const char16_t* units, qsizetype start, qsizetype end, qreal width,
                   qreal pixelSize, const PieceSetUp& setUp, bool withLineEnd = false);

// Counts a piece of text handed to the shaping engine (Carbon/TextWork.h).
void CountUnitsLaidOut(qsizetype units);

// A window of text from start to at most end whose width in the font is
// more than width, or the rest when it is narrower: what an elided line can
// show.
QString ElisionWindow(const QString& text, qsizetype start, qsizetype end, const QFont& font,
                      qreal width);
// The same from the end backwards: a window ending at end that is wider than
// width, or all of [start, end).
QString TailWindow(const QString& text, qsizetype start, qsizetype end, const QFont& font,
                   qreal width);

} // namespace Carbon::Qt
