// The menu bar and the standard menus.
#include "Interface/Menus/MenuBar.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

// 0 until AddStandardFontMenu is called; the other font menu methods then do nothing or return
// false.
short MenuBar::sFontMenuResID = 0;
// Number of submenus that Carbon made for the font menu; it sets the upper end of their ID range.
ItemCount MenuBar::sHierFontMenuCount = 0;
// The font generation for which the menu was last filled.
UInt32 MenuBar::sCurrentGeneration = 0;

MenuBar::MenuBar(short id)
    : mMenuBar(GetNewMBar(id)) {
    if (!mMenuBar) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
}

MenuBar::~MenuBar() {
    DisposeMenuBar(mMenuBar);
}

void MenuBar::Install() {
    SetMenuBar(mMenuBar);
}

// kInsertHierarchicalMenu puts the menu in the menu list without giving it a title in the bar.
void MenuBar::AddSubMenu(short id) {
    MenuRef menu = GetMenu(id);
    if (!menu) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
    InsertMenu(menu, kInsertHierarchicalMenu);
    ReleaseMenu(menu); // the menu list holds it
}

MenuRef MenuBar::AddStandardWindowMenu() {
    MenuRef menu = nullptr;
    ThrowIfError(CreateStandardWindowMenu(0, &menu));
    InsertMenu(menu, 0);
    ReleaseMenu(menu); // the menu bar holds it
    return menu;
}

// The menu must already be in the menu list, since it is looked up by ID.
void MenuBar::AddStandardFontMenu(short menuID) {
    sFontMenuResID = menuID;
    ThrowIfError(CreateStandardFontMenu(GetMenuHandle(menuID), 0, kFirstHierarchicalFontMenuID,
                                        kHierarchicalFontMenuOption, &sHierFontMenuCount));
    sCurrentGeneration = FMGetGeneration();
}

void MenuBar::EnableFontMenu() {
    MenuRef menu = sFontMenuResID ? GetMenuHandle(sFontMenuResID) : nullptr;
    if (!menu) {
        return;
    }
    UInt32 generation = FMGetGeneration();
    // Rebuilding is skipped while the generation is unchanged. The new one is stored only after
    // the update succeeds, so a failure that throws is tried again next time.
    if (generation != sCurrentGeneration) {
        ThrowIfError(UpdateStandardFontMenu(menu, &sHierFontMenuCount));
        sCurrentGeneration = generation;
    }
    // Item 0 stands for the menu as a whole.
    EnableMenuItem(menu, 0);
}

void MenuBar::DisableFontMenu() {
    MenuRef menu = sFontMenuResID ? GetMenuHandle(sFontMenuResID) : nullptr;
    if (menu) {
        DisableMenuItem(menu, 0);
    }
}

bool MenuBar::IsFontMenuCommand(const HICommand& command) {
    if (sFontMenuResID == 0 || !(command.attributes & kHICommandFromMenu) ||
        !command.menu.menuRef) {
        return false;
    }
    MenuID id = GetMenuID(command.menu.menuRef);
    // The range is half open: with 3 submenus the IDs 2000, 2001 and 2002 match and 2003 does not.
    return id == sFontMenuResID ||
           (id >= kFirstHierarchicalFontMenuID &&
            id < kFirstHierarchicalFontMenuID + static_cast<long>(sHierFontMenuCount));
}

} // namespace MacFramework
