/*
 * Gives the sync settings views shared helpers for colour and text. The two colour setters change
 * the context's fill colour and leave it set, so they are called before the drawing that should
 * use it. Text calls also take a HIThemeTextInfo that the caller has filled in with the font.
 */
#include "Mac/Interface/Sync/ICalSyncDrawing.h"

#include "Interface/Drawing/Graphics.h"
#include "Mac/Sources/MerrowDocument.h"

#include <CoreFoundation/CFString.h>

namespace Vantrell::Merrow::Interface {

void ICalSyncDrawing::SetTextColor(CGContextRef context, bool enabled) {
    RGBColor color{0, 0, 0};
    GetThemeTextColor(enabled ? kThemeTextColorPopupButtonActive
                              : kThemeTextColorPopupButtonInactive,
                      32, true, &color);
    // QuickDraw components run from 0 to 65535 and Quartz ones from 0 to 1, so 32768 becomes about
    // 0.5.
    CGContextSetRGBFillColor(context, color.red / 65535.0, color.green / 65535.0,
                             color.blue / 65535.0, 1.0);
}

void ICalSyncDrawing::DrawText(CGContextRef context, CFStringRef text, const CGRect& box,
                               HIThemeTextInfo& info) {
    HIThemeDrawTextBox(text, &box, &info, context, kHIThemeOrientationNormal);
}

void ICalSyncDrawing::FillHighlight(CGContextRef context, const CGRect& rect, float alpha) {
    CGContextSetRGBFillColor(context, 0.407, 0.435, 0.862, alpha);
    CGContextFillRect(context, rect);
}

float ICalSyncDrawing::BulletSize(HIThemeTextInfo& info) {
    CGFloat width = 0;
    CGFloat height = 0;
    CGFloat baseline = 0;
    HIThemeGetTextDimensions(CFSTR("A"), 100, &info, &width, &height, &baseline);
    // A measured height of 15 gives a bullet of 11.
    return float(height) - 4;
}

void ICalSyncDrawing::SetWishColor(CGContextRef context, MerrowDocument& document,
                                   const Wish& wish) {
    const RGBColor color = document.GetWishColor(wish);
    CGContextSetRGBFillColor(context, color.red / 65535.0, color.green / 65535.0,
                             color.blue / 65535.0, 1.0);
}

} // namespace Vantrell::Merrow::Interface
