// The window frame's geometry and drawing, shared by the window server (which
// finds the parts under the mouse) and the compositor (which draws them).
#pragma once

#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGContext.h>

namespace Carbon::Internal {

// The title-bar widgets, in the order they sit from the left.
enum class TitleWidget { kClose = 0, kCollapse = 1, kZoom = 2 };

// A widget's rectangle in the structure's coordinates for a title bar of
// that height.
CGRect TitleWidgetRect(short titleBarHeight, TitleWidget widget);
// The grow box: the content's bottom-right corner, in the same coordinates
// as the content rectangle given.
CGRect GrowBoxRect(CGRect content);
// Draws the title bar (background, widgets, title) in the structure's
// y-down coordinates.
void DrawWindowFrame(WindowRef window, CGContextRef context);
// Draws the grow box of a resizable window over its content.
void DrawWindowGrowBox(WindowRef window, CGContextRef context);

} // namespace Carbon::Internal
