// Menus on the screen: the menu bar along the top of the screen and the
// menus that open from it or pop up, tracked with the mouse.
#pragma once

#include <Carbon/HIGeometry.h>
#include <Carbon/Menus.h>
#include <MacTypes.h>

typedef struct OpaqueWindowPtr* WindowRef;

namespace Carbon::Internal {

// A mouse-down in the menu bar at the global point: opens the menu under
// it and tracks the mouse until it goes up. False when no menu title is
// under the point.
bool TrackMenuBar(HIPoint global);

// What a person chose in a menu: the menu and item (no menu for nothing),
// and the item of the first menu that leads to it (the item itself when it
// is in the first menu).
struct MenuChoice {
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    MenuItemIndex topItem = 0;
};
// PopUpMenuSelect's tracking, answering the whole choice.
MenuChoice PopUpMenuChoose(MenuRef menu, short top, short left, MenuItemIndex popUpItem);

// A shown window outside the window list, with no title bar, at the global
// content bounds; one reference for the caller (Carbon::ReleaseHIObject).
WindowRef CreateScreenWindow(const Rect& bounds);

} // namespace Carbon::Internal
