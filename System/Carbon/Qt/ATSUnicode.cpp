// Styled text layout over QTextLayout: the same shaping breaks lines,
// measures them and places the runs that are drawn, so what is measured is
// what is drawn.
#include "FontDatabase.h"
#include "LineFitting.h"

#include <Carbon/ATSUnicode.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGContextBackEnd.h>

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

using Bytes = std::vector<unsigned char>;
using Table = std::map<ATSUAttributeTag, Bytes>;

// Each attribute is kept as raw bytes under its tag, and an absent tag means the default. The
// bytes are looked up at the time of use, so a changed style shows at once in the layouts that
// refer to it.
struct OpaqueATSUStyle {
    Table attributes;
};

// Neither the text nor the styles are copied or owned: the caller's buffer and each style in the
// runs must outlive the layout's use. Offsets count from the start of text, not from the offset
// field, and End() is just past the last unit laid out.
struct OpaqueATSUTextLayout {
    struct Run {
        UniCharArrayOffset start;
        UniCharCount length;
        ATSUStyle style;
    };
    const UniChar* text;
    UniCharArrayOffset offset;
    UniCharCount length;
    UniCharCount total;
    // Kept sorted by start and without overlap. The runs need not cover the whole range; StyleAt
    // falls back to the last one for the rest.
    std::vector<Run> runs;
    Table controls;
    std::map<UniCharArrayOffset, Table> lineControls;
    std::set<UniCharArrayOffset> softBreaks;
    bool transientMatching = false;

    UniCharArrayOffset End() const { return offset + length; }
};

namespace {

using Carbon::Qt::FaceFont;
using Carbon::Qt::FindFace;
using Carbon::Qt::FontFace;

// The size each tag's value must have; 0 for tags not known.
ByteCount SizeOf(ATSUAttributeTag tag) {
    // SetAll demands exactly this size, and both SetAll and Get turn 0 into
    // kATSUInvalidAttributeTagErr, so a new tag has to be listed here before it can be stored or
    // read.
    switch (tag) {
    case kATSUQDBoldfaceTag:
    case kATSUQDItalicTag:
    case kATSUQDUnderlineTag:
    case kATSUQDCondensedTag:
    case kATSUQDExtendedTag:
        return 1;
    case kATSUVerticalCharacterTag:
        return 2;
    case kATSUColorTag:
        return sizeof(RGBColor);
    case kATSUPriorityJustOverrideTag:
        return 80;
    case kATSULineBaselineValuesTag:
        return 128;
    // Only the pointer is stored, without a retain, so the context must still exist when
    // ATSUDrawText reads it back.
    case kATSUCGContextTag:
        return sizeof(CGContextRef);
    case kATSUFontTag:
    case kATSUSizeTag:
    case kATSUHangingInhibitFactorTag:
    case kATSUBaselineClassTag:
    case kATSULineWidthTag:
    case kATSULineRotationTag:
    case kATSULineDirectionTag:
    case kATSULineJustificationFactorTag:
    case kATSULineFlushFactorTag:
    case kATSULineLayoutOptionsTag:
    case kATSULineAscentTag:
    case kATSULineDescentTag:
        return 4;
    default:
        return 0;
    }
}

OSStatus SetAll(Table& table, ItemCount count, const ATSUAttributeTag tags[],
                const ByteCount sizes[], const ATSUAttributeValuePtr values[]) {
    if (count > 0 && (!tags || !sizes || !values)) {
        return paramErr;
    }
    // Checked first, so a refused call changes nothing.
    for (ItemCount i = 0; i < count; ++i) {
        ByteCount size = SizeOf(tags[i]);
        if (size == 0) {
            return kATSUInvalidAttributeTagErr;
        }
        if (sizes[i] != size) {
            return kATSUInvalidAttributeSizeErr;
        }
        if (!values[i]) {
            return kATSUInvalidAttributeValueErr;
        }
    }
    for (ItemCount i = 0; i < count; ++i) {
        auto bytes = static_cast<const unsigned char*>(values[i]);
        table[tags[i]] = Bytes(bytes, bytes + sizes[i]);
    }
    return noErr;
}

// The value, or the default (zeros; the application font and 12 point for
// styles) with kATSUNotSetErr.
OSStatus Get(const Table& table, ATSUAttributeTag tag, ByteCount expectedSize, void* outValue,
             ByteCount* outActualSize, bool style) {
    ByteCount size = SizeOf(tag);
    if (size == 0) {
        return kATSUInvalidAttributeTagErr;
    }
    auto found = table.find(tag);
    Bytes value(size, 0);
    if (found != table.end()) {
        value = found->second;
    } else if (style && tag == kATSUFontTag) {
        ATSUFontID font = Carbon::Qt::ApplicationFontID();
        std::memcpy(value.data(), &font, 4);
    } else if (style && tag == kATSUSizeTag) {
        Fixed twelve = Long2Fix(12);
        std::memcpy(value.data(), &twelve, 4);
    }
    if (outActualSize) {
        *outActualSize = size;
    }
    // The outputs are filled even when the tag is not set, so the caller gets the default together
    // with kATSUNotSetErr. No more than expectedSize bytes are written: asked for 4 bytes of an
    // RGBColor, it copies 4 and reports 6.
    if (outValue) {
        std::memcpy(outValue, value.data(), std::min(size, expectedSize));
    }
    return found != table.end() ? OSStatus{noErr} : OSStatus{kATSUNotSetErr};
}

// Gives the fallback when the tag is absent or its stored size differs from T's, so the copy never
// runs past the stored bytes. T must be a type that can be copied byte by byte.
template <typename T>
T Read(const Table& table, ATSUAttributeTag tag, T fallback) {
    auto found = table.find(tag);
    if (found == table.end() || found->second.size() != sizeof(T)) {
        return fallback;
    }
    T value;
    std::memcpy(&value, found->second.data(), sizeof(T));
    return value;
}

bool IsLineEnd(UniChar c) {
    return Carbon::Qt::IsHardLineEnd(c);
}

// How a style looks: the font at its pixel size and the colour, if set.
struct Look {
    QFont font;
    const FontFace* face = nullptr;
    double pixelSize = 12;
    bool bold = false;
    bool italic = false;
    bool hasColor = false;
    RGBColor color{0, 0, 0};
};

// A null style is allowed and reads as an empty table: the application font, 12 point, plain. A
// font ID without a face falls back to the application font too. If even that has no face, face
// stays null and the font is Qt's default, so callers test face before using it.
Look LookOf(ATSUStyle style) {
    Look look;
    const Table empty;
    const Table& table = style ? style->attributes : empty;
    look.face = FindFace(Read<ATSUFontID>(table, kATSUFontTag, Carbon::Qt::ApplicationFontID()));
    if (!look.face) {
        look.face = FindFace(Carbon::Qt::ApplicationFontID());
    }
    look.pixelSize = Fix2X(Read<Fixed>(table, kATSUSizeTag, Long2Fix(12)));
    look.bold = Read<Boolean>(table, kATSUQDBoldfaceTag, 0) != 0;
    look.italic = Read<Boolean>(table, kATSUQDItalicTag, 0) != 0;
    if (look.face) {
        // Fonts are made once per face, size and synthetic style.
        using Key = std::tuple<ATSUFontID, double, bool, bool>;
        thread_local std::map<Key, QFont> fonts;
        // The key and FaceFont take bold and italic as the style asks for them; the face's own are
        // added only further down. In the other order a face that is already bold would be asked
        // for synthetic bold on top.
        Key key{look.face->id, look.pixelSize, look.bold, look.italic};
        auto found = fonts.find(key);
        if (found == fonts.end()) {
            found = fonts.emplace(key, FaceFont(*look.face, look.pixelSize, look.bold, look.italic))
                        .first;
        }
        look.font = found->second;
        look.bold = look.bold || look.face->bold;
        look.italic = look.italic || look.face->italic;
    }
    // Underline is not part of the cache key, so it is set on this copy and the cached font stays
    // as it was.
    look.font.setUnderline(Read<Boolean>(table, kATSUQDUnderlineTag, 0) != 0);
    if (table.count(kATSUColorTag)) {
        look.hasColor = true;
        look.color = Read<RGBColor>(table, kATSUColorTag, RGBColor{0, 0, 0});
    }
    return look;
}

// Runs are half-open, so an offset on a boundary belongs to the run that starts there. Past the
// last run, or in a gap, the last run's style answers, which gives an empty last line a font.
// nullptr means that the layout has no runs.
ATSUStyle StyleAt(const OpaqueATSUTextLayout& layout, UniCharArrayOffset offset) {
    for (const auto& run : layout.runs) {
        if (offset >= run.start && offset < run.start + run.length) {
            return run.style;
        }
    }
    return layout.runs.empty() ? nullptr : layout.runs.back().style;
}

// The offset just past the line end at the offset (a CR LF pair is one).
UniCharArrayOffset PastLineEnd(const OpaqueATSUTextLayout& layout, UniCharArrayOffset at) {
    UniCharArrayOffset next = at + 1;
    // The bound is tested before the second unit is read, so a CR at the very end of the layout
    // counts alone.
    if (layout.text[at] == '\r' && next < layout.End() && layout.text[next] == '\n') {
        ++next;
    }
    return next;
}

// One shaped piece of the text: the range with its line ends left out and
// each run in its style's font.
struct Shaped {
    QString text;
    std::vector<QTextLayout::FormatRange> formats;
    QFont base;
};

Shaped Shape(const OpaqueATSUTextLayout& layout, UniCharArrayOffset start, UniCharArrayOffset end) {
    Shaped shaped;
    shaped.text = QString::fromUtf16(reinterpret_cast<const char16_t*>(layout.text + start),
                                     static_cast<qsizetype>(end - start));
    for (qsizetype i = 0; i < shaped.text.size(); ++i) {
        if (IsLineEnd(shaped.text[i].unicode())) {
            // Each line end is replaced by a zero-width space, not removed, so unit i of the piece
            // is still unit start + i of the layout. The format ranges below and the cursorToX
            // call in ATSUDrawText depend on that.
            shaped.text[i] = QChar(0x200B);
        }
    }
    shaped.base = LookOf(StyleAt(layout, start)).font;
    for (const auto& run : layout.runs) {
        // The run is clipped to the piece and made relative to it: a run over 5 to 15 in a piece
        // over 10 to 20 gives start 0 and length 5.
        UniCharArrayOffset a = std::max(run.start, start);
        UniCharArrayOffset b = std::min(run.start + run.length, end);
        if (a < b) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(a - start);
            range.length = static_cast<int>(b - a);
            range.format.setFont(LookOf(run.style).font);
            shaped.formats.push_back(range);
        }
    }
    return shaped;
}

struct LineMetrics {
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal height = 0;
};

// Lays the shaped text out as one line of at most width (≤ 0: unlimited).
LineMetrics LayOne(const Shaped& shaped, qreal width, QTextOption::WrapMode mode, int* outLength,
                   QTextLayout* keep = nullptr) {
    QTextLayout local;
    // A caller that needs the line afterwards passes keep, since a QTextLine is usable only as
    // long as its layout lives.
    QTextLayout& layout = keep ? *keep : local;
    Carbon::Qt::CountUnitsLaidOut(shaped.text.size());
    layout.setText(shaped.text);
    layout.setFont(shaped.base);
    layout.setFormats(
        QList<QTextLayout::FormatRange>(shaped.formats.begin(), shaped.formats.end()));
    QTextOption option;
    option.setWrapMode(width > 0 ? mode : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    LineMetrics metrics;
    if (line.isValid()) {
        // An unlimited line still needs a width to be laid out in, so it gets a huge one. The
        // width returned is the text's natural one, not this limit.
        line.setLineWidth(width > 0 ? width : 1e9);
        metrics = {line.naturalTextWidth(), line.ascent(), line.descent(), line.height()};
        if (outLength) {
            *outLength = line.textLength();
        }
    } else {
        QFontMetricsF font(shaped.base);
        metrics = {0, font.ascent(), font.descent(), font.height()};
        if (outLength) {
            *outLength = 0;
        }
    }
    layout.endLayout();
    return metrics;
}

// The hard line end at or after the offset and before limit (or limit),
// and the offset just past it.
UniCharArrayOffset HardEnd(const OpaqueATSUTextLayout& layout, UniCharArrayOffset from,
                           UniCharArrayOffset limit, UniCharArrayOffset* outNext) {
    // The next offset can lie one past limit: PastLineEnd looks as far as the layout's end, so a
    // CR at limit - 1 with its LF at limit gives limit + 1. The >= test in HardLines covers that.
    for (UniCharArrayOffset i = from; i < limit; ++i) {
        if (IsLineEnd(layout.text[i])) {
            *outNext = PastLineEnd(layout, i);
            return i;
        }
    }
    *outNext = limit;
    return limit;
}

// Sets a layout up with a piece of the text in its runs' fonts.
Carbon::Qt::PieceSetUp PieceOf(const OpaqueATSUTextLayout& layout) {
    // The callback holds the layout by reference, so it must not be kept beyond the layout's life.
    // Its start and end are offsets into the whole text, the same numbering that FitFrom passes to
    // FitLine.
    return [&layout](qsizetype start, qsizetype end, QTextLayout& piece) {
        Shaped shaped = Shape(layout, static_cast<UniCharArrayOffset>(start),
                              static_cast<UniCharArrayOffset>(end));
        piece.setText(shaped.text);
        piece.setFont(shaped.base);
        piece.setFormats(
            QList<QTextLayout::FormatRange>(shaped.formats.begin(), shaped.formats.end()));
    };
}

const char16_t* UnitsOf(const OpaqueATSUTextLayout& layout) {
    return reinterpret_cast<const char16_t*>(layout.text);
}

// The line from start, at most width wide (≤ 0: its whole paragraph, up to
// the largest extent).
Carbon::Qt::FittedLine FitFrom(const OpaqueATSUTextLayout& layout, UniCharArrayOffset start,
                               UniCharArrayOffset end, qreal width) {
    return Carbon::Qt::FitLine(UnitsOf(layout), start, end, width,
                               LookOf(StyleAt(layout, start)).pixelSize, PieceOf(layout));
}

// Turns the two special constants into real values and cuts a length that runs past the end,
// changing both arguments in place. With End() at 10, start 8 and length 5 become 8 and 2. A start
// equal to End() passes with length 0. Checking start first keeps End() - start from wrapping
// around.
bool ValidRange(const OpaqueATSUTextLayout& layout, UniCharArrayOffset& start,
                UniCharCount& length) {
    if (start == kATSUFromTextBeginning) {
        start = layout.offset;
    }
    if (start < layout.offset || start > layout.End()) {
        return false;
    }
    if (length == kATSUToTextEnd || length > layout.End() - start) {
        length = layout.End() - start;
    }
    return true;
}

// A width of 0 counts as not set: the line's value is tried first, then the layout's, and 0 from
// both means no limit. LineValue differs, as there a 0 stored for the line wins over the layout.
double LineWidthOf(const OpaqueATSUTextLayout& layout, UniCharArrayOffset lineStart) {
    auto line = layout.lineControls.find(lineStart);
    Fixed width = 0;
    if (line != layout.lineControls.end()) {
        width = Read<Fixed>(line->second, kATSULineWidthTag, 0);
    }
    if (width == 0) {
        width = Read<Fixed>(layout.controls, kATSULineWidthTag, 0);
    }
    return Fix2X(width);
}

template <typename T>
T LineValue(const OpaqueATSUTextLayout& layout, UniCharArrayOffset lineStart, ATSUAttributeTag tag,
            T fallback) {
    auto line = layout.lineControls.find(lineStart);
    if (line != layout.lineControls.end() && line->second.count(tag)) {
        return Read<T>(line->second, tag, fallback);
    }
    return Read<T>(layout.controls, tag, fallback);
}

// Only exactly -90 degrees counts as rotated; with another angle, measuring and drawing stay
// horizontal.
bool RotatedDown(const OpaqueATSUTextLayout& layout, UniCharArrayOffset lineStart) {
    return LineValue<Fixed>(layout, lineStart, kATSULineRotationTag, 0) == Long2Fix(-90);
}

// The lines of a range split at its hard line ends, each without its end.
std::vector<std::pair<UniCharArrayOffset, UniCharArrayOffset>>
HardLines(const OpaqueATSUTextLayout& layout, UniCharArrayOffset start, UniCharArrayOffset end) {
    // An empty range still gives one empty line, so Measure has a first line to take its ascent
    // from. The text "a", CR, "b" over 0 to 3 gives 0 to 1 and 2 to 3.
    std::vector<std::pair<UniCharArrayOffset, UniCharArrayOffset>> lines;
    UniCharArrayOffset at = start;
    while (true) {
        UniCharArrayOffset next = 0;
        UniCharArrayOffset hard = HardEnd(layout, at, end, &next);
        lines.emplace_back(at, hard);
        // A line end that closes the range adds no empty line after it: "a" and CR over 0 to 2
        // give only 0 to 1.
        if (next >= end || hard >= end) {
            break;
        }
        at = next;
    }
    return lines;
}

} // namespace

OSStatus ATSUCreateStyle(ATSUStyle* outStyle) {
    if (!outStyle) {
        return paramErr;
    }
    *outStyle = new OpaqueATSUStyle;
    return noErr;
}

OSStatus ATSUCreateAndCopyStyle(ATSUStyle style, ATSUStyle* outStyle) {
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    if (!outStyle) {
        return paramErr;
    }
    *outStyle = new OpaqueATSUStyle(*style);
    return noErr;
}

// Layouts keep bare pointers to their styles, so a style may be disposed of only when no layout
// still in use has it in a run.
OSStatus ATSUDisposeStyle(ATSUStyle style) {
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    delete style;
    return noErr;
}

OSStatus ATSUClearStyle(ATSUStyle style) {
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    style->attributes.clear();
    return noErr;
}

// Replaces the destination's whole table, so attributes that the source lacks are gone from the
// destination too.
OSStatus ATSUCopyAttributes(ATSUStyle source, ATSUStyle destination) {
    if (!source || !destination) {
        return kATSUInvalidStyleErr;
    }
    destination->attributes = source->attributes;
    return noErr;
}

OSStatus ATSUSetAttributes(ATSUStyle style, ItemCount count, const ATSUAttributeTag tags[],
                           const ByteCount sizes[], const ATSUAttributeValuePtr values[]) {
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    // In ATSUI's numbering the tags below 256 are for lines and layouts, so a style refuses them.
    // This runs before SetAll, so nothing has been stored yet. Null tags are passed over here and
    // reported by SetAll.
    for (ItemCount i = 0; i < count && tags; ++i) {
        if (tags[i] < 256) {
            return kATSUInvalidAttributeTagErr;
        }
    }
    return SetAll(style->attributes, count, tags, sizes, values);
}

OSStatus ATSUGetAttribute(ATSUStyle style, ATSUAttributeTag tag, ByteCount expectedSize,
                          ATSUAttributeValuePtr outValue, ByteCount* outActualSize) {
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    return Get(style->attributes, tag, expectedSize, outValue, outActualSize, true);
}

OSStatus ATSUCreateTextLayoutWithTextPtr(ConstUniCharArrayPtr text, UniCharArrayOffset offset,
                                         UniCharCount length, UniCharCount totalLength,
                                         ItemCount runCount, const UniCharCount runLengths[],
                                         ATSUStyle styles[], ATSUTextLayout* outLayout) {
    if (!outLayout || (!text && totalLength > 0) || (runCount > 0 && (!runLengths || !styles))) {
        return paramErr;
    }
    // Written as a subtraction because offset + length could wrap around for a huge length. The
    // first test makes sure that totalLength - offset does not wrap either.
    if (offset > totalLength || length > totalLength - offset) {
        return kATSUInvalidTextRangeErr;
    }
    auto layout = new OpaqueATSUTextLayout{text, offset, length, totalLength, {}, {}, {}, {}};
    UniCharArrayOffset at = offset;
    for (ItemCount i = 0; i < runCount; ++i) {
        // kATSUToTextEnd takes what is left: with offset 2, length 8 and run lengths of 3 and
        // kATSUToTextEnd, the runs are 2 to 5 and 5 to 10.
        UniCharCount runLength =
            runLengths[i] == kATSUToTextEnd ? layout->End() - at : runLengths[i];
        // A null style or a run past the end throws the half-built layout away and leaves the
        // caller's variable untouched.
        if (!styles[i] || runLength > layout->End() - at) {
            delete layout;
            return styles[i] ? kATSUInvalidTextRangeErr : kATSUInvalidStyleErr;
        }
        layout->runs.push_back({at, runLength, styles[i]});
        at += runLength;
    }
    *outLayout = layout;
    return noErr;
}

// The copy has its own runs, controls and breaks but shares the caller's text buffer and the style
// objects, so these must outlive both layouts.
OSStatus ATSUCreateAndCopyTextLayout(ATSUTextLayout layout, ATSUTextLayout* outLayout) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!outLayout) {
        return paramErr;
    }
    *outLayout = new OpaqueATSUTextLayout(*layout);
    return noErr;
}

OSStatus ATSUDisposeTextLayout(ATSUTextLayout layout) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    delete layout;
    return noErr;
}

OSStatus ATSUGetTextLocation(ATSUTextLayout layout, void** outText, Boolean* outIsHandle,
                             UniCharArrayOffset* outOffset, UniCharCount* outLength,
                             UniCharCount* outTotalLength) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (outText) {
        *outText = const_cast<UniChar*>(layout->text);
    }
    if (outIsHandle) {
        *outIsHandle = false;
    }
    if (outOffset) {
        *outOffset = layout->offset;
    }
    if (outLength) {
        *outLength = layout->length;
    }
    if (outTotalLength) {
        *outTotalLength = layout->total;
    }
    return noErr;
}

OSStatus ATSUSetRunStyle(ATSUTextLayout layout, ATSUStyle style, UniCharArrayOffset start,
                         UniCharCount length) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!style) {
        return kATSUInvalidStyleErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    if (length == 0) {
        return noErr;
    }
    // Cut the runs the new one overlaps, keeping their outer parts.
    std::vector<OpaqueATSUTextLayout::Run> runs;
    UniCharArrayOffset end = start + length;
    for (const auto& run : layout->runs) {
        UniCharArrayOffset runEnd = run.start + run.length;
        if (runEnd <= start || run.start >= end) {
            runs.push_back(run);
            continue;
        }
        // Setting 3 to 6 in a run over 0 to 10 leaves 0 to 3 and 6 to 10 in the old style. Both
        // tests can hold for one run, which is then split in two.
        if (run.start < start) {
            runs.push_back({run.start, start - run.start, run.style});
        }
        if (runEnd > end) {
            runs.push_back({end, runEnd - end, run.style});
        }
    }
    runs.push_back({start, length, style});
    // The pieces are pushed out of order, and StyleAt takes the last run as its fallback, so the
    // order by start has to be restored.
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    layout->runs = std::move(runs);
    return noErr;
}

OSStatus ATSUGetRunStyle(ATSUTextLayout layout, UniCharArrayOffset offset, ATSUStyle* outStyle,
                         UniCharArrayOffset* outRunStart, UniCharCount* outRunLength) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    // Unlike StyleAt, an offset outside the runs gets no fallback. The status tells a layout
    // without runs from an offset that no run covers.
    for (const auto& run : layout->runs) {
        if (offset >= run.start && offset < run.start + run.length) {
            if (outStyle) {
                *outStyle = run.style;
            }
            if (outRunStart) {
                *outRunStart = run.start;
            }
            if (outRunLength) {
                *outRunLength = run.length;
            }
            return noErr;
        }
    }
    return layout->runs.empty() ? kATSUNoStyleRunsAssignedErr : kATSUInvalidTextRangeErr;
}

OSStatus ATSUSetTransientFontMatching(ATSUTextLayout layout, Boolean on) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    layout->transientMatching = on;
    return noErr;
}

OSStatus ATSUSetLayoutControls(ATSUTextLayout layout, ItemCount count,
                               const ATSUAttributeTag tags[], const ByteCount sizes[],
                               const ATSUAttributeValuePtr values[]) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    return SetAll(layout->controls, count, tags, sizes, values);
}

OSStatus ATSUGetLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, ByteCount expectedSize,
                              ATSUAttributeValuePtr outValue, ByteCount* outActualSize) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    return Get(layout->controls, tag, expectedSize, outValue, outActualSize, false);
}

OSStatus ATSUCopyLayoutControls(ATSUTextLayout source, ATSUTextLayout destination) {
    if (!source || !destination) {
        return kATSUInvalidTextLayoutErr;
    }
    destination->controls = source->controls;
    return noErr;
}

OSStatus ATSUSetLineControls(ATSUTextLayout layout, UniCharArrayOffset lineStart, ItemCount count,
                             const ATSUAttributeTag tags[], const ByteCount sizes[],
                             const ATSUAttributeValuePtr values[]) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (lineStart < layout->offset || lineStart > layout->End()) {
        return kATSUInvalidTextRangeErr;
    }
    // Works on a copy of the line's table, which is empty if the line has none. An empty entry in
    // the map draws and measures like no entry, since LineValue and LineWidthOf then go to the
    // layout's controls.
    Table table = layout->lineControls[lineStart];
    OSStatus status = SetAll(table, count, tags, sizes, values);
    if (status == noErr) {
        layout->lineControls[lineStart] = std::move(table);
    }
    return status;
}

OSStatus ATSUGetLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                            ATSUAttributeTag tag, ByteCount expectedSize,
                            ATSUAttributeValuePtr outValue, ByteCount* outActualSize) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    auto line = layout->lineControls.find(lineStart);
    // Stands in for a line without controls, which then reports kATSUNotSetErr. The layout's own
    // controls are not consulted here.
    static const Table empty;
    return Get(line != layout->lineControls.end() ? line->second : empty, tag, expectedSize,
               outValue, outActualSize, false);
}

OSStatus ATSUCopyLineControls(ATSUTextLayout source, UniCharArrayOffset sourceLineStart,
                              ATSUTextLayout destination, UniCharArrayOffset destinationLineStart) {
    if (!source || !destination) {
        return kATSUInvalidTextLayoutErr;
    }
    auto line = source->lineControls.find(sourceLineStart);
    // The absence of controls is copied too, by removing those of the destination line.
    if (line == source->lineControls.end()) {
        destination->lineControls.erase(destinationLineStart);
    } else {
        destination->lineControls[destinationLineStart] = line->second;
    }
    return noErr;
}

OSStatus ATSUBreakLine(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                       ATSUTextMeasurement width, Boolean useAsSoftBreak,
                       UniCharArrayOffset* outBreak) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (lineStart < layout->offset || lineStart > layout->End()) {
        return kATSUInvalidTextRangeErr;
    }
    double limit = 0;
    if (width == kATSUUseLineControlWidth) {
        limit = LineWidthOf(*layout, lineStart);
    } else {
        limit = Fix2X(static_cast<Fixed>(width));
    }
    UniCharArrayOffset breakAt = layout->End();
    OSStatus status = noErr;
    if (limit > 0) {
        // Only as much of the text as the line needs is laid out.
        Carbon::Qt::FittedLine line = FitFrom(*layout, lineStart, layout->End(), limit);
        UniCharArrayOffset lineEnd = lineStart + static_cast<UniCharArrayOffset>(line.length);
        if (!line.endsParagraph) {
            // At least one unit is taken even when nothing fits, so that a caller going from break
            // to break keeps moving on.
            breakAt =
                lineStart + static_cast<UniCharArrayOffset>(std::max<qsizetype>(line.length, 1));
        } else if (lineEnd < layout->End()) {
            // The line stops at a hard line end and the next one starts past it, with a CR LF pair
            // skipped as one.
            breakAt = PastLineEnd(*layout, lineEnd);
        }
        if (line.brokeInWord) {
            // A notice, not a failure: the break is still returned, and ATSUBatchBreakLines goes
            // on after it.
            status = kATSULineBreakInWord;
        }
    } else {
        // Without a width only hard line ends break the text. HardEnd fills breakAt with the
        // offset past the next one, or with the end of the text.
        HardEnd(*layout, lineStart, layout->End(), &breakAt);
    }
    if (useAsSoftBreak && breakAt < layout->End()) {
        layout->softBreaks.insert(breakAt);
    }
    if (outBreak) {
        *outBreak = breakAt;
    }
    return status;
}

OSStatus ATSUBatchBreakLines(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                             ATSUTextMeasurement width, ItemCount* outCount) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    ItemCount count = 0;
    UniCharArrayOffset end = start + length;
    // Breaks are stored here and not by ATSUBreakLine, because one at or past the end of the range
    // must be left out. Text that fills three lines gives a count of 2. Breaks already in the
    // range stay, so a caller wrapping again at another width clears them first.
    for (UniCharArrayOffset at = start; at < end;) {
        UniCharArrayOffset next = 0;
        OSStatus status = ATSUBreakLine(layout, at, width, false, &next);
        if (status != noErr && status != kATSULineBreakInWord) {
            return status;
        }
        if (next >= end || next <= at) {
            break;
        }
        layout->softBreaks.insert(next);
        ++count;
        at = next;
    }
    if (outCount) {
        *outCount = count;
    }
    return noErr;
}

OSStatus ATSUSetSoftLineBreak(ATSUTextLayout layout, UniCharArrayOffset offset) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    // The start of the text is refused, as no line could come before such a break; the end is
    // accepted.
    if (offset <= layout->offset || offset > layout->End()) {
        return kATSUInvalidTextRangeErr;
    }
    layout->softBreaks.insert(offset);
    return noErr;
}

OSStatus ATSUClearSoftLineBreaks(ATSUTextLayout layout, UniCharArrayOffset start,
                                 UniCharCount length) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    // Both bounds are inclusive, so with start 0 and length 10 a break at 10 is removed as well.
    layout->softBreaks.erase(layout->softBreaks.lower_bound(start),
                             layout->softBreaks.upper_bound(start + length));
    return noErr;
}

OSStatus ATSUGetSoftLineBreaks(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                               ItemCount maxCount, UniCharArrayOffset outBreaks[],
                               ItemCount* outCount) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    ItemCount count = 0;
    for (auto it = layout->softBreaks.lower_bound(start);
         it != layout->softBreaks.end() && *it <= start + length; ++it) {
        if (outBreaks && count < maxCount) {
            outBreaks[count] = *it;
        }
        ++count;
    }
    // Without an array the full number is reported, so a caller can ask once for the size and
    // again for the offsets. With an array it is the number written: 5 breaks and a maxCount of 3
    // give 3.
    if (outCount) {
        *outCount = outBreaks ? std::min(count, maxCount) : count;
    }
    return noErr;
}

namespace {

// Width, first ascent and the depth below the first baseline of the
// range's lines.
struct Extent {
    qreal width = 0;
    qreal ascent = 0;
    qreal below = 0;
};

Extent Measure(const OpaqueATSUTextLayout& layout, UniCharArrayOffset start,
               UniCharArrayOffset end) {
    Extent extent;
    qreal y = 0;
    bool first = true;
    for (auto [a, b] : HardLines(layout, start, end)) {
        if (y > Carbon::Qt::kLargestExtent) {
            // Lines below the largest extent add nothing that can show.
            break;
        }
        // A width of 0 lays the paragraph out unbroken. Soft breaks play no part in measuring, so
        // a caller measures wrapped text one line at a time.
        Carbon::Qt::FittedLine line = FitFrom(layout, a, b, 0);
        if (first) {
            extent.ascent = line.ascent;
            extent.below = line.descent;
            // y is the bottom of the lines so far, counted down from the first baseline. With a
            // descent of 3 and a height of 12 for each line, one line gives 3 and two give 15.
            y = line.descent;
            first = false;
        } else {
            y += line.height;
            extent.below = y;
        }
        extent.width = std::max(extent.width, line.width);
    }
    return extent;
}

// The turned offsets are added to the text's origin. The upper left corner of a line with ascent 9
// has dx 0 and dy -9; rotated, it lands 9 to the right of the origin and level with it.
FixedPoint Turn(bool rotated, qreal dx, qreal dy, Fixed x, Fixed y) {
    // Rotated −90 degrees, the line runs down the page: its x becomes y and
    // its y (downward from the baseline) becomes −x.
    qreal tx = rotated ? -dy : dx;
    qreal ty = rotated ? dx : dy;
    return {x + X2Fix(tx), y + X2Fix(ty)};
}

} // namespace

OSStatus ATSUGetGlyphBounds(ATSUTextLayout layout, ATSUTextMeasurement x, ATSUTextMeasurement y,
                            UniCharArrayOffset start, UniCharCount length, UInt16,
                            ItemCount maxBounds, ATSTrapezoid outBounds[], ItemCount* outCount) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    // The whole range is covered by a single trapezoid, so the count is known before anything is
    // measured, and a call without a buffer learns just that.
    if (outCount) {
        *outCount = 1;
    }
    if (!outBounds || maxBounds == 0) {
        return noErr;
    }
    Extent e = Measure(*layout, start, start + length);
    bool rotated = RotatedDown(*layout, start);
    auto fx = static_cast<Fixed>(x);
    auto fy = static_cast<Fixed>(y);
    outBounds[0] = {Turn(rotated, 0, -e.ascent, fx, fy), Turn(rotated, e.width, -e.ascent, fx, fy),
                    Turn(rotated, e.width, e.below, fx, fy), Turn(rotated, 0, e.below, fx, fy)};
    return noErr;
}

OSStatus ATSUMeasureTextImage(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                              ATSUTextMeasurement x, ATSUTextMeasurement y, Rect* outRect) {
    ATSTrapezoid bounds{};
    ItemCount count = 0;
    OSStatus status = ATSUGetGlyphBounds(layout, x, y, start, length, kATSUseFractionalOrigins, 1,
                                         &bounds, &count);
    if (status != noErr || !outRect) {
        return status != noErr ? status : paramErr;
    }
    // Rotation changes which corner has the smaller x, so the minimum and maximum are taken
    // instead of relying on the corner names. Rounding goes outward, so that the rectangle
    // encloses the bounds: 10.2 to 20.1 becomes 10 to 21.
    auto lo = [](Fixed a, Fixed b) {
        return static_cast<short>(std::floor(Fix2X(std::min(a, b))));
    };
    auto hi = [](Fixed a, Fixed b) { return static_cast<short>(std::ceil(Fix2X(std::max(a, b)))); };
    outRect->left = lo(bounds.upperLeft.x, bounds.lowerRight.x);
    outRect->right = hi(bounds.upperLeft.x, bounds.lowerRight.x);
    outRect->top = lo(bounds.upperLeft.y, bounds.lowerRight.y);
    outRect->bottom = hi(bounds.upperLeft.y, bounds.lowerRight.y);
    return noErr;
}

OSStatus ATSUDrawText(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                      ATSUTextMeasurement x, ATSUTextMeasurement y) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    // The layout's kATSUCGContextTag control must be set before drawing; no other context is
    // tried.
    auto context = Read<CGContextRef>(layout->controls, kATSUCGContextTag, nullptr);
    if (!context) {
        return paramErr;
    }
    UniCharArrayOffset end = start + length;
    // Trailing line ends are left out. One inside the range starts no new line, so callers draw
    // one line per call.
    while (end > start && IsLineEnd(layout->text[end - 1])) {
        --end;
    }
    // Nothing past the largest extent shows: a long range is cut where it
    // gets that wide.
    constexpr UniCharCount kShortRange = 4096;
    // Tries 4096 units, then doubles. A range of 10000 units is tested at 4096 and 8192 and, if
    // neither is too wide, drawn whole. At 65536 units the range is cut whatever its width, which
    // bounds the work.
    for (UniCharCount size = kShortRange; end - start > size; size *= 2) {
        UniCharArrayOffset cut = start + size;
        // Moves back one unit so that the cut does not fall inside a surrogate pair.
        if (QChar::isHighSurrogate(layout->text[cut - 1])) {
            --cut;
        }
        if (LayOne(Shape(*layout, start, cut), 0, QTextOption::NoWrap, nullptr).width >
                Carbon::Qt::kLargestExtent ||
            size >= 16 * kShortRange) {
            end = cut;
            break;
        }
    }
    Shaped shaped = Shape(*layout, start, end);
    QTextLayout laid;
    LineMetrics metrics = LayOne(shaped, 0, QTextOption::NoWrap, nullptr, &laid);
    QTextLine line = laid.lineAt(0);

    qreal shift = 0;
    double width = LineWidthOf(*layout, start);
    Fract flush = LineValue<Fract>(*layout, start, kATSULineFlushFactorTag, 0);
    if (width > 0 && flush != 0) {
        // The flush factor shares out the space left on the line: a width of 300, text of 200 and
        // a factor of 0.5 shift by 50, and a factor of 1 puts the text against the right edge.
        shift = (width - metrics.width) * Frac2X(flush);
    }
    bool rotated = RotatedDown(*layout, start);
    CGContextSaveGState(context);
    // Moving the origin before rotating makes the line turn about its own start.
    // CGContextRestoreGState undoes both.
    CGContextTranslateCTM(context, Fix2X(static_cast<Fixed>(x)), Fix2X(static_cast<Fixed>(y)));
    if (rotated) {
        CGContextRotateCTM(context, -std::numbers::pi / 2);
    }
    const Carbon::GraphicsState& state = Carbon::GetGraphicsState(context);
    for (const auto& run : layout->runs) {
        UniCharArrayOffset a = std::max(run.start, start);
        UniCharArrayOffset b = std::min(run.start + run.length, end);
        if (a >= b) {
            continue;
        }
        Look look = LookOf(run.style);
        if (!look.face) {
            continue;
        }
        Carbon::TextRun text;
        // Taken from the shaped copy, where line ends are already zero-width spaces, so the drawn
        // text matches the text that was measured.
        text.text.assign(reinterpret_cast<const char16_t*>(shaped.text.utf16()) + (a - start),
                         b - a);
        text.family = Carbon::Qt::Fonts().families[look.face->family].name.toStdString();
        text.pixelSize = look.pixelSize;
        text.bold = look.bold;
        text.italic = look.italic;
        qreal left = line.isValid() ? line.cursorToX(static_cast<int>(a - start)) : 0;
        text.origin = CGPointMake(shift + left, 0);
        text.color = state.fill;
        if (look.hasColor) {
            // Scales 16-bit channels to the range 0 to 1, so 65535 gives 1. A style's colour is
            // opaque; a run without one takes the context's fill colour.
            text.color = {look.color.red / 65535.0, look.color.green / 65535.0,
                          look.color.blue / 65535.0, 1};
        }
        Carbon::DrawTextRun(context, text);
    }
    CGContextRestoreGState(context);
    return noErr;
}

OSStatus ATSUMatchFontsToText(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                              ATSUFontID* outFont, UniCharArrayOffset* outChangedOffset,
                              UniCharCount* outChangedLength) {
    if (!layout) {
        return kATSUInvalidTextLayoutErr;
    }
    if (!ValidRange(*layout, start, length)) {
        return kATSUInvalidTextRangeErr;
    }
    // Asks the one font itself, since Qt's own substitution would otherwise hide that a character
    // is missing from it.
    auto supports = [](const QFont& font, char32_t c) {
        return QRawFont::fromFont(font).supportsCharacter(c);
    };
    // The code point at an offset and its length in units.
    auto at = [&](UniCharArrayOffset i, UniCharCount* units) {
        char32_t c = layout->text[i];
        *units = 1;
        // A high surrogate counts as a pair only if its partner lies inside the range; otherwise
        // the unit is taken alone. U+1F600, stored as D83D DE00, gives 2 units.
        if (QChar::isHighSurrogate(c) && i + 1 < start + length &&
            QChar::isLowSurrogate(layout->text[i + 1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), layout->text[i + 1]);
            *units = 2;
        }
        return c;
    };
    // Control characters, line ends and the zero-width space need no glyph, so they do not ask for
    // another font.
    auto drawable = [&](const QFont& font, char32_t c) {
        return c < 0x20 || IsLineEnd(static_cast<UniChar>(c)) || c == 0x200B || supports(font, c);
    };
    UniCharArrayOffset end = start + length;
    for (UniCharArrayOffset i = start; i < end;) {
        UniCharCount units = 1;
        char32_t c = at(i, &units);
        Look look = LookOf(StyleAt(*layout, i));
        if (drawable(look.font, c)) {
            i += units;
            continue;
        }
        // Another installed font, in the run's size, that has the character.
        ATSUFontID found = kATSUInvalidFontID;
        QFont foundFont;
        // Only faces that are neither bold nor italic are candidates, and the first in the list
        // that has the character wins.
        for (const FontFace& face : Carbon::Qt::Fonts().faces) {
            QFont font = FaceFont(face, look.pixelSize, false, false);
            if (!face.bold && !face.italic && supports(font, c)) {
                found = face.id;
                foundFont = font;
                break;
            }
        }
        UniCharArrayOffset runEnd = i + units;
        while (runEnd < end) {
            UniCharCount more = 1;
            char32_t d = at(runEnd, &more);
            // The stretch grows while the font of its first character's style lacks the next
            // character and the found font has it, so one answer covers the neighbours too. If no
            // font was found, it grows over all that the style's font lacks.
            bool sameRun = !drawable(look.font, d) && (found ? supports(foundFont, d) : true);
            if (!sameRun) {
                break;
            }
            runEnd += more;
        }
        if (outFont) {
            *outFont = found;
        }
        if (outChangedOffset) {
            *outChangedOffset = i;
        }
        if (outChangedLength) {
            *outChangedLength = runEnd - i;
        }
        // Only the first stretch is reported and the layout is not changed. The caller sets a
        // style for it and then goes on from the offset after it.
        return found ? OSStatus{kATSUFontsMatched} : OSStatus{kATSUFontsNotMatched};
    }
    // Nothing needs another font: the offset is the end of the range, the length 0, and outFont is
    // left untouched.
    if (outChangedOffset) {
        *outChangedOffset = end;
    }
    if (outChangedLength) {
        *outChangedLength = 0;
    }
    return noErr;
}
