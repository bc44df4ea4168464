// Owner of one menu, which also receives the menu's own events. The menu is
// counted by references: a Menu made from an existing menu adds one, and
// every Menu drops its own when destroyed.
#pragma once

#include "Interface/Events/EventHandler.h"

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBase.h>

namespace MacFramework {

class Menu : public MenuEventHandler {
public:
    // A new empty menu, or one built from the nib's menu of that name; the
    // caller owns its reference. Failures throw ErrorCodeException.
    static MenuRef CreateMenu(short menuID, MenuAttributes attributes);
    static MenuRef CreateMenu(IBNibRef nib, CFStringRef name);

    // Wraps an existing menu.
    explicit Menu(MenuRef menu);
    // Wraps the menu of the menu list with that ID; -108 when there is none.
    explicit Menu(short menuID);
    Menu(short menuID, MenuAttributes attributes);
    Menu(IBNibRef nib, CFStringRef name);
    ~Menu() override;

    // These throw ErrorCodeException on failure.
    MenuItemIndex AppendItem(CFStringRef text, MenuItemAttributes attributes, MenuCommand command);
    void SetHierarchicalMenu(MenuItemIndex item, MenuRef submenu);
    void SetTitle(CFStringRef title);

    void AppendToMenuBar();
    void InsertBeforeMenu(MenuID menuID);

    // IDs for menus made at run time: 1001, 1002, ...
    static short GetUniqueMenuID();
};

// The menu item a command came from, when it came from one: enabled or
// disabled, or given a new text. A command from elsewhere is left alone.
void EnableCommandItem(const HICommand& command, bool enable);
void SetCommandItemText(const HICommand& command, CFStringRef text);
// Gives the item back the text it had before SetCommandItemText first named
// it for what was in front ("New Place" for "New Task"): a status update
// that no view or window answered leaves the item's own name, not the last
// panel's.
void RestoreCommandItemText(const HICommand& command);

} // namespace MacFramework
