// What the calendar sync settings' three views draw alike: names in a theme
// text colour, the drop highlight's blue, and a task's bullet in its
// section's colour.
#pragma once

#include "Engine/Wish.h"

#include <Carbon/HITheme.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGContext.h>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class ICalSyncDrawing {
public:
    // The theme's text colour for active (enabled) or inactive popup
    // buttons, as the fill colour.
    static void SetTextColor(CGContextRef context, bool enabled);
    static void DrawText(CGContextRef context, CFStringRef text, const CGRect& box,
                         HIThemeTextInfo& info);
    // The drop highlight's colour at the alpha.
    static void FillHighlight(CGContextRef context, const CGRect& rect, float alpha);
    // The side of a bullet: the height of "A" in the font, less 4.
    static float BulletSize(HIThemeTextInfo& info);
    static void SetWishColor(CGContextRef context, MerrowDocument& document, const Wish& wish);
};

} // namespace Vantrell::Merrow::Interface
