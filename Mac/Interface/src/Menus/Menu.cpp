// Menu owners.
#include "Interface/Menus/Menu.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <atomic>
#include <map>
#include <utility>

namespace MacFramework {
namespace {

// Used where the menu belongs to someone else, so that the release in ~Menu has a reference of its
// own to drop.
MenuRef Retained(MenuRef menu) {
    ThrowIfError(RetainMenu(menu));
    return menu;
}

// The items' own texts, kept the first time a handler renames an item. The
// menus of the menu bar live as long as the program; each kept one holds a
// reference to its menu, so that no later menu takes its address.
struct OwnText {
    MenuRef mMenu = nullptr;
    // An owned copy from CopyMenuItemTextAsCFString, kept as long as its entry.
    CFStringRef mText = nullptr;
};
// Allocated once and never deleted, so no destructor runs at exit and the texts can still be read
// while other statics are torn down. The key is the menu and the item's index in it.
std::map<std::pair<MenuRef, MenuItemIndex>, OwnText>& OwnTexts() {
    static auto* texts = new std::map<std::pair<MenuRef, MenuItemIndex>, OwnText>;
    return *texts;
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

// The four constructors differ in where the reference comes from: the first two retain a menu that
// exists, the other two take over the one that creation returns. Each way the object holds exactly
// one.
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

// The menu keeps the command with the item and sends it when the item is chosen. The result is the
// item's index, counted from 1.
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

// The static counter is shared by all callers. It holds the last ID given, so it starts at 1000
// and the first result is 1001.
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

// The present text is saved before it is overwritten, and only if none is saved yet. An item "New
// Task" renamed to "New Place" and then to something else still has "New Task" on record.
void MacFramework::SetCommandItemText(const HICommand& command, CFStringRef text) {
    if (command.menu.menuRef == nullptr) {
        return;
    }
    const std::pair<MenuRef, MenuItemIndex> item(command.menu.menuRef, command.menu.menuItemIndex);
    auto& texts = OwnTexts();
    if (texts.find(item) == texts.end()) {
        CFStringRef own = nullptr;
        // If the text can't be read, nothing is recorded, but the item is still renamed below.
        if (CopyMenuItemTextAsCFString(item.first, item.second, &own) == noErr && own) {
            // Balances with nothing on purpose: the entry is never removed, so its menu reference
            // stays too.
            RetainMenu(item.first);
            texts.emplace(item, OwnText{item.first, own});
        }
    }
    SetMenuItemTextWithCFString(item.first, item.second, text);
}

// Puts the saved text back and keeps the entry, so renaming and restoring can alternate any number
// of times. An item that was never renamed has no entry and is left as it is.
void MacFramework::RestoreCommandItemText(const HICommand& command) {
    if (command.menu.menuRef == nullptr) {
        return;
    }
    const auto& texts = OwnTexts();
    const auto own = texts.find({command.menu.menuRef, command.menu.menuItemIndex});
    if (own != texts.end()) {
        SetMenuItemTextWithCFString(own->second.mMenu, command.menu.menuItemIndex,
                                    own->second.mText);
    }
}
