/*
 * Measures and draws wrapped text without a control of its own. ComputeTextHeight lets MLTE lay
 * the text out in a very tall box without drawing and reads the height from the box it gets back.
 * DrawTextBox turns away empty input and paints the background, then DrawTextBoxInternal picks the
 * renderer: ATSUI for a style whose font is kProgramFont, HITheme for the others. The methods are
 * static and keep nothing between calls.
 */
#include "Interface/Controls/StaticText16.h"

#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/ATSUIUtilities.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Text/ThemeTextInfo.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/MacTextEditor.h>
#include <CoreFoundation/CFString.h>

#include <cmath>
#include <vector>

namespace MacFramework {

namespace {

// A Fract has 30 fraction bits, so 1.0 is 1 << 30 and one half is 1 << 29.
constexpr long kFractOne = 0x40000000;
constexpr long kFractHalf = 0x20000000;

} // namespace

short StaticText16::ComputeTextHeight(TextFontStyle& style, CFStringRef text, short width) {
    // The null test has to come before CFStringGetLength, which must not be given a null string.
    if (width < 1 || !text || CFStringGetLength(text) == 0) {
        return static_cast<short>(style.GetQDAscent() + style.GetQDDescent());
    }
    // The bottom starts at the largest short so the box doesn't limit the text. MLTE then sets it
    // to the laid-out height, and as the top is 0, bottom is the height itself.
    Rect box{0, 0, 32767, width};
    TXNTextBoxOptionsData options{kTXNUseFontFallBackMask | kTXNDontDrawTextMask, 0, 0, 0, nullptr};
    ThrowIfError(TXNDrawCFStringTextBox(text, &box, style.GetATSUStyle(), &options));
    CFIndex length = CFStringGetLength(text);
    // 13 is the carriage return. The empty line after it is added by hand: a box 32 high with
    // leading 1, ascent 12 and descent 3 becomes 48.
    if (CFStringGetCharacterAtIndex(text, length - 1) == 13) {
        box.bottom = static_cast<short>(box.bottom + style.GetQDLeading() + style.GetQDAscent() +
                                        style.GetQDDescent());
    }
    return box.bottom;
}

float StaticText16::ComputeTextHeight(TextFontStyle& style, CFStringRef text, float width) {
    // Dropping the fraction, 120.9 to 120, keeps the text from being measured wider than its room.
    return ComputeTextHeight(style, text, static_cast<short>(std::trunc(width)));
}

void StaticText16::DrawTextBox(CGContextRef context, TextFontStyle& style, CFStringRef text,
                               const Rect& box, const RGBColor* background, long flushness,
                               short justification) {
    if (!text || CFStringGetLength(text) == 0 || box.right <= box.left || box.bottom <= box.top) {
        return;
    }
    if (background) {
        // The saved state keeps the background's fill colour from being used for the text drawn
        // next.
        CGContextSaveGState(context);
        CGContextSetRGBFillColor(context, background->red / 65535.0, background->green / 65535.0,
                                 background->blue / 65535.0, 1);
        CGContextFillRect(
            context, CGRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top));
        CGContextRestoreGState(context);
    }
    DrawTextBoxInternal(context, style, text, box, flushness, justification);
}

void StaticText16::DrawTextBoxInternal(CGContextRef context, TextFontStyle& style, CFStringRef text,
                                       const Rect& box, long flushness, short) {
    if (style.GetThemeFontID() == TextFontStyle::kProgramFont) {
        Vantrell::Graphics::Scope scope(context);
        // Mirroring y to top + bottom - y lands the box on itself: with 10 and 30, the edges trade
        // places.
        scope.Flip(0, static_cast<float>(box.top + box.bottom));
        CFIndex length = CFStringGetLength(text);
        std::vector<UniChar> units(static_cast<std::size_t>(length));
        CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
        // The size goes in as Fixed, with the whole part in the upper 16 bits: 12 becomes
        // 0x000C0000.
        ThrowIfError(atsuCompositedTextBox(units.data(), static_cast<UniCharCount>(length), &box, 0,
                                           0, 0, true, context, style.GetATSUFontID(),
                                           static_cast<Fixed>(style.GetFontSize()) << 16));
        return;
    }
    CGRect rect = CGRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top);
    Vantrell::Interface::ThemeTextInfo info(style.GetThemeFontID(), kThemeStateActive);
    info.horizontalFlushness = flushness == kFractHalf  ? kHIThemeTextHorizontalFlushCenter
                               : flushness == kFractOne ? kHIThemeTextHorizontalFlushRight
                                                        : kHIThemeTextHorizontalFlushLeft;
    ThrowIfError(HIThemeDrawTextBox(text, &rect, &info, context, kHIThemeOrientationNormal));
}

} // namespace MacFramework
