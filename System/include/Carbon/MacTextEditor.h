// Text boxes of the text editor: a string laid out in an ATSUI style,
// wrapped to a QuickDraw box and drawn from the box's top down, or only
// measured.
#pragma once

#include <Carbon/ATSUnicode.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>

typedef UInt32 TXNTextBoxOptions;
enum : TXNTextBoxOptions {
    kTXNSetFlushnessMask = 1 << 0,
    kTXNSetJustificationMask = 1 << 1,
    kTXNUseFontFallBackMask = 1 << 2,
    kTXNRotateTextMask = 1 << 3,
    kTXNUseVerticalTextMask = 1 << 4,
    kTXNDontUpdateBoxRectMask = 1 << 5,
    kTXNDontDrawTextMask = 1 << 6,
    kTXNUseCGContextRefMask = 1 << 7,
};

struct TXNTextBoxOptionsData {
    TXNTextBoxOptions optionTags;
    Fract flushness;
    Fract justification;
    Fixed rotation;
    void* options; // the Quartz context with kTXNUseCGContextRefMask
};

// Wraps the text to the box's width (a word longer than a line breaks
// inside it) and, unless told not to, draws it into the options' context,
// whose user space is y-down like the box, in the context's fill colour.
// The box's bottom moves to the end of the text unless told not to. With
// nothing to draw into and drawing asked for: paramErr.
OSStatus TXNDrawCFStringTextBox(CFStringRef text, Rect* ioBox, ATSUStyle style,
                                const TXNTextBoxOptionsData* options);
