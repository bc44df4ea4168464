// The window frame's geometry and drawing, shared by the window server (which
// finds the parts under the mouse) and the compositor (which draws them).
#pragma once

#include <Carbon/HITheme.h>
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
// Draws a sheet's edge over its content: a line along its sides and bottom,
// where it meets the parent window's content it covers.
void DrawSheetEdge(WindowRef window, CGContextRef context);

// Theme text with the caller's record (wrapping, flushness, truncation)
// through the installed engine: the measure (false without an engine; width
// 0 measures one line), and drawing in the context's fill colour.
bool MeasureThemeTextBox(CFStringRef text, CGFloat width, HIThemeTextInfo& info, CGSize& outSize,
                         CGFloat& outBaseline);
void DrawThemeTextBox(CFStringRef text, CGRect box, HIThemeTextInfo& info, CGContextRef context);

// Begins a path of a rectangle with corners of the radius (at most half
// its sides) for the caller to fill or stroke.
void AddRoundedRectPath(CGContextRef context, CGRect r, CGFloat radius);

} // namespace Carbon::Internal
