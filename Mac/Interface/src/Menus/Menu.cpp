// Menu owners.
#include "Interface/Menus/Menu.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <atomic>

namespace MacFramework {
namespace {

MenuRef Retained(MenuRef menu) {
    ThrowIfError(RetainMenu(menu));
    return menu;
}

MenuRef ExistingMenu(short menuID) {
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr);
    }
    return Retained(menu);
}

} // namespace

MenuRef Menu::CreateMenu(short menuID, MenuAttributes attributes) {
    MenuRef menu = nullptr;
    ThrowIfError(CreateNewMenu(menuID, attributes, &menu));
    return menu;
}

MenuRef Menu::CreateMenu(IBNibRef nib, CFStringRef name) {
    MenuRef menu = nullptr;
    ThrowIfError(CreateMenuFromNib(nib, name, &menu));
    return menu;
}

Menu::Menu(MenuRef menu)
    : MenuEventHandler(Retained(menu)) {}

Menu::Menu(short menuID)
    : MenuEventHandler(ExistingMenu(menuID)) {}

Menu::Menu(short menuID, MenuAttributes attributes)
    : MenuEventHandler(CreateMenu(menuID, attributes)) {}

Menu::Menu(IBNibRef nib, CFStringRef name)
    : MenuEventHandler(CreateMenu(nib, name)) {}

Menu::~Menu() {
    // The handler goes before the menu, whose target goes with it.
    RemoveEventHandler();
    ReleaseMenu(GetMenuRef());
}

MenuItemIndex Menu::AppendItem(CFStringRef text, MenuItemAttributes attributes,
                               MenuCommand command) {
    MenuItemIndex item = 0;
    ThrowIfError(AppendMenuItemTextWithCFString(GetMenuRef(), text, attributes, command, &item));
    return item;
}

void Menu::SetHierarchicalMenu(MenuItemIndex item, MenuRef submenu) {
    ThrowIfError(SetMenuItemHierarchicalMenu(GetMenuRef(), item, submenu));
}

void Menu::SetTitle(CFStringRef title) {
    ThrowIfError(SetMenuTitleWithCFString(GetMenuRef(), title));
}

void Menu::AppendToMenuBar() {
    InsertMenu(GetMenuRef(), 0);
}

void Menu::InsertBeforeMenu(MenuID menuID) {
    InsertMenu(GetMenuRef(), menuID);
}

short Menu::GetUniqueMenuID() {
    static std::atomic<short> sLastID{1000};
    return static_cast<short>(sLastID.fetch_add(1) + 1);
}

} // namespace MacFramework

void MacFramework::EnableCommandItem(const HICommand& command, bool enable) {
    if (command.menu.menuRef == nullptr) {
        return;
    }
    if (enable) {
        EnableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
    } else {
        DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
    }
}

void MacFramework::SetCommandItemText(const HICommand& command, CFStringRef text) {
    if (command.menu.menuRef != nullptr) {
        SetMenuItemTextWithCFString(command.menu.menuRef, command.menu.menuItemIndex, text);
    }
}
