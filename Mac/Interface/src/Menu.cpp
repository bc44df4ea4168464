// Menu owners.
#include "Interface/Menu.h"

#include "Platform/ErrorCodeException.h"

#include <atomic>

namespace MacFramework {
namespace {

// File and line come from the caller, so the exception names the failing call and not this helper.
void ThrowIfFailed(OSStatus status, const char* file, int line) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, file, line);
    }
}

// Adds the reference that the destructor will release. It throws before the base class receives
// the menu if that fails.
MenuRef Retained(MenuRef menu) {
    ThrowIfFailed(RetainMenu(menu), __FILE__, __LINE__);
    return menu;
}

// GetMenuHandle only looks the menu up and gives no reference, so one is added here. An ID that is
// not in the menu list throws memFullErr (-108).
MenuRef ExistingMenu(short menuID) {
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, memFullErr, __FILE__, __LINE__);
    }
    return Retained(menu);
}

} // namespace

MenuRef Menu::CreateMenu(short menuID, MenuAttributes attributes) {
    MenuRef menu = nullptr;
    ThrowIfFailed(CreateNewMenu(menuID, attributes, &menu), __FILE__, __LINE__);
    return menu;
}

MenuRef Menu::CreateMenu(IBNibRef nib, CFStringRef name) {
    MenuRef menu = nullptr;
    ThrowIfFailed(CreateMenuFromNib(nib, name, &menu), __FILE__, __LINE__);
    return menu;
}

Menu::Menu(MenuRef menu)
    : MenuEventHandler(Retained(menu)) {}

Menu::Menu(short menuID)
    : MenuEventHandler(ExistingMenu(menuID)) {}

// A created menu already comes with a reference for its creator. It is not retained again here, or
// the one release in the destructor would leave it alive.
Menu::Menu(short menuID, MenuAttributes attributes)
    : MenuEventHandler(CreateMenu(menuID, attributes)) {}

Menu::Menu(IBNibRef nib, CFStringRef name)
    : MenuEventHandler(CreateMenu(nib, name)) {}

Menu::~Menu() {
    // The handler goes before the menu, whose target goes with it.
    RemoveEventHandler();
    ReleaseMenu(GetMenuRef());
}

// Returns the new item's index, which Carbon counts from 1.
MenuItemIndex Menu::AppendItem(CFStringRef text, MenuItemAttributes attributes,
                               MenuCommand command) {
    MenuItemIndex item = 0;
    ThrowIfFailed(AppendMenuItemTextWithCFString(GetMenuRef(), text, attributes, command, &item),
                  __FILE__, __LINE__);
    return item;
}

void Menu::SetHierarchicalMenu(MenuItemIndex item, MenuRef submenu) {
    ThrowIfFailed(SetMenuItemHierarchicalMenu(GetMenuRef(), item, submenu), __FILE__, __LINE__);
}

void Menu::SetTitle(CFStringRef title) {
    ThrowIfFailed(SetMenuTitleWithCFString(GetMenuRef(), title), __FILE__, __LINE__);
}

// A before ID of 0 puts the menu after those already in the bar.
void Menu::AppendToMenuBar() {
    InsertMenu(GetMenuRef(), 0);
}

void Menu::InsertBeforeMenu(MenuID menuID) {
    InsertMenu(GetMenuRef(), menuID);
}

// fetch_add returns the old value, hence the + 1: the first call gives 1001. The atomic counter
// keeps two threads from getting the same ID.
short Menu::GetUniqueMenuID() {
    static std::atomic<short> sLastID{1000};
    return static_cast<short>(sLastID.fetch_add(1) + 1);
}

} // namespace MacFramework
