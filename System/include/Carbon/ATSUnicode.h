// Styled Unicode text layout: styles (attribute tables), text layouts over
// the caller's UTF-16 buffer with style runs, layout and line controls,
// line breaking, glyph bounds, font matching, and drawing into the Quartz
// context a layout carries. Coordinates are y-up as Quartz draws text: a
// line is drawn with its baseline at the given point, and glyph bounds are
// given with y growing downward from the baseline.
#pragma once

#include <Carbon/Fonts.h>
#include <CoreServices/FixMath.h>
#include <MacErrors.h>
#include <MacTypes.h>

typedef struct OpaqueATSUStyle* ATSUStyle;
typedef struct OpaqueATSUTextLayout* ATSUTextLayout;
typedef UInt32 ATSUAttributeTag;
typedef void* ATSUAttributeValuePtr;
typedef const void* ConstATSUAttributeValuePtr;
typedef UInt32 UniCharArrayOffset;
typedef UInt32 ATSUTextMeasurement;
typedef const UniChar* ConstUniCharArrayPtr;
typedef UniChar* UniCharArrayPtr;

enum : ATSUAttributeTag {
    // Line and layout controls.
    kATSULineWidthTag = 1,
    kATSULineRotationTag = 2,
    kATSULineDirectionTag = 3,
    kATSULineJustificationFactorTag = 4,
    kATSULineFlushFactorTag = 5,
    kATSULineBaselineValuesTag = 6,
    kATSULineLayoutOptionsTag = 7,
    kATSULineAscentTag = 8,
    kATSULineDescentTag = 9,
    kATSUCGContextTag = 32767,
    // Style attributes.
    kATSUQDBoldfaceTag = 256,
    kATSUQDItalicTag = 257,
    kATSUQDUnderlineTag = 258,
    kATSUQDCondensedTag = 259,
    kATSUQDExtendedTag = 260,
    kATSUFontTag = 261,
    kATSUSizeTag = 262,
    kATSUColorTag = 263,
    kATSUVerticalCharacterTag = 265,
    kATSUHangingInhibitFactorTag = 271,
    kATSUBaselineClassTag = 274,
    kATSUPriorityJustOverrideTag = 275,
};

enum : UInt32 {
    kATSUFromTextBeginning = 0xFFFFFFFF,
    kATSUToTextEnd = 0xFFFFFFFF,
    // As a line width: the layout's line-width control, or no limit.
    kATSUUseLineControlWidth = 0x7FFFFFFF,
};
enum : UInt32 { kATSUseFractionalOrigins = 2 };
enum : UInt32 { kATSUStronglyVertical = 1 };

// A line's image bounds as four corners (Fixed).
struct ATSTrapezoid {
    FixedPoint upperLeft;
    FixedPoint upperRight;
    FixedPoint lowerRight;
    FixedPoint lowerLeft;
};

// Styles. An unset attribute reads as its default with kATSUNotSetErr:
// the application font, 12 point, plain, black. Attribute sizes are
// checked: a wrong size gives kATSUInvalidAttributeSizeErr, and nothing of
// the call is applied.
OSStatus ATSUCreateStyle(ATSUStyle* outStyle);
OSStatus ATSUCreateAndCopyStyle(ATSUStyle style, ATSUStyle* outStyle);
OSStatus ATSUDisposeStyle(ATSUStyle style);
OSStatus ATSUClearStyle(ATSUStyle style);
OSStatus ATSUCopyAttributes(ATSUStyle source, ATSUStyle destination);
OSStatus ATSUSetAttributes(ATSUStyle style, ItemCount count, const ATSUAttributeTag tags[],
                           const ByteCount sizes[], const ATSUAttributeValuePtr values[]);
OSStatus ATSUGetAttribute(ATSUStyle style, ATSUAttributeTag tag, ByteCount expectedSize,
                          ATSUAttributeValuePtr outValue, ByteCount* outActualSize);

// Layouts over the caller's buffer, which must outlive the layout. The run
// lengths must add up to the text length; kATSUToTextEnd as the last run's
// length means the rest.
OSStatus ATSUCreateTextLayoutWithTextPtr(ConstUniCharArrayPtr text, UniCharArrayOffset offset,
                                         UniCharCount length, UniCharCount totalLength,
                                         ItemCount runCount, const UniCharCount runLengths[],
                                         ATSUStyle styles[], ATSUTextLayout* outLayout);
OSStatus ATSUCreateAndCopyTextLayout(ATSUTextLayout layout, ATSUTextLayout* outLayout);
OSStatus ATSUDisposeTextLayout(ATSUTextLayout layout);
OSStatus ATSUGetTextLocation(ATSUTextLayout layout, void** outText, Boolean* outIsHandle,
                             UniCharArrayOffset* outOffset, UniCharCount* outLength,
                             UniCharCount* outTotalLength);
OSStatus ATSUSetRunStyle(ATSUTextLayout layout, ATSUStyle style, UniCharArrayOffset start,
                         UniCharCount length);
// The style run that holds the offset.
OSStatus ATSUGetRunStyle(ATSUTextLayout layout, UniCharArrayOffset offset, ATSUStyle* outStyle,
                         UniCharArrayOffset* outRunStart, UniCharCount* outRunLength);
OSStatus ATSUSetTransientFontMatching(ATSUTextLayout layout, Boolean on);

OSStatus ATSUSetLayoutControls(ATSUTextLayout layout, ItemCount count,
                               const ATSUAttributeTag tags[], const ByteCount sizes[],
                               const ATSUAttributeValuePtr values[]);
OSStatus ATSUGetLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, ByteCount expectedSize,
                              ATSUAttributeValuePtr outValue, ByteCount* outActualSize);
OSStatus ATSUCopyLayoutControls(ATSUTextLayout source, ATSUTextLayout destination);
// Line controls belong to the line that starts at the offset.
OSStatus ATSUSetLineControls(ATSUTextLayout layout, UniCharArrayOffset lineStart, ItemCount count,
                             const ATSUAttributeTag tags[], const ByteCount sizes[],
                             const ATSUAttributeValuePtr values[]);
OSStatus ATSUGetLineControl(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                            ATSUAttributeTag tag, ByteCount expectedSize,
                            ATSUAttributeValuePtr outValue, ByteCount* outActualSize);
OSStatus ATSUCopyLineControls(ATSUTextLayout source, UniCharArrayOffset sourceLineStart,
                              ATSUTextLayout destination, UniCharArrayOffset destinationLineStart);

// The end of the line that starts at the offset and fits the width (Fixed;
// kATSUUseLineControlWidth for the layout's). Lines end at line ends, and
// otherwise after the last word that fits; a word longer than the line is
// broken inside and gives kATSULineBreakInWord with the break still set.
OSStatus ATSUBreakLine(ATSUTextLayout layout, UniCharArrayOffset lineStart,
                       ATSUTextMeasurement width, Boolean useAsSoftBreak,
                       UniCharArrayOffset* outBreak);
// Breaks the range into lines, setting soft breaks; outCount gets the
// number of breaks set.
OSStatus ATSUBatchBreakLines(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                             ATSUTextMeasurement width, ItemCount* outCount);
OSStatus ATSUSetSoftLineBreak(ATSUTextLayout layout, UniCharArrayOffset offset);
OSStatus ATSUClearSoftLineBreaks(ATSUTextLayout layout, UniCharArrayOffset start,
                                 UniCharCount length);
// The soft breaks within the range, in order; with a null array only the
// count.
OSStatus ATSUGetSoftLineBreaks(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                               ItemCount maxCount, UniCharArrayOffset outBreaks[],
                               ItemCount* outCount);

// One trapezoid around the range drawn with its first baseline at (x, y):
// upper y = y − ascent, lower y = y + descent (+ the height of the further
// lines when the range holds line ends); rotated −90 degrees, x and y swap
// as the line does.
OSStatus ATSUGetGlyphBounds(ATSUTextLayout layout, ATSUTextMeasurement x, ATSUTextMeasurement y,
                            UniCharArrayOffset start, UniCharCount length, UInt16 boundsType,
                            ItemCount maxBounds, ATSTrapezoid outBounds[], ItemCount* outCount);
// The ink rectangle of the line drawn at (x, y), in the same orientation.
OSStatus ATSUMeasureTextImage(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                              ATSUTextMeasurement x, ATSUTextMeasurement y, Rect* outRect);
// Draws the range as one line with its baseline at (x, y) into the
// layout's context (kATSUCGContextTag; paramErr without one), in the
// style's colour when set, else the context's fill colour. A line width
// with a flush factor places the line within the width.
OSStatus ATSUDrawText(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                      ATSUTextMeasurement x, ATSUTextMeasurement y);

// The next run of the range that the run's font cannot draw: with
// kATSUFontsMatched another installed font can (outFont), with
// kATSUFontsNotMatched none can; noErr when every character is drawable.
OSStatus ATSUMatchFontsToText(ATSUTextLayout layout, UniCharArrayOffset start, UniCharCount length,
                              ATSUFontID* outFont, UniCharArrayOffset* outChangedOffset,
                              UniCharCount* outChangedLength);
