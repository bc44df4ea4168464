// ATSUI one-value setters and getters, and text boxes drawn line by line.
#include "Interface/Text/ATSUIUtilities.h"

#include <Carbon/QuickDraw.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The byte count comes from T, so T must be exactly the type the tag expects; a wider or narrower
// type would pass the wrong size. The cast drops const only to fit the pointer type of the call,
// which reads the value.
template <typename T>
OSStatus SetAttribute(ATSUStyle style, const T& value, ATSUAttributeTag tag) {
    ByteCount size = sizeof(T);
    ATSUAttributeValuePtr pointer = const_cast<T*>(&value);
    return ATSUSetAttributes(style, 1, &tag, &size, &pointer);
}

// The same for a control that applies to the whole layout.
template <typename T>
OSStatus SetLayoutControl(ATSUTextLayout layout, const T& value, ATSUAttributeTag tag) {
    ByteCount size = sizeof(T);
    ATSUAttributeValuePtr pointer = const_cast<T*>(&value);
    return ATSUSetLayoutControls(layout, 1, &tag, &size, &pointer);
}

// The same for one line, named by the text offset where it starts. A line control takes precedence
// over the layout's, which atsuGetOneLineControl mirrors when it reads.
template <typename T>
OSStatus SetLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart, const T& value,
                        ATSUAttributeTag tag) {
    ByteCount size = sizeof(T);
    ATSUAttributeValuePtr pointer = const_cast<T*>(&value);
    return ATSUSetLineControls(layout, lineStart, 1, &tag, &size, &pointer);
}

// Entry i here belongs to entry i of kStyleBits; the two arrays must keep the same order and
// length.
const ATSUAttributeTag kStyleTags[] = {kATSUQDBoldfaceTag, kATSUQDItalicTag, kATSUQDUnderlineTag,
                                       kATSUQDCondensedTag, kATSUQDExtendedTag};
// Bits 8 and 16 have no tag in the table, so the setter ignores them and the getter does not
// report them.
const SInt16 kStyleBits[] = {1, 2, 4, 32, 64};

// Turns a QuickDraw justification into the share of a line's spare width put before it: -1 gives
// all of it (flush right), 1 gives half (centred), and other values give none.
Fract FlushFactor(SInt16 justification) {
    if (justification == -1) {
        return fract1;
    }
    return justification == 1 ? fract1 / 2 : 0;
}

// Breaks the layout into lines that fit the box and draws them; yDown says
// whether lines advance down a y-down (port) or y-up (composited) space.
OSStatus DrawTextInBox(ATSUTextLayout layout, const Rect* box, bool composited) {
    if (!box) {
        return noErr;
    }
    UniCharArrayOffset offset = 0;
    UniCharCount length = 0;
    OSStatus status = ATSUGetTextLocation(layout, nullptr, nullptr, &offset, &length, nullptr);
    if (status != noErr) {
        return status;
    }
    // The pen starts at the upper left corner. In y-up space the larger coordinate, box->bottom,
    // is the upper edge.
    Fixed x = Long2Fix(box->left);
    Fixed y = Long2Fix(composited ? box->bottom : box->top);
    SInt32 extentStart = box->left;
    SInt32 extentEnd = box->right;
    Fixed rotation = 0;
    // A rotation that was never set is not an error here, because the getter turns kATSUNotSetErr
    // into success.
    status = atsuGetOneLayoutControl(layout, kATSULineRotationTag, sizeof(rotation), &rotation);
    if (status != noErr) {
        return status;
    }
    bool rotated = false;
    // Text turned by -90 degrees runs down the box, and its lines stack from the right edge to the
    // left. The length of a line is therefore measured along the box's height.
    if (rotation == Long2Fix(-90)) {
        rotated = true;
        x = Long2Fix(box->right);
        extentStart = box->top;
        extentEnd = box->bottom;
    } else if (rotation != 0) {
        // At other angles nothing is drawn, and the caller still gets success.
        return noErr;
    }
    Fixed width = 0;
    status = atsuGetOneLayoutControl(layout, kATSULineWidthTag, sizeof(width), &width);
    if (status != noErr) {
        return status;
    }
    if (width == 0) {
        width = Long2Fix(extentEnd - extentStart);
    }

    // Count the lines, keeping the largest ascent and descent of any.
    ItemCount lines = 0;
    Fixed ascent = 0;
    Fixed descent = 0;
    UniCharArrayOffset end = offset + length;
    for (UniCharArrayOffset at = offset; at < end;) {
        UniCharArrayOffset next = end;
        // Passing true makes ATSUI store the break in the layout, which is where
        // ATSUGetSoftLineBreaks finds it below.
        status = ATSUBreakLine(layout, at, static_cast<ATSUTextMeasurement>(width), true, &next);
        // A word too long for the line is split when composited. In a port this status goes back
        // to the caller before anything is drawn.
        if (status == kATSULineBreakInWord && composited) {
            status = noErr;
        }
        if (status != noErr) {
            return status;
        }
        // A break that makes no progress would loop forever, so the rest of the text becomes one
        // line.
        if (next <= at) {
            next = end;
        }
        ATSTrapezoid bounds{};
        ItemCount count = 0;
        // Measured with the origin at 0, 0, so the bounds are distances from the baseline.
        status = ATSUGetGlyphBounds(layout, 0, 0, at, next - at, kATSUseFractionalOrigins, 1,
                                    &bounds, &count);
        if (status != noErr) {
            return status;
        }
        // Unrotated, y grows downward: an upper edge at -12 and a lower one at 4 give ascent 12
        // and descent 4. Turned by -90 degrees, the top of the glyphs points to positive x, so x
        // takes the place of y with the signs reversed.
        Fixed lineAscent = rotated ? bounds.upperLeft.x : -bounds.upperLeft.y;
        Fixed lineDescent = rotated ? -bounds.lowerLeft.x : bounds.lowerLeft.y;
        ascent = std::max(ascent, lineAscent);
        descent = std::max(descent, lineDescent);
        ++lines;
        at = next;
    }

    std::vector<UniCharArrayOffset> breaks;
    try {
        // One slot for each line: a text of n lines has n - 1 soft breaks, and the last slot takes
        // the end of the text.
        breaks.resize(lines);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    ItemCount breakCount = 0;
    status = ATSUGetSoftLineBreaks(layout, offset, length, static_cast<ItemCount>(breaks.size()),
                                   breaks.data(), &breakCount);
    if (status != noErr) {
        return status;
    }
    // The stored breaks must be exactly those that separate the counted lines, 2 for 3 lines. An
    // empty text or a differing count ends here with success and nothing drawn.
    if (lines == 0 || breakCount != lines - 1) {
        return noErr;
    }
    // With the end added, every entry is the end of a line, and the loop below needs no special
    // case for the last one.
    breaks[lines - 1] = end;

    // Lines are placed by the largest ascent and descent, with no leading
    // and no clipping at the box's far edge.
    auto advance = [&](Fixed by) {
        if (rotated) {
            x -= by;
        } else if (composited) {
            y -= by;
        } else {
            y += by;
        }
    };
    UniCharArrayOffset lineStart = offset;
    for (UniCharArrayOffset lineEnd : breaks) {
        // The ascent leads from the line's upper edge to its baseline, and the descent, after
        // drawing, to the next line's upper edge. Composited from y = 100 with ascent 12 and
        // descent 4, the baselines are 88 and 72.
        advance(ascent);
        status =
            ATSUDrawText(layout, lineStart, lineEnd - lineStart,
                         static_cast<ATSUTextMeasurement>(x), static_cast<ATSUTextMeasurement>(y));
        if (status != noErr) {
            return status;
        }
        advance(descent);
        lineStart = lineEnd;
    }
    return noErr;
}

// How much of a text a box can show: lines of its narrowest characters (a
// fifth of an em wide, a line an em tall) filling it, and two lines more.
// The rest is left out before fonts are matched and lines broken, so that a
// long text costs what its box shows.
UniCharCount ShownUnits(const UniChar* text, UniCharCount length, const Rect* box, SInt16 rotation,
                        Fixed size) {
    // Without a box there is nothing to measure against, so the length stays whole.
    if (!box) {
        return length;
    }
    // At least 1, so that a zero or negative size cannot break the divisions below.
    const double em = std::max(Fix2X(size), 1.0);
    const double across = rotation == 1 ? box->bottom - box->top : box->right - box->left;
    const double down = rotation == 1 ? box->right - box->left : box->bottom - box->top;
    // Size 10 in a box 100 wide and 20 high gives 2 + 2 = 4 lines of 50 + 32 = 82 characters, so
    // at most 328 units are kept. A box turned inside out counts as empty but still leaves the
    // extra lines and characters.
    const double lines = std::ceil(std::max(down, 0.0) / em) + 2;
    const double perLine = std::ceil(std::max(across, 0.0) / (0.2 * em)) + 32;
    const double shown = lines * perLine;
    // Compared as double, before the conversion, so that a huge box cannot overflow the integer
    // count.
    if (shown >= static_cast<double>(length)) {
        return length;
    }
    auto units = static_cast<UniCharCount>(shown);
    // A cut right after a high surrogate would split a pair, so that unit is dropped too.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) {
        --units;
    }
    return units;
}

} // namespace

// The setters from here on fix the value's type and with it the size ATSUI is told: 1 byte for
// Boolean, 2 for SInt16, 4 for Fixed, Fract and SInt32. Choose the one that matches the tag, as a
// converted argument compiles without complaint.
OSStatus atsuSetBooleanAttribute(ATSUStyle style, Boolean value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
OSStatus atsuSetFixedAttribute(ATSUStyle style, Fixed value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
OSStatus atsuSetFractAttribute(ATSUStyle style, Fract value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
OSStatus atsuSetIntAttribute(ATSUStyle style, SInt32 value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
OSStatus atsuSetShortAttribute(ATSUStyle style, SInt16 value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
// The pointer itself is the value; what it points to is not copied here and has to stay alive as
// long as the style uses it.
OSStatus atsuSetPtrAttribute(ATSUStyle style, void* value, ATSUAttributeTag tag) {
    return SetAttribute(style, value, tag);
}
OSStatus atsuSetColor(ATSUStyle style, RGBColor color) {
    return SetAttribute(style, color, kATSUColorTag);
}
OSStatus atsuSetBaselineClass(ATSUStyle style, UInt32 baselineClass) {
    return SetAttribute(style, baselineClass, kATSUBaselineClassTag);
}
OSStatus atsuSetPriorityJustOverride(ATSUStyle style, const ATSJustWidthDeltaEntryOverride& table) {
    return SetAttribute(style, table, kATSUPriorityJustOverrideTag);
}

// Sets all five attributes, so a clear bit turns its attribute off and does not leave it as it
// was. Bits 5 turns bold and underline on and italic, condensed and extended off.
OSStatus atsuSetQDStyleBits(ATSUStyle style, SInt16 bits) {
    Boolean values[5];
    ByteCount sizes[5];
    ATSUAttributeValuePtr pointers[5];
    for (int i = 0; i < 5; ++i) {
        values[i] = (bits & kStyleBits[i]) != 0;
        sizes[i] = 1;
        pointers[i] = &values[i];
    }
    return ATSUSetAttributes(style, 5, kStyleTags, sizes, pointers);
}

OSStatus atsuSetBooleanLayoutControl(ATSUTextLayout layout, Boolean value, ATSUAttributeTag tag) {
    return SetLayoutControl(layout, value, tag);
}
OSStatus atsuSetFixedLayoutControl(ATSUTextLayout layout, Fixed value, ATSUAttributeTag tag) {
    return SetLayoutControl(layout, value, tag);
}
OSStatus atsuSetFractLayoutControl(ATSUTextLayout layout, Fract value, ATSUAttributeTag tag) {
    return SetLayoutControl(layout, value, tag);
}
OSStatus atsuSetShortLayoutControl(ATSUTextLayout layout, SInt16 value, ATSUAttributeTag tag) {
    return SetLayoutControl(layout, value, tag);
}
// As with the style setter, only the pointer is handed over. atsuCompositedTextBox uses this to
// attach its graphics context.
OSStatus atsuSetPtrLayoutControl(ATSUTextLayout layout, void* value, ATSUAttributeTag tag) {
    return SetLayoutControl(layout, value, tag);
}
// An array parameter is really a pointer, so the template would pass the size and address of that
// pointer. The size is taken from the array type, and the parameter is passed on as it is.
OSStatus atsuSetLayoutBaselineValues(ATSUTextLayout layout, const ATSUBaselineValues values) {
    ByteCount size = sizeof(ATSUBaselineValues);
    ATSUAttributeTag tag = kATSULineBaselineValuesTag;
    ATSUAttributeValuePtr pointer = const_cast<Fixed*>(values);
    return ATSUSetLayoutControls(layout, 1, &tag, &size, &pointer);
}
OSStatus atsuSetLayoutOptions(ATSUTextLayout layout, UInt32 options) {
    return SetLayoutControl(layout, options, kATSULineLayoutOptionsTag);
}
// Ascent and descent go in one call, each a 4-byte Fixed.
OSStatus atsuSetLayoutLineSpan(ATSUTextLayout layout, Fixed ascent, Fixed descent) {
    ATSUAttributeTag tags[] = {kATSULineAscentTag, kATSULineDescentTag};
    ByteCount sizes[] = {4, 4};
    ATSUAttributeValuePtr values[] = {&ascent, &descent};
    return ATSUSetLayoutControls(layout, 2, tags, sizes, values);
}
OSStatus atsuSetFixedLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed value,
                                 ATSUAttributeTag tag) {
    return SetLineControl(layout, lineStart, value, tag);
}
OSStatus atsuSetFractLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fract value,
                                 ATSUAttributeTag tag) {
    return SetLineControl(layout, lineStart, value, tag);
}
// Written out for the same reason as atsuSetLayoutBaselineValues: the parameter is a pointer, not
// the array.
OSStatus atsuSetLineBaselineValues(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                                   const ATSUBaselineValues values) {
    ByteCount size = sizeof(ATSUBaselineValues);
    ATSUAttributeTag tag = kATSULineBaselineValuesTag;
    ATSUAttributeValuePtr pointer = const_cast<Fixed*>(values);
    return ATSUSetLineControls(layout, lineStart, 1, &tag, &size, &pointer);
}
OSStatus atsuSetLineOptions(ATSUTextLayout layout, UniCharArrayOffset lineStart, UInt32 options) {
    return SetLineControl(layout, lineStart, options, kATSULineLayoutOptionsTag);
}
OSStatus atsuSetLineSpan(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed ascent,
                         Fixed descent) {
    ATSUAttributeTag tags[] = {kATSULineAscentTag, kATSULineDescentTag};
    ByteCount sizes[] = {4, 4};
    ATSUAttributeValuePtr values[] = {&ascent, &descent};
    return ATSUSetLineControls(layout, lineStart, 2, tags, sizes, values);
}

// An attribute that was never set counts as success, with ATSUI's default as the value. A caller
// who must tell a default from a set value has to call ATSUGetAttribute directly, as
// atsuGetQDStyleBits does.
OSStatus atsuGetOneAttribute(ATSUStyle style, ATSUAttributeTag tag, ByteCount size,
                             ATSUAttributeValuePtr outValue) {
    OSStatus status = ATSUGetAttribute(style, tag, size, outValue, nullptr);
    return status == kATSUNotSetErr ? noErr : status;
}

OSStatus atsuGetOneLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, ByteCount size,
                                 ATSUAttributeValuePtr outValue) {
    OSStatus status = ATSUGetLayoutControl(layout, tag, size, outValue, nullptr);
    return status == kATSUNotSetErr ? noErr : status;
}

// Looks for the value on the line, then on the layout, and last settles for the default, so the
// result is what applies to that line.
OSStatus atsuGetOneLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                               ATSUAttributeTag tag, ByteCount size,
                               ATSUAttributeValuePtr outValue) {
    OSStatus status = ATSUGetLineControl(layout, lineStart, tag, size, outValue, nullptr);
    if (status == kATSUNotSetErr) {
        return atsuGetOneLayoutControl(layout, tag, size, outValue);
    }
    return status;
}

OSStatus atsuGetLineSpan(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed* outAscent,
                         Fixed* outDescent) {
    OSStatus status =
        atsuGetOneLineControl(layout, lineStart, kATSULineAscentTag, sizeof(Fixed), outAscent);
    // If the ascent fails, the descent is not read and *outDescent keeps its old value.
    if (status == noErr) {
        status = atsuGetOneLineControl(layout, lineStart, kATSULineDescentTag, sizeof(Fixed),
                                       outDescent);
    }
    return status;
}

// Reads the layout's own values only; spans set on single lines do not show up here.
OSStatus atsuGetLayoutLineSpan(ATSUTextLayout layout, Fixed* outAscent, Fixed* outDescent) {
    OSStatus status =
        ATSUGetLayoutControl(layout, kATSULineAscentTag, sizeof(Fixed), outAscent, nullptr);
    if (status != noErr && status != kATSUNotSetErr) {
        return status;
    }
    return atsuGetOneLayoutControl(layout, kATSULineDescentTag, sizeof(Fixed), outDescent);
}

// Gathers the bits one tag at a time. On an error the bits found so far remain in the result, so
// check the status before using it.
OSStatus atsuGetQDStyleBits(ATSUStyle style, SInt16* outBits) {
    *outBits = 0;
    for (int i = 0; i < 5; ++i) {
        Boolean value = false;
        OSStatus status = ATSUGetAttribute(style, kStyleTags[i], 1, &value, nullptr);
        // An attribute never set counts as off.
        if (status == kATSUNotSetErr) {
            continue;
        }
        if (status != noErr) {
            return status;
        }
        if (value) {
            *outBits = static_cast<SInt16>(*outBits | kStyleBits[i]);
        }
    }
    return noErr;
}

// Draws a text in one call: trims it to what the box can show, builds a temporary style and
// layout, substitutes fonts where asked, draws through DrawTextInBox and disposes of everything.
// The layout refers to the caller's text without copying it, which is enough because it does not
// outlive the call.
OSStatus atsuCompositedTextBox(const UniChar* text, UniCharCount length, const Rect* box,
                               SInt16 justification, Fract justificationFactor, SInt16 rotation,
                               Boolean fontFallback, CGContextRef context, ATSUFontID font,
                               Fixed size) {
    length = ShownUnits(text, length, box, rotation, size);
    ATSUStyle style = nullptr;
    ATSUTextLayout layout = nullptr;
    std::vector<ATSUStyle> fallbacks;
    OSStatus status = ATSUCreateStyle(&style);
    // Runs a call only while no earlier one has failed. The first error thus skips the remaining
    // steps and is what the function returns, while the disposal at the end still runs.
    auto step = [&](auto&& call) {
        if (status == noErr) {
            status = call();
        }
    };
    step([&] {
        ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag};
        ByteCount sizes[] = {sizeof(font), sizeof(size)};
        ATSUAttributeValuePtr values[] = {&font, &size};
        return ATSUSetAttributes(style, 2, tags, sizes, values);
    });
    step([&] { return atsuSetFractAttribute(style, 1, kATSUHangingInhibitFactorTag); });
    step([&] {
        // One run with the base style covers the whole text; font fallback later gives parts of it
        // other styles.
        UniCharCount runLength = length;
        return ATSUCreateTextLayoutWithTextPtr(text, 0, length, length, 1, &runLength, &style,
                                               &layout);
    });
    step([&] { return atsuSetPtrLayoutControl(layout, context, kATSUCGContextTag); });
    Fract flush = FlushFactor(justification);
    step([&] { return atsuSetLayoutOptions(layout, 1); });
    // Plain text at the line's start skips this block, and DrawTextInBox takes the line width from
    // the box itself.
    if (justificationFactor != 0 || flush != 0) {
        Fixed width =
            box ? Long2Fix(rotation == 1 ? box->bottom - box->top : box->right - box->left) : 0;
        step([&] { return atsuSetFixedLayoutControl(layout, width, kATSULineWidthTag); });
        step([&] { return atsuSetFractLayoutControl(layout, flush, kATSULineFlushFactorTag); });
        step([&] {
            return atsuSetFractLayoutControl(layout, justificationFactor,
                                             kATSULineJustificationFactorTag);
        });
        step([&] { return atsuSetLayoutOptions(layout, 32); });
    }
    if (rotation == 1) {
        step([&] { return atsuSetShortAttribute(style, 1, kATSUVerticalCharacterTag); });
        step([&] {
            // This is -90 degrees as a 16.16 Fixed number (0xFFA6 is -90 in 16 bits). It has to
            // equal the Long2Fix(-90) tested in DrawTextInBox, which draws nothing at other
            // nonzero angles.
            return atsuSetFixedLayoutControl(layout, static_cast<Fixed>(0xFFA60000),
                                             kATSULineRotationTag);
        });
    }
    // Each pass asks ATSUI for the next run from at onward that its font cannot show, gives that
    // run a style with the suggested font, and goes on behind it.
    if (fontFallback && status == noErr) {
        bool unmatched = false;
        UniCharArrayOffset at = 0;
        UniCharCount rest = length;
        while (rest > 0) {
            ATSUFontID suggested = 0;
            UniCharArrayOffset runStart = 0;
            UniCharCount runLength = 0;
            OSStatus match =
                ATSUMatchFontsToText(layout, at, rest, &suggested, &runStart, &runLength);
            if (match == kATSUFontsMatched) {
                ATSUStyle fallback = nullptr;
                // Runs that need the same font share one style, so the list grows with the number
                // of fonts, not of runs.
                for (ATSUStyle candidate : fallbacks) {
                    ATSUFontID candidateFont = 0;
                    atsuGetOneAttribute(candidate, kATSUFontTag, sizeof(candidateFont),
                                        &candidateFont);
                    if (candidateFont == suggested) {
                        fallback = candidate;
                        break;
                    }
                }
                if (!fallback) {
                    // The copy keeps the size and the other attributes of the base style; only the
                    // font is replaced.
                    match = ATSUCreateAndCopyStyle(style, &fallback);
                    if (match == noErr) {
                        // Listed before its font is set, so that the cleanup disposes of it even
                        // if that call fails.
                        fallbacks.push_back(fallback);
                        match = atsuSetIntAttribute(fallback, static_cast<SInt32>(suggested),
                                                    kATSUFontTag);
                    }
                }
                if (match == noErr) {
                    match = ATSUSetRunStyle(layout, fallback, runStart, runLength);
                }
                if (match != noErr) {
                    status = match;
                    break;
                }
            } else if (match == kATSUFontsNotMatched) {
                // No installed font was found for this run. It is passed over for now and left to
                // transient matching after the loop.
                unmatched = true;
            } else {
                // This also takes noErr, which means that the rest of the text needs no
                // substitute: the loop ends and the status stays good.
                status = match;
                break;
            }
            // With at = 0, rest = 10 and a run of 2 units at 3, the search goes on at 5 with 5
            // units left.
            UniCharArrayOffset next = runStart + runLength;
            // A run that does not lead past the current position would repeat forever.
            if (next <= at) {
                break;
            }
            rest -= next - at;
            at = next;
        }
        if (unmatched) {
            step([&] { return ATSUSetTransientFontMatching(layout, true); });
        }
    }
    step([&] { return atsuCompositedDrawTextInBox(layout, box); });
    // Reached after success and failure alike. The layout goes first, since it refers to the
    // styles disposed of after it.
    if (layout) {
        ATSUDisposeTextLayout(layout);
    }
    for (ATSUStyle fallback : fallbacks) {
        ATSUDisposeStyle(fallback);
    }
    if (style) {
        ATSUDisposeStyle(style);
    }
    return status;
}

OSStatus atsuCompositedDrawTextInBox(ATSUTextLayout layout, const Rect* box) {
    return DrawTextInBox(layout, box, true);
}

OSStatus atsuDrawTextInBox(ATSUTextLayout layout, const Rect* box) {
    return DrawTextInBox(layout, box, false);
}

OSStatus atsuSetStyleFromGrafPtr(ATSUStyle, GrafPtr, Boolean) {
    return unimpErr;
}

OSStatus atsuTextBox(const UniChar*, UniCharCount, const Rect*, SInt16, Fract, SInt16, Boolean) {
    return unimpErr;
}

namespace {

// Turns a point about the origin, counterclockwise for positive angles with y downward, then moves
// it. At 90 degrees (10, 0) becomes (0, -10), before dx and dy are added.
FixedPoint RotateAndTranslate(Fixed x, Fixed y, Fixed cos, Fixed sin, Fixed dx, Fixed dy) {
    return {FixMul(x, cos) + FixMul(y, sin) + dx, FixMul(y, cos) - FixMul(x, sin) + dy};
}

} // namespace

// Gives the four corners of a line's image. At right angles ATSUI's own rectangle is enough; at
// other angles the line is measured unrotated and the corners are turned here, since an upright
// rectangle cannot describe a slanted one.
OSStatus atsuMeasureRotatedTextImage(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                                     UniCharCount lineLength, Fixed x, Fixed y,
                                     FixedPoint* outTopLeft, FixedPoint* outTopRight,
                                     FixedPoint* outBottomRight, FixedPoint* outBottomLeft) {
    Fixed rotation = 0;
    OSStatus status =
        ATSUGetLayoutControl(layout, kATSULineRotationTag, sizeof(rotation), &rotation, nullptr);
    if (status != noErr && status != kATSUNotSetErr) {
        return status;
    }
    Rect image{};
    bool square = rotation == 0 || rotation == Long2Fix(90) || rotation == Long2Fix(-90) ||
                  rotation == Long2Fix(180) || rotation == Long2Fix(-180);
    if (square) {
        status =
            ATSUMeasureTextImage(layout, lineStart, lineLength, static_cast<ATSUTextMeasurement>(x),
                                 static_cast<ATSUTextMeasurement>(y), &image);
        if (status == noErr) {
            *outTopLeft = {Long2Fix(image.left), Long2Fix(image.top)};
            *outTopRight = {Long2Fix(image.right), Long2Fix(image.top)};
            *outBottomRight = {Long2Fix(image.right), Long2Fix(image.bottom)};
            *outBottomLeft = {Long2Fix(image.left), Long2Fix(image.bottom)};
        }
        return status;
    }
    // The layout's rotation is taken off for the measurement, at the origin so that the corners
    // turn about the line's starting point. It must be put back on every path below.
    status = atsuSetFixedLayoutControl(layout, 0, kATSULineRotationTag);
    if (status == noErr) {
        status = ATSUMeasureTextImage(layout, lineStart, lineLength, 0, 0, &image);
    }
    if (status == noErr) {
        // Degrees to radians in Fixed: 1144 / 65536 is about 0.01746, so 45 degrees becomes about
        // 0.785.
        Fixed radians = FixMul(rotation, 1144);
        Fixed cos = Frac2Fix(FracCos(radians));
        Fixed sin = Frac2Fix(FracSin(radians));
        *outTopLeft = RotateAndTranslate(Long2Fix(image.left), Long2Fix(image.top), cos, sin, x, y);
        *outTopRight =
            RotateAndTranslate(Long2Fix(image.right), Long2Fix(image.top), cos, sin, x, y);
        *outBottomRight =
            RotateAndTranslate(Long2Fix(image.right), Long2Fix(image.bottom), cos, sin, x, y);
        *outBottomLeft =
            RotateAndTranslate(Long2Fix(image.left), Long2Fix(image.bottom), cos, sin, x, y);
    }
    // Done even when measuring failed. An error from measuring is reported ahead of one from
    // restoring.
    OSStatus restored = atsuSetFixedLayoutControl(layout, rotation, kATSULineRotationTag);
    return status != noErr ? status : restored;
}

// Makes a layout for part of another's text, with the styles, soft breaks, line controls and
// layout controls of that part. The caller disposes of the clone; on failure *outClone is null.
OSStatus atsuCloneTextLayout(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                             UniCharCount lineLength, Boolean wholeLines,
                             ATSUTextLayout* outClone) {
    *outClone = nullptr;
    void* text = nullptr;
    UniCharArrayOffset offset = 0;
    UniCharCount length = 0;
    UniCharCount total = 0;
    OSStatus status = ATSUGetTextLocation(layout, &text, nullptr, &offset, &length, &total);
    if (status != noErr) {
        return status;
    }
    UniCharArrayOffset start = lineStart == kATSUFromTextBeginning ? offset : lineStart;
    UniCharCount count = lineLength == kATSUToTextEnd ? length : lineLength;
    // A start before the layout's range loses the part that lies outside: with offset 10, a start
    // of 4 and a count of 20 become 10 and 14.
    if (start < offset) {
        count = count > offset - start ? count - (offset - start) : 0;
        start = offset;
    }
    count = std::min(count, length);
    UniCharArrayOffset textEnd = offset + length;
    // Must come before the subtraction below, which is unsigned and would wrap if start lay past
    // the end.
    if (start > textEnd) {
        start = textEnd;
    }
    count = std::min<UniCharCount>(count, textEnd - start);

    std::vector<UniCharArrayOffset> breaks;
    ItemCount breakCount = 0;
    // The first call only counts the breaks; the second fills the array sized from that count.
    status = ATSUGetSoftLineBreaks(layout, offset, length, 0, nullptr, &breakCount);
    if (status == noErr) {
        breaks.resize(breakCount);
        status =
            ATSUGetSoftLineBreaks(layout, offset, length, breakCount, breaks.data(), &breakCount);
    }
    if (status != noErr) {
        return status;
    }
    // Widens the range to line edges. With breaks at 10 and 20, the range 12 to 18 becomes 10 to
    // 20. Where no break is found on a side, the layout's own start or end serves.
    if (wholeLines) {
        UniCharArrayOffset end = start + count;
        UniCharArrayOffset lastChar = end > 0 ? end - 1 : 0;
        auto after = std::lower_bound(breaks.begin(), breaks.end(), lastChar);
        end = after != breaks.end() ? *after : textEnd;
        auto before = std::upper_bound(breaks.begin(), breaks.end(), start);
        start = before != breaks.begin() ? *(before - 1) : offset;
        count = end > start ? end - start : 0;
    }
    // For the whole range ATSUI's own copy does everything.
    if (start == offset && count == length) {
        return ATSUCreateAndCopyTextLayout(layout, outClone);
    }

    ATSUTextLayout clone = nullptr;
    // The clone reads the same text buffer, so the text must outlive it too, and offsets mean the
    // same in both layouts. It starts without style runs; the loop below adds them.
    status = ATSUCreateTextLayoutWithTextPtr(static_cast<const UniChar*>(text), start, count, total,
                                             0, nullptr, nullptr, &clone);
    UniCharArrayOffset end = start + count;
    // Every run of the source that overlaps the range, clipped to it.
    for (UniCharArrayOffset at = start; status == noErr && at < end;) {
        ATSUStyle style = nullptr;
        UniCharArrayOffset runStart = 0;
        UniCharCount runLength = 0;
        status = ATSUGetRunStyle(layout, at, &style, &runStart, &runLength);
        if (status != noErr) {
            break;
        }
        UniCharArrayOffset runEnd = std::min(runStart + runLength, end);
        status = ATSUSetRunStyle(clone, style, at, runEnd - at);
        at = runEnd;
    }
    for (UniCharArrayOffset at : breaks) {
        if (status != noErr) {
            break;
        }
        // Only breaks strictly inside count, as the range's two ends already bound its first and
        // last lines.
        if (at > start && at < end) {
            status = ATSUSetSoftLineBreak(clone, at);
        }
    }
    if (status == noErr) {
        // Line controls are kept by line start: first the line at the start of the range, then one
        // for each break inside. The soft breaks must already be set, because they are what makes
        // those offsets line starts in the clone.
        status = ATSUCopyLineControls(layout, start, clone, start);
    }
    for (UniCharArrayOffset at : breaks) {
        if (status == noErr && at > start && at < end) {
            status = ATSUCopyLineControls(layout, at, clone, at);
        }
    }
    if (status == noErr) {
        status = ATSUCopyLayoutControls(layout, clone);
    }
    if (status != noErr) {
        if (clone) {
            ATSUDisposeTextLayout(clone);
        }
        return status;
    }
    *outClone = clone;
    return noErr;
}
