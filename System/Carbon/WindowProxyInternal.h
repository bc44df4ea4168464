// Drawing a window's proxy icon inside its frame.
#pragma once

#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>

namespace Carbon::Internal {

// Draws the proxy icon, when the window has one, just left of the title
// as the frame centres it in the title rectangle.
// The width of the window's title in the font, in whole points; false when
// it has none or there is nothing to measure with.
bool MeasureWindowTitle(WindowRef window, ThemeFontID font, CGFloat& width);

// The width the proxy icon takes beside the title with its gap; 0 for a
// window without one.
CGFloat WindowProxyIconRoom(WindowRef window);

void DrawWindowProxyIcon(WindowRef window, CGRect titleRect, ThemeFontID titleFont,
                         CGContextRef context);

} // namespace Carbon::Internal
