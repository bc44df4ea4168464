// Menus on the screen: the menu bar along the top of the screen and the
// menus that open from it or pop up, tracked with the mouse.
#pragma once

#include <Carbon/HIGeometry.h>
#include <MacTypes.h>

typedef struct OpaqueWindowPtr* WindowRef;

namespace Carbon::Internal {

// A mouse-down in the menu bar at the global point: opens the menu under
// it and tracks the mouse until it goes up. False when no menu title is
// under the point.
bool TrackMenuBar(HIPoint global);

// A shown window outside the window list, with no title bar, at the global
// content bounds; one reference for the caller (Carbon::ReleaseHIObject).
WindowRef CreateScreenWindow(const Rect& bounds);

} // namespace Carbon::Internal
