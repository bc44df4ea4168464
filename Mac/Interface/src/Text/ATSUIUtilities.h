// One-value setters and getters over ATSUI styles, layout controls and line
// controls, and text boxes: a run of text broken into lines that fit a box
// and drawn from its top down. Every function returns a status and throws
// nothing.
#pragma once

#include <Carbon/ATSUnicode.h>
#include <CoreGraphics/CGContext.h>

struct RGBColor;

// A port's text settings. Nothing here keeps QuickDraw ports with text
// state, so the port flavour answers unimpErr.
typedef struct OpaqueGrafPtr* GrafPtr;

// One entry of the priority justification override table.
struct ATSJustPriorityWidthDelta {
    Fixed beforeGrowLimit;
    Fixed beforeShrinkLimit;
    Fixed afterGrowLimit;
    Fixed afterShrinkLimit;
    UInt16 growFlags;
    UInt16 shrinkFlags;
};
struct ATSJustWidthDeltaEntryOverride {
    ATSJustPriorityWidthDelta entries[4];
};
typedef Fixed ATSUBaselineValues[32];

OSStatus atsuSetBooleanAttribute(ATSUStyle style, Boolean value, ATSUAttributeTag tag);
OSStatus atsuSetFixedAttribute(ATSUStyle style, Fixed value, ATSUAttributeTag tag);
OSStatus atsuSetFractAttribute(ATSUStyle style, Fract value, ATSUAttributeTag tag);
OSStatus atsuSetIntAttribute(ATSUStyle style, SInt32 value, ATSUAttributeTag tag);
OSStatus atsuSetShortAttribute(ATSUStyle style, SInt16 value, ATSUAttributeTag tag);
OSStatus atsuSetPtrAttribute(ATSUStyle style, void* value, ATSUAttributeTag tag);
OSStatus atsuSetColor(ATSUStyle style, RGBColor color);
OSStatus atsuSetBaselineClass(ATSUStyle style, UInt32 baselineClass);
OSStatus atsuSetPriorityJustOverride(ATSUStyle style, const ATSJustWidthDeltaEntryOverride& table);
// Bold 1, italic 2, underline 4, condensed 32, extended 64; outline and
// shadow have no attribute.
OSStatus atsuSetQDStyleBits(ATSUStyle style, SInt16 bits);

OSStatus atsuSetBooleanLayoutControl(ATSUTextLayout layout, Boolean value, ATSUAttributeTag tag);
OSStatus atsuSetFixedLayoutControl(ATSUTextLayout layout, Fixed value, ATSUAttributeTag tag);
OSStatus atsuSetFractLayoutControl(ATSUTextLayout layout, Fract value, ATSUAttributeTag tag);
OSStatus atsuSetShortLayoutControl(ATSUTextLayout layout, SInt16 value, ATSUAttributeTag tag);
OSStatus atsuSetPtrLayoutControl(ATSUTextLayout layout, void* value, ATSUAttributeTag tag);
OSStatus atsuSetLayoutBaselineValues(ATSUTextLayout layout, const ATSUBaselineValues values);
OSStatus atsuSetLayoutOptions(ATSUTextLayout layout, UInt32 options);
OSStatus atsuSetLayoutLineSpan(ATSUTextLayout layout, Fixed ascent, Fixed descent);
OSStatus atsuSetFixedLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed value,
                                 ATSUAttributeTag tag);
OSStatus atsuSetFractLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fract value,
                                 ATSUAttributeTag tag);
OSStatus atsuSetLineBaselineValues(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                                   const ATSUBaselineValues values);
OSStatus atsuSetLineOptions(ATSUTextLayout layout, UniCharArrayOffset lineStart, UInt32 options);
OSStatus atsuSetLineSpan(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed ascent,
                         Fixed descent);

// Getters: an unset value is not an error (the out value then holds the
// default); a line without its own control reads the layout's.
OSStatus atsuGetOneAttribute(ATSUStyle style, ATSUAttributeTag tag, ByteCount size,
                             ATSUAttributeValuePtr outValue);
OSStatus atsuGetOneLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, ByteCount size,
                                 ATSUAttributeValuePtr outValue);
OSStatus atsuGetOneLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                               ATSUAttributeTag tag, ByteCount size,
                               ATSUAttributeValuePtr outValue);
OSStatus atsuGetLineSpan(ATSUTextLayout layout, UniCharArrayOffset lineStart, Fixed* outAscent,
                         Fixed* outDescent);
OSStatus atsuGetLayoutLineSpan(ATSUTextLayout layout, Fixed* outAscent, Fixed* outDescent);
OSStatus atsuGetQDStyleBits(ATSUStyle style, SInt16* outBits);

// Justification: −1 flush right, 1 centred, anything else flush left.
// Rotation 1 turns the lines −90 degrees. The composited flavour draws into
// the context in the font and size given, in the context's fill colour,
// from the box's bottom in a y-up user space (flip a y-down context about
// the box first); a word longer than the box is broken inside it.
OSStatus atsuCompositedTextBox(const UniChar* text, UniCharCount length, const Rect* box,
                               SInt16 justification, Fract justificationFactor, SInt16 rotation,
                               Boolean fontFallback, CGContextRef context, ATSUFontID font,
                               Fixed size);
OSStatus atsuCompositedDrawTextInBox(ATSUTextLayout layout, const Rect* box);
// The port flavour: lines from the box's top down; a word longer than the
// box is an error (kATSULineBreakInWord) and nothing is drawn.
OSStatus atsuDrawTextInBox(ATSUTextLayout layout, const Rect* box);
OSStatus atsuSetStyleFromGrafPtr(ATSUStyle style, GrafPtr port, Boolean clearFirst);
OSStatus atsuTextBox(const UniChar* text, UniCharCount length, const Rect* box,
                     SInt16 justification, Fract justificationFactor, SInt16 rotation,
                     Boolean fontFallback);

// The four corners of the line's image drawn at (x, y), turned as the
// layout's rotation says.
OSStatus atsuMeasureRotatedTextImage(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                                     UniCharCount lineLength, Fixed x, Fixed y,
                                     FixedPoint* outTopLeft, FixedPoint* outTopRight,
                                     FixedPoint* outBottomRight, FixedPoint* outBottomLeft);
// A new layout over part of the layout's text (−1: from the text's start,
// to its end), with the same runs, soft breaks and controls; with
// wholeLines the range grows to the soft breaks around it.
OSStatus atsuCloneTextLayout(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                             UniCharCount lineLength, Boolean wholeLines, ATSUTextLayout* outClone);
