// The menu bar loaded from the application's resources, and the standard
// Window and Font menus.
#pragma once

#include <Carbon/Menus.h>

namespace MacFramework {

class MenuBar {
public:
    // Loads the menu-bar resource; a missing one throws ErrorCodeException
    // -108.
    explicit MenuBar(short id);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // Makes it the current menu bar.
    void Install();
    // Loads the menu resource into the menu list as a hierarchical menu, for
    // items to use as their submenu; -108 when there is none.
    void AddSubMenu(short id);

    // Appends the standard Window menu to the menu bar and returns it (the
    // menu bar holds it).
    static MenuRef AddStandardWindowMenu();
    // Fills the menu with that ID with the font families, with submenus of
    // their faces numbered from 2000. A failure throws.
    static void AddStandardFontMenu(short menuID);
    // Rebuilds the font menu when the fonts changed, then enables it.
    static void EnableFontMenu();
    static void DisableFontMenu();
    // True for a menu command from the font menu or one of its submenus.
    static bool IsFontMenuCommand(const HICommand& command);

private:
    static constexpr MenuID kFirstHierarchicalFontMenuID = 2000;

    MenuBarHandle mMenuBar;

    static short sFontMenuResID;
    static ItemCount sHierFontMenuCount;
    static UInt32 sCurrentGeneration;
};

} // namespace MacFramework
