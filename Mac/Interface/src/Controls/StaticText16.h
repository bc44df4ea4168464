// MacFramework::StaticText16: measuring and drawing wrapped text for
// custom views, in a text style's theme font or, for a font the program
// chose, with ATSUI.
#pragma once

#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>

namespace MacFramework {

class TextFontStyle;

class StaticText16 {
public:
    // The height of the text wrapped at the width; one line for no width or
    // no text, and a line more for a text that ends in a carriage return.
    static short ComputeTextHeight(TextFontStyle& style, CFStringRef text, short width);
    static float ComputeTextHeight(TextFontStyle& style, CFStringRef text, float width);
    // Nothing for an empty text or box; the background (when given) fills the
    // box first. Flushness as a Fract: one half centres, one flushes right.
    static void DrawTextBox(CGContextRef context, TextFontStyle& style, CFStringRef text,
                            const Rect& box, const RGBColor* background, long flushness,
                            short justification);
    static void DrawTextBoxInternal(CGContextRef context, TextFontStyle& style, CFStringRef text,
                                    const Rect& box, long flushness, short justification);
};

} // namespace MacFramework
