// The window toolbar in the window's frame: the band it takes below the
// title bar, its drawing and the clicks on its items.
#pragma once

#include <Carbon/HIToolbar.h>
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>

#include <optional>

namespace Carbon::Internal {

// The height of the window's shown toolbar (0 with none shown).
short ToolbarHeight(WindowRef window);
// Draws the toolbar into the band (structure coordinates, y down).
void DrawWindowToolbar(WindowRef window, CGRect band, CGContextRef context);
// The item under the point of the band, and where it is.
HIToolbarItemRef ToolbarItemAt(WindowRef window, CGRect band, CGPoint point, CGRect* outRect);

} // namespace Carbon::Internal
