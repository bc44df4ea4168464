// Text views: a view over a text object of the text editor (MLTE), which
// holds multi-line text that wraps at the view's width, its selection, one
// style for the whole text, a background, and a count of the changes made
// to the text. The view scrolls through the scrollable protocol
// (HIScrollView.h). Keys that reach the focused view edit the text (Return
// and Tab are text here); with the command support flags set, cut, copy,
// paste, clear and select all arrive as commands.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacTextEditor.h>
#include <Carbon/QuickDraw.h>
#include <CoreServices/MacMemory.h>

typedef struct OpaqueTXNObject* TXNObject;
using TXNOffset = UInt32;
using TXNFrameOptions = UInt32;
using TXNDataType = OSType;
using TXNAttributeTag = OSType;
using TXNControlTag = OSType;
using TXNCountOptions = UInt32;
using TXNRectKey = UInt32;
using TXNCommandEventSupportOptions = OptionBits;
using TXNBackgroundType = UInt32;

enum : TXNOffset {
    kTXNStartOffset = 0,
    kTXNEndOffset = 0x7FFFFFFF,
};
enum : TXNFrameOptions {
    kTXNDontDrawSelectionWhenInactiveMask = 1U << 13,
    kTXNMonostyledTextMask = 1U << 17,
    kTXNDoFontSubstitutionMask = 1U << 22,
};
enum : TXNDataType { kTXNUnicodeTextData = 'utxt' };
// Type attributes: the size as a Fixed, the colour as an RGBColor pointer,
// the ATSUI font.
enum : TXNAttributeTag {
    kTXNQDFontSizeAttribute = 'size',
    kTXNQDFontColorAttribute = 'klor',
    kTXNATSUIFontIDAttribute = 261,
};
struct TXNTypeAttributes {
    TXNAttributeTag tag;
    ByteCount size;
    union {
        UInt32 dataValue;
        const void* dataPtr;
    } data;
};
enum : TXNBackgroundType { kTXNBackgroundTypeRGB = 1 };
struct TXNBackground {
    TXNBackgroundType bgType;
    union {
        RGBColor color;
    } bg;
};
enum : TXNRectKey {
    kTXNViewRectKey = 0,
    kTXNDestinationRectKey = 1,
    kTXNTextRectKey = 2,
};
enum : TXNCountOptions {
    kTXNTextInputCountMask = 1U << 0,
    kTXNRunCountMask = 1U << 1,
    kTXNAllCountMask = kTXNTextInputCountMask | kTXNRunCountMask,
};
enum : TXNControlTag { kTXNDisableDragAndDropTag = 'drag' };
union TXNControlData {
    UInt32 uValue;
    SInt32 sValue;
};
enum : TXNCommandEventSupportOptions {
    kTXNSupportEditCommandProcessing = 1U << 0,
    kTXNSupportEditCommandUpdating = 1U << 1,
    kTXNSupportSpellCheckCommandProcessing = 1U << 2,
    kTXNSupportSpellCheckCommandUpdating = 1U << 3,
};

// A new text view (outside any tree) with an empty text; the frame options
// are kept (monostyled text is the only kind).
OSStatus HITextViewCreate(const HIRect* bounds, OptionBits options, TXNFrameOptions frameOptions,
                          HIViewRef* outView);
// The view's text object (null for another view), which lives as long as
// the view.
TXNObject HITextViewGetTXNObject(HIViewRef view);

// The text from start to end (kTXNEndOffset: the end) as UTF-16 in a new
// handle that the caller disposes of. Only kTXNUnicodeTextData.
OSStatus TXNGetDataEncoded(TXNObject object, TXNOffset start, TXNOffset end, Handle* outData,
                           TXNDataType encoding);
// Replaces the range with the UTF-16 data; the caret follows it.
OSStatus TXNSetData(TXNObject object, TXNDataType type, const void* data, ByteCount size,
                    TXNOffset start, TXNOffset end);
void TXNGetSelection(TXNObject object, TXNOffset* outStart, TXNOffset* outEnd);
OSStatus TXNSetSelection(TXNObject object, TXNOffset start, TXNOffset end);
void TXNSelectAll(TXNObject object);
// Scrolls the view so that the selection's end (or start) is in sight.
void TXNShowSelection(TXNObject object, Boolean showEnd);
// Sets the style of the whole text (the range is not looked at): size,
// colour and font (the font is kept; the text shows in the system family).
OSStatus TXNSetTypeAttributes(TXNObject object, ItemCount count,
                              const TXNTypeAttributes* attributes, TXNOffset start, TXNOffset end);
OSStatus TXNSetBackground(TXNObject object, const TXNBackground* background);
// The view's bounds, the destination (the view's width, the text's height
// and more) and the laid-out text, in the view's coordinates.
OSStatus TXNGetHIRect(TXNObject object, TXNRectKey key, HIRect* outRect);
// How many times the text changed (typing, cut, paste, clear, set data).
OSStatus TXNGetActionChangeCount(TXNObject object, TXNCountOptions options, ItemCount* outCount);
// The edits through the clipboard. Cut copies before it clears.
OSStatus TXNCut(TXNObject object);
OSStatus TXNCopy(TXNObject object);
OSStatus TXNPaste(TXNObject object);
OSStatus TXNClear(TXNObject object);
// Whether the clipboard holds text.
Boolean TXNIsScrapPastable(TXNObject object);
// kTXNDisableDragAndDropTag: a nonzero value turns dragging the text off.
OSStatus TXNSetTXNObjectControls(TXNObject object, Boolean clearAll, ItemCount count,
                                 const TXNControlTag tags[], const TXNControlData data[]);
// Which commands the view handles itself: the edit commands with the edit
// flags (processing, status updating), and the spelling switch 'aspc' with
// the spelling flags (toggling it; enabling its item, checked when on).
OSStatus TXNSetCommandEventSupport(TXNObject object, TXNCommandEventSupportOptions options);
TXNCommandEventSupportOptions TXNGetCommandEventSupport(TXNObject object);
// With the switch on, the words the spell checker (Carbon/Spelling.h) finds
// misspelt are underlined in red, but for the word the person is still
// typing, and a contextual click on one offers up to five suggestions,
// "Ignore Spelling" and "Learn Spelling". The checker never changes the
// text: a suggestion chosen replaces the word as typed text does ('text' 1
// to the view). Off, or without a dictionary, nothing is marked.
OSStatus TXNSetSpellCheckAsYouType(TXNObject object, Boolean checkSpelling);
Boolean TXNGetSpellCheckAsYouType(TXNObject object);
