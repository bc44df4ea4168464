// Drawing a window's proxy icon inside its frame.
#pragma once

#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>

namespace Carbon::Internal {

// Draws the proxy icon, when the window has one, just left of the title
// as the frame centres it in the title rectangle.
// The width the proxy icon takes beside the title with its gap; 0 for a
// window without one.
CGFloat WindowProxyIconRoom(WindowRef window);

void DrawWindowProxyIcon(WindowRef window, CGRect titleRect, ThemeFontID titleFont,
                         ThemeDrawState state, CGContextRef context);

} // namespace Carbon::Internal
