// Menus, the menu list and menu bar, the standard Window and Font menus, and
// a person's choice of a menu item. Menus are used on the loop's thread only.
#include <Carbon/Menus.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include "EventInternal.h"
#include "MenuDefinitions.h"
#include "StringInternal.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Keeps menus as reference-counted objects with 1-based items, and turns a chosen item into a
// command event. Two global lists, the menu bar and the hierarchical menus, make up the menu list
// that lookups by ID search; list entries, items with a submenu pointer and creators each hold
// their own reference. Menus are created empty, built from resource or nib definitions, or filled
// from the font provider. Key matching can first let handlers populate the menus, and choosing an
// item first sends status updates for its menu. The resulting command is posted to the main queue,
// addressed to the menu, whose standard handler passes it to the focus.
struct MenuItemRecord {
    std::string text;
    MenuCommand command = 0;
    UInt16 commandKey = 0; // upper case; 0 for none
    UInt8 modifiers = kMenuNoModifiers;
    MenuItemAttributes attributes = 0;
    CharParameter mark = noMark;
    bool enabled = true;
    MenuRef submenu = nullptr; // holds a reference
    MenuID submenuID = 0;      // looked up in the menu list when submenu is null
};

// The run of font items inside a menu: itemCount items from zero-based position afterItem.
// RemoveFontItems cuts out exactly this run, so FillFontMenu must record what it inserted.
struct FontMenuState {
    MenuItemIndex afterItem = 0;
    MenuID firstHierMenuID = 0;
    OptionBits options = 0;
    std::size_t itemCount = 0;
    // IDs of the submenus made for this run, numbered up from firstHierMenuID; the size gives both
    // the next ID and the count reported to callers.
    std::vector<MenuID> submenus;
};

} // namespace

// Starts with one reference, the creator's; ReleaseMenu deletes the object when the last one goes.
struct OpaqueMenuRef {
    ItemCount references = 1;
    MenuID id = 0;
    MenuAttributes attributes = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItemRecord> items;
    // Owned by the menu: made in NewMenu, disposed of in ReleaseMenu.
    EventTargetRef target = nullptr;
    // Empty until CreateStandardFontMenu runs on this menu; UpdateStandardFontMenu refuses a menu
    // without it.
    std::optional<FontMenuState> font;
};

// A set of menus that is not itself on display. SetMenuBar gives the menu bar references of its
// own, so the handle's still have to be released by DisposeMenuBar.
struct OpaqueMenuBarHandle {
    std::vector<MenuRef> menus; // each holds a reference
};

// Holds parsed definitions, not menus; menus are built from them afresh on each request.
struct OpaqueIBNibRef {
    Carbon::Internal::MenuDefinitions definitions;
};

namespace {

// InsertMenu keeps a menu at most once in this list. GetMenuHandle and DeleteMenu search it before
// gHierarchical, so on equal IDs the menu bar's menu is found first.
std::vector<MenuRef> gMenuBar;      // each holds a reference
std::vector<MenuRef> gHierarchical; // each holds a reference
// While empty, GetResourceFolder derives a folder from the main bundle.
std::string gResourceFolder;
// Borrowed, never deleted here; null means a font menu gets no families.
const Carbon::FontListProvider* gFontProvider = nullptr;

// Turns a 1-based item number into a record, or null for a null menu, item 0 or a number past the
// end. The pointer leads into the vector, so inserting or erasing items invalidates it.
MenuItemRecord* Item(MenuRef menu, MenuItemIndex item) {
    if (!menu || item < 1 || item > menu->items.size()) {
        return nullptr;
    }
    return &menu->items[item - 1];
}

// Menu command events go on from the menu to the focus, which passes them
// outward to the application.
OSStatus MenuStandardHandler(EventTargetRef, EventHandlerCallRef, EventRef event) {
    // Other event classes are left unhandled, so just commands travel on to the focus.
    if (GetEventClass(event) != kEventClassCommand) {
        return eventNotHandledErr;
    }
    return SendEventToEventTarget(event, GetUserFocusEventTarget());
}

// Gives the caller the one creation reference. The menu is in neither list yet, so lookup by ID
// cannot find it before InsertMenu.
MenuRef NewMenu(MenuID id, MenuAttributes attributes) {
    auto* menu = new OpaqueMenuRef;
    menu->id = id;
    menu->attributes = attributes;
    menu->target = Carbon::CreateEventTarget(nullptr);
    Carbon::SetEventTargetStandardHandler(menu->target, MenuStandardHandler);
    return menu;
}

// Drops the references that items hold on their submenus. A submenu known by ID alone carries no
// reference and needs nothing here.
void ReleaseItems(std::vector<MenuItemRecord>& items) {
    for (auto& item : items) {
        if (item.submenu) {
            ReleaseMenu(item.submenu);
            // Cleared so that a second pass over the same records cannot release the submenu
            // twice.
            item.submenu = nullptr;
        }
    }
}

// The menus of the menu bar and the hierarchical list, with their submenus,
// each once.
std::vector<MenuRef> AllMenus(MenuRef root) {
    // Walks breadth first from the root, or from both lists when the root is null. With the bar A,
    // B, the hierarchical list C, and C also a submenu of A, the queue becomes A, B, C, C and the
    // result A, B, C. The pointers returned are borrowed.
    std::vector<MenuRef> pending = root ? std::vector<MenuRef>{root} : gMenuBar;
    if (!root) {
        pending.insert(pending.end(), gHierarchical.begin(), gHierarchical.end());
    }
    std::vector<MenuRef> all;
    while (!pending.empty()) {
        MenuRef menu = pending.front();
        pending.erase(pending.begin());
        // Besides dropping duplicates, this ends the walk when a menu leads back to itself.
        if (std::find(all.begin(), all.end(), menu) != all.end()) {
            continue;
        }
        all.push_back(menu);
        for (std::size_t i = 1; i <= menu->items.size(); ++i) {
            MenuRef submenu = nullptr;
            // Goes through the lookup rather than the submenu field, so that submenus named by ID
            // are followed too.
            GetMenuItemHierarchicalMenu(menu, static_cast<MenuItemIndex>(i), &submenu);
            if (submenu) {
                pending.push_back(submenu);
            }
        }
    }
    return all;
}

// Changes each item that carries the command, in the given menu and its submenus, or throughout
// the menu list when the menu is null.
void SetCommandEnabled(MenuRef menu, MenuCommand command, bool enabled) {
    for (MenuRef m : AllMenus(menu)) {
        for (auto& item : m->items) {
            if (item.command == command) {
                item.enabled = enabled;
            }
        }
    }
}

// The position is zero-based, unlike a MenuItemIndex. The record's submenu reference moves along
// with it and is not retained again.
void InsertItem(MenuRef menu, std::size_t position, MenuItemRecord item) {
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(position),
                       std::move(item));
}

// Whether some item of the menus has a key equivalent typed without the
// command key.
bool AnyKeyWithoutCommand(const std::vector<MenuRef>& menus) {
    for (MenuRef menu : menus) {
        for (const auto& item : menu->items) {
            if (item.commandKey != 0 && (item.modifiers & kMenuNoCommandModifier)) {
                return true;
            }
        }
    }
    return false;
}

// Populates the menus under the root (null: the menu list), then the menus
// that populating brought in, each once.
void PopulateTree(MenuRef root, UInt32 context) {
    std::vector<MenuRef> done;
    for (;;) {
        // Collected again after each menu, since its handler may have added or removed submenus.
        // If R starts without submenus and its handler adds S, the first round populates R, the
        // second S, and the third finds nothing left.
        std::vector<MenuRef> menus = AllMenus(root);
        auto next = std::find_if(menus.begin(), menus.end(), [&done](MenuRef menu) {
            return std::find(done.begin(), done.end(), menu) == done.end();
        });
        if (next == menus.end()) {
            return;
        }
        done.push_back(*next);
        Carbon::PopulateMenu(*next, context);
    }
}

// Requires menu->font to be set. It leaves an empty run with afterItem, first ID and options kept,
// ready for FillFontMenu.
void RemoveFontItems(MenuRef menu) {
    FontMenuState& font = *menu->font;
    auto first = menu->items.begin() + font.afterItem;
    auto last = first + static_cast<std::ptrdiff_t>(font.itemCount);
    std::vector<MenuItemRecord> removed(std::make_move_iterator(first),
                                        std::make_move_iterator(last));
    // The records leave the menu before their submenus are released, so the menu never holds an
    // item whose submenu is gone.
    menu->items.erase(first, last);
    ReleaseItems(removed);
    // A font submenu has two references: ReleaseItems dropped the item's, and DeleteMenu takes the
    // menu out of the menu list and drops the list's.
    for (MenuID id : font.submenus) {
        DeleteMenu(id);
    }
    font.submenus.clear();
    font.itemCount = 0;
}

// Expects an empty run, either fresh or just cleared by RemoveFontItems, because it starts at
// afterItem and overwrites itemCount.
void FillFontMenu(MenuRef menu) {
    FontMenuState& font = *menu->font;
    std::vector<Carbon::FontFamily> families;
    if (gFontProvider) {
        families = gFontProvider->GetFontFamilies();
    }
    std::size_t position = font.afterItem;
    for (const auto& family : families) {
        MenuItemRecord item;
        item.text = family.name;
        // A family with a single face stays a plain item even when submenus are asked for.
        if ((font.options & kHierarchicalFontMenuOption) && family.faces.size() > 1) {
            // With a first ID of 100 and families of 1, 3 and 2 faces, the first item is plain and
            // the other two get submenus 100 and 101; itemCount ends at 3 and submenus at 2.
            auto id = static_cast<MenuID>(font.firstHierMenuID + font.submenus.size());
            MenuRef submenu = NewMenu(id, 0);
            submenu->title = family.name;
            for (const auto& face : family.faces) {
                MenuItemRecord faceItem;
                faceItem.text = face;
                submenu->items.push_back(faceItem);
            }
            // The menu list retains the submenu for itself, which leaves the creation reference
            // free to pass to the item.
            InsertMenu(submenu, kInsertHierarchicalMenu);
            item.submenu = submenu; // the creation reference passes to the item
            font.submenus.push_back(id);
        }
        InsertItem(menu, position++, std::move(item));
    }
    font.itemCount = position - font.afterItem;
}

} // namespace

// The caller owns one reference and must release it, also after InsertMenu, which takes its own.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu) {
    if (!outMenu) {
        return paramErr;
    }
    *outMenu = NewMenu(menuID, attributes);
    return noErr;
}

OSStatus RetainMenu(MenuRef menu) {
    if (!menu) {
        return paramErr;
    }
    ++menu->references;
    return noErr;
}

OSStatus ReleaseMenu(MenuRef menu) {
    if (!menu) {
        return paramErr;
    }
    // At zero the submenus are released first, which can delete a whole tree when nobody else
    // holds its menus. Then the target goes, and the menu last, as both are reached through it.
    if (--menu->references == 0) {
        ReleaseItems(menu->items);
        Carbon::DisposeEventTarget(menu->target);
        delete menu;
    }
    return noErr;
}

ItemCount GetMenuRetainCount(MenuRef menu) {
    return menu ? menu->references : 0;
}
MenuID GetMenuID(MenuRef menu) {
    return menu ? menu->id : MenuID{0};
}

// Finds just menus that were inserted in one of the lists. The result is borrowed: no reference is
// added for the caller.
MenuRef GetMenuHandle(MenuID menuID) {
    for (const auto* list : {&gMenuBar, &gHierarchical}) {
        for (MenuRef menu : *list) {
            if (menu->id == menuID) {
                return menu;
            }
        }
    }
    return nullptr;
}

MenuRef GetMenuRef(MenuID menuID) {
    return GetMenuHandle(menuID);
}

// AppendMenuItemText refuses to grow a menu past 65535 items, the largest count that fits the
// result.
UInt16 CountMenuItems(MenuRef menu) {
    return menu ? static_cast<UInt16>(menu->items.size()) : 0;
}

// Borrowed from the menu and disposed of with it, so it must not be used after the menu's last
// release.
EventTargetRef GetMenuEventTarget(MenuRef menu) {
    return menu ? menu->target : nullptr;
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    // A null outCommand is accepted, which makes the call a plain test of whether the item exists.
    if (outCommand) {
        *outCommand = record->command;
    }
    return noErr;
}

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    record->command = command;
    return noErr;
}

OSStatus SetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey, UInt16 key) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    if (virtualKey) {
        return paramErr; // only character keys are key equivalents here
    }
    // Stored in upper case because IsMenuKeyEvent raises the typed key before comparing: 'k'
    // (0x6B) becomes 'K' (0x4B). Keys from 0x80 up stay as given, on both sides. A key of 0
    // removes the equivalent.
    record->commandKey = key < 0x80 ? static_cast<UInt16>(std::toupper(key)) : key;
    return noErr;
}

OSStatus GetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey,
                               UInt16* outKey) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    if (virtualKey || !outKey) {
        return paramErr;
    }
    *outKey = record->commandKey;
    return noErr;
}

// The value is compared whole when keys are matched, not bit by bit: with no bits set the item
// needs the command key alone, without Shift, Option or Control.
OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    record->modifiers = modifiers;
    return noErr;
}

OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers) {
    MenuItemRecord* record = Item(menu, item);
    if (!record || !outModifiers) {
        // A missing item is reported ahead of a null output pointer.
        return record ? paramErr : menuItemNotFoundErr;
    }
    *outModifiers = record->modifiers;
    return noErr;
}

OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item,
                               MenuItemAttributes* outAttributes) {
    MenuItemRecord* record = Item(menu, item);
    if (!record || !outAttributes) {
        return record ? paramErr : menuItemNotFoundErr;
    }
    *outAttributes = record->attributes;
    return noErr;
}

// Reads the character and modifiers from the event, lets handlers populate the menus where needed,
// then reports the first item that matches. It does not test whether that item is enabled;
// ChooseMenuItem does.
Boolean IsMenuKeyEvent(MenuRef startMenu, EventRef event, MenuEventOptions, MenuRef* outMenu,
                       MenuItemIndex* outItem) {
    if (!event || GetEventClass(event) != kEventClassKeyboard) {
        return false;
    }
    UniChar key = 0;
    // The Unicode character is preferred; the Mac character code is the fallback for events that
    // carry no usable Unicode text.
    if (GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof(key),
                          nullptr, &key) != noErr) {
        char c = 0;
        if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof(c),
                              nullptr, &c) != noErr) {
            return false;
        }
        // Goes through unsigned char so that a code above 0x7F is not sign-extended: where char is
        // signed, 0xC4 would otherwise widen to 0xFFC4.
        key = static_cast<unsigned char>(c);
    }
    if (key < 0x80) {
        key = static_cast<UniChar>(std::toupper(key));
    }
    UInt32 modifiers = 0;
    // The status is ignored: without the parameter, modifiers stays 0 and the key counts as typed
    // with nothing held.
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof(modifiers),
                      nullptr, &modifiers);
    // The handlers fill their menus first. A key without the command key
    // can only match an item marked so; typing text does not rebuild the
    // menus at each character.
    if ((modifiers & cmdKey) || AnyKeyWithoutCommand(AllMenus(startMenu))) {
        // Has to come before the matching below, as handlers may add items or change their keys.
        PopulateTree(startMenu, kMenuContextKeyMatching);
    }
    // The command key is recorded the other way round, by a bit for its absence. Command with
    // Shift gives kMenuShiftModifier alone, while a bare key gives kMenuNoCommandModifier.
    UInt8 pressed = ((modifiers & shiftKey) ? kMenuShiftModifier : 0) |
                    ((modifiers & optionKey) ? kMenuOptionModifier : 0) |
                    ((modifiers & controlKey) ? kMenuControlModifier : 0) |
                    ((modifiers & cmdKey) ? 0 : kMenuNoCommandModifier);
    // A character without case that the keyboard types with Shift (the "?"
    // of Ctrl+?) matches an item that names the character without Shift:
    // the Shift made the character, it is no modifier of the item's.
    const bool caseless = key < 0x80 ? !std::isalpha(key) : false;
    // Used just for characters below 0x80 that are not letters. For a letter Shift must agree
    // exactly, so Command+Shift+K does not match an item for Command+K.
    const UInt8 unshifted = pressed & static_cast<UInt8>(~kMenuShiftModifier);
    // The tree is walked anew, because populating may have changed it. On duplicate equivalents
    // the first menu in walk order wins, then its first item.
    for (MenuRef menu : AllMenus(startMenu)) {
        for (std::size_t i = 0; i < menu->items.size(); ++i) {
            const MenuItemRecord& item = menu->items[i];
            // An item without an equivalent stores 0, so the first test keeps it from matching an
            // event whose character is 0.
            if (item.commandKey != 0 && item.commandKey == key &&
                (item.modifiers == pressed ||
                 (caseless && (pressed & kMenuShiftModifier) && item.modifiers == unshifted))) {
                if (outMenu) {
                    *outMenu = menu;
                }
                if (outItem) {
                    *outItem = static_cast<MenuItemIndex>(i + 1);
                }
                return true;
            }
        }
    }
    return false;
}

// Counts matches from 1 in AllMenus order; a null menu searches the whole menu list. Either output
// pointer may be null.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 index,
                                     MenuRef* outMenu, MenuItemIndex* outIndex) {
    UInt32 seen = 0;
    for (MenuRef m : AllMenus(menu)) {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            // The counter moves just on items with the right command. With index 2, the first
            // match raises it to 1 and the search goes on, the second raises it to 2 and is
            // returned; index 0 finds nothing.
            if (m->items[i].command == command && ++seen == index) {
                if (outMenu) {
                    *outMenu = m;
                }
                if (outIndex) {
                    *outIndex = static_cast<MenuItemIndex>(i + 1);
                }
                return noErr;
            }
        }
    }
    return menuItemNotFoundErr;
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    // The new submenu is retained before the old one is released. If both are the same menu and
    // the item holds its last reference, the other order would delete it before it is stored.
    if (submenu) {
        RetainMenu(submenu);
    }
    if (record->submenu) {
        ReleaseMenu(record->submenu);
    }
    record->submenu = submenu;
    // An explicit setting replaces the ID from a definition as well; otherwise setting null would
    // leave the item opening the menu of that ID.
    record->submenuID = 0;
    return noErr;
}

// A submenu held by the item wins over one named by ID. The ID is looked up on each call, so the
// answer follows changes to the menu list, and is null with noErr while no such menu is inserted.
// The result is borrowed.
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu) {
    MenuItemRecord* record = Item(menu, item);
    if (!record || !outSubmenu) {
        return menuItemNotFoundErr;
    }
    *outSubmenu = record->submenu     ? record->submenu
                  : record->submenuID ? GetMenuHandle(record->submenuID)
                                      : nullptr;
    return noErr;
}

OSStatus DeleteMenuItem(MenuRef menu, MenuItemIndex item) {
    if (!Item(menu, item)) {
        return menuItemNotFoundErr;
    }
    std::vector<MenuItemRecord> removed;
    // Moved out first so that the submenu reference survives the erase and can be released once
    // the menu no longer has the item.
    removed.push_back(std::move(menu->items[item - 1]));
    // Later items move up by one, so item numbers kept elsewhere, and record pointers, no longer
    // fit.
    menu->items.erase(menu->items.begin() + (item - 1));
    ReleaseItems(removed);
    return noErr;
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked) {
    SetItemMark(menu, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar) {
    if (MenuItemRecord* record = Item(menu, item)) {
        record->mark = markChar;
    }
}

// A missing item reads as unmarked, so the output is set whenever the pointer is given.
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* outMarkChar) {
    if (outMarkChar) {
        MenuItemRecord* record = Item(menu, item);
        *outMarkChar = record ? record->mark : CharParameter{noMark};
    }
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item) {
    // Item 0 stands for the menu itself. Its flag is separate from those of the items, which keep
    // their own settings.
    if (item == 0 && menu) {
        menu->enabled = true;
    } else if (MenuItemRecord* record = Item(menu, item)) {
        record->enabled = true;
    }
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item) {
    if (item == 0 && menu) {
        menu->enabled = false;
    } else if (MenuItemRecord* record = Item(menu, item)) {
        record->enabled = false;
    }
}

// An item's answer leaves out the menu's own flag; ChooseMenuItem requires both.
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
    if (item == 0) {
        return menu && menu->enabled;
    }
    MenuItemRecord* record = Item(menu, item);
    return record && record->enabled;
}

// Separators are enabled along with the rest, but ChooseMenuItem still refuses them by their
// attribute.
void EnableAllMenuItems(MenuRef menu) {
    if (!menu) {
        return;
    }
    menu->enabled = true;
    for (auto& item : menu->items) {
        item.enabled = true;
    }
}

void DisableAllMenuItems(MenuRef menu) {
    if (!menu) {
        return;
    }
    menu->enabled = false;
    for (auto& item : menu->items) {
        item.enabled = false;
    }
}

void EnableMenuCommand(MenuRef menu, MenuCommand command) {
    SetCommandEnabled(menu, command, true);
}
void DisableMenuCommand(MenuRef menu, MenuCommand command) {
    SetCommandEnabled(menu, command, false);
}

// Judges by the first item with the command, even if later ones differ; a command found nowhere
// counts as disabled.
Boolean IsMenuCommandEnabled(MenuRef menu, MenuCommand command) {
    MenuRef found = nullptr;
    MenuItemIndex index = 0;
    if (GetIndMenuItemWithCommandID(menu, command, 1, &found, &index) != noErr) {
        return false;
    }
    return IsMenuItemEnabled(found, index);
}

// Puts the menu in one of the lists and takes a reference for it. Inserting it again in the same
// list changes neither its place nor its count.
void InsertMenu(MenuRef menu, MenuID beforeID) {
    if (!menu) {
        return;
    }
    if (beforeID == kInsertHierarchicalMenu) {
        if (std::find(gHierarchical.begin(), gHierarchical.end(), menu) == gHierarchical.end()) {
            RetainMenu(menu);
            gHierarchical.push_back(menu);
        }
        return;
    }
    if (std::find(gMenuBar.begin(), gMenuBar.end(), menu) != gMenuBar.end()) {
        return;
    }
    RetainMenu(menu);
    auto before = std::find_if(gMenuBar.begin(), gMenuBar.end(),
                               [beforeID](MenuRef m) { return m->id == beforeID; });
    // An ID of 0 asks for the end and is tested apart, so a menu whose own ID is 0 is not taken as
    // the place. An ID that matches no menu gives the end as well.
    gMenuBar.insert(beforeID == 0 ? gMenuBar.end() : before, menu);
}

// Removes one menu, the first with the ID, and looks in the hierarchical list just when the menu
// bar has none.
void DeleteMenu(MenuID menuID) {
    for (auto* list : {&gMenuBar, &gHierarchical}) {
        auto found = std::find_if(list->begin(), list->end(),
                                  [menuID](MenuRef m) { return m->id == menuID; });
        if (found != list->end()) {
            MenuRef menu = *found;
            // Erased before the release, which may delete the menu, so the list never holds a dead
            // pointer.
            list->erase(found);
            ReleaseMenu(menu);
            return;
        }
    }
}

void ClearMenuBar() {
    std::vector<MenuRef> menus;
    menus.swap(gMenuBar);
    // Both lists are emptied before anything is released. A menu that was in both appears twice
    // here and is released twice, once for each list's reference.
    menus.insert(menus.end(), gHierarchical.begin(), gHierarchical.end());
    gHierarchical.clear();
    for (MenuRef menu : menus) {
        ReleaseMenu(menu);
    }
}

// A copy of the list, so the caller may change the menu bar while going through it; the menus are
// not retained for the caller.
std::vector<MenuRef> GetMenuBarMenus() {
    return gMenuBar;
}

// Gives the caller a new menu with one reference. Submenus stay as IDs, to be looked up in the
// menu list when needed.
MenuRef Carbon::Internal::BuildMenu(const MenuDefinition& definition) {
    MenuRef menu = NewMenu(definition.id, 0);
    menu->title = definition.title;
    for (const auto& itemDefinition : definition.items) {
        MenuItemRecord item;
        item.text = itemDefinition.text;
        item.command = itemDefinition.command;
        item.enabled = !itemDefinition.disabled;
        item.submenuID = itemDefinition.submenu;
        item.commandKey = itemDefinition.commandKey;
        item.modifiers = itemDefinition.modifiers;
        if (itemDefinition.separator) {
            item.attributes = kMenuItemAttrSeparator;
            // Overrides the definition's own setting: a separator is disabled whatever it says.
            item.enabled = false;
        }
        menu->items.push_back(item);
    }
    return menu;
}

// Builds the menus but installs nothing; SetMenuBar does that. The caller disposes of the handle.
MenuBarHandle GetNewMBar(short menuBarID) {
    Carbon::Internal::MenuDefinitions definitions = Carbon::Internal::ReadResourceMenuDefinitions();
    auto bar = std::find_if(definitions.menuBars.begin(), definitions.menuBars.end(),
                            [menuBarID](const auto& b) { return b.id == menuBarID; });
    if (bar == definitions.menuBars.end()) {
        return nullptr;
    }
    auto* handle = new OpaqueMenuBarHandle;
    for (MenuID id : bar->menus) {
        auto menu = std::find_if(definitions.menus.begin(), definitions.menus.end(),
                                 [id](const auto& m) { return m.id == id; });
        // A bar naming an undefined menu fails as a whole, and disposing of the handle releases
        // the menus built so far.
        if (menu == definitions.menus.end()) {
            DisposeMenuBar(handle);
            return nullptr;
        }
        handle->menus.push_back(Carbon::Internal::BuildMenu(*menu));
    }
    return handle;
}

// Replaces the menu bar and leaves the hierarchical list alone. The handle keeps its references
// and remains the caller's.
void SetMenuBar(MenuBarHandle menuBar) {
    if (!menuBar) {
        return;
    }
    std::vector<MenuRef> old;
    // Emptying the bar first keeps InsertMenu from skipping menus that were already in it, so the
    // new order holds. The old references go last: a menu in both, held by bar and handle, goes
    // from 2 to 3 and back to 2.
    old.swap(gMenuBar);
    for (MenuRef menu : menuBar->menus) {
        InsertMenu(menu, 0);
    }
    for (MenuRef menu : old) {
        ReleaseMenu(menu);
    }
}

void DisposeMenuBar(MenuBarHandle menuBar) {
    if (!menuBar) {
        return;
    }
    for (MenuRef menu : menuBar->menus) {
        ReleaseMenu(menu);
    }
    delete menuBar;
}

// Builds a new menu from the resource definitions on each call, with one reference for the caller,
// whereas GetMenuHandle finds one already inserted.
MenuRef GetMenu(short resourceID) {
    Carbon::Internal::MenuDefinitions definitions = Carbon::Internal::ReadResourceMenuDefinitions();
    for (const auto& menu : definitions.menus) {
        if (menu.id == resourceID) {
            return Carbon::Internal::BuildMenu(menu);
        }
    }
    return nullptr;
}

// The items carry just command IDs; the work is done by whoever handles those commands. The
// options are ignored.
OSStatus CreateStandardWindowMenu(OptionBits, MenuRef* outMenu) {
    if (!outMenu) {
        return paramErr;
    }
    MenuRef menu = NewMenu(kStandardWindowMenuID, 0);
    menu->title = "Window";
    Carbon::AppendMenuItemText(menu, "Minimize", 0, kHICommandMinimizeWindow, nullptr);
    Carbon::AppendMenuItemText(menu, "Zoom", 0, kHICommandZoomWindow, nullptr);
    Carbon::AppendMenuItemText(menu, "", kMenuItemAttrSeparator, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Bring All to Front", 0, kHICommandArrangeInFront, nullptr);
    *outMenu = menu;
    return noErr;
}

OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstHierMenuID,
                                OptionBits options, ItemCount* outHierMenuCount) {
    // An afterItem equal to the item count is allowed and puts the fonts at the end; 0 puts them
    // first.
    if (!menu || afterItem > menu->items.size()) {
        return paramErr;
    }
    if (menu->font) {
        RemoveFontItems(menu);
    }
    // Starts with no items and no submenus, as FillFontMenu expects.
    menu->font = FontMenuState{afterItem, firstHierMenuID, options, 0, {}};
    FillFontMenu(menu);
    if (outHierMenuCount) {
        *outHierMenuCount = menu->font->submenus.size();
    }
    return noErr;
}

// Rebuilds the run at the same place with the same options. Submenu IDs start over from
// firstHierMenuID, so a family's submenu may get another ID when the fonts change.
OSStatus UpdateStandardFontMenu(MenuRef menu, ItemCount* outHierMenuCount) {
    if (!menu || !menu->font) {
        return paramErr;
    }
    RemoveFontItems(menu);
    FillFontMenu(menu);
    if (outHierMenuCount) {
        *outHierMenuCount = menu->font->submenus.size();
    }
    return noErr;
}

UInt32 FMGetGeneration() {
    return gFontProvider ? gFontProvider->GetGeneration() : 0;
}

// Menus built from the nib have copies of its texts, so they stay usable afterwards.
void DisposeNibReference(IBNibRef nib) {
    delete nib;
}

OSStatus Carbon::AppendMenuItemText(MenuRef menu, std::string_view text,
                                    MenuItemAttributes attributes, MenuCommand command,
                                    MenuItemIndex* outNewItem) {
    if (!menu) {
        return paramErr;
    }
    // Item numbers are 16 bits wide and start at 1, so 65535 is the last that can be given out.
    if (menu->items.size() >= 0xFFFF) {
        return memFullErr;
    }
    MenuItemRecord item;
    item.text = text;
    item.command = command;
    item.attributes = attributes;
    // The enabled flag is derived from the attributes just once, here; later changes to it do not
    // touch them.
    item.enabled = !(attributes & (kMenuItemAttrDisabled | kMenuItemAttrSeparator));
    menu->items.push_back(item);
    if (outNewItem) {
        *outNewItem = static_cast<MenuItemIndex>(menu->items.size());
    }
    return noErr;
}

OSStatus Carbon::InsertMenuItemText(MenuRef menu, std::string_view text, MenuItemIndex afterItem,
                                    MenuItemAttributes attributes, MenuCommand command) {
    MenuItemIndex appended = 0;
    OSStatus status = AppendMenuItemText(menu, text, attributes, command, &appended);
    // With 4 items and afterItem 1, appended is 5 and the rotation below moves the new item to
    // number 2, while items 2 to 4 become 3 to 5. An afterItem of 4 or more leaves it at the end.
    if (status != noErr || afterItem >= appended - 1) {
        return status;
    }
    // Appended last, then moved into place.
    std::rotate(menu->items.begin() + afterItem, menu->items.end() - 1, menu->items.end());
    return noErr;
}

OSStatus Carbon::SetMenuItemText(MenuRef menu, MenuItemIndex item, std::string_view text) {
    MenuItemRecord* record = Item(menu, item);
    if (!record) {
        return menuItemNotFoundErr;
    }
    record->text = text;
    return noErr;
}

// A missing item and an item without text both give an empty string.
std::string Carbon::GetMenuItemText(MenuRef menu, MenuItemIndex item) {
    MenuItemRecord* record = Item(menu, item);
    return record ? record->text : std::string();
}

OSStatus Carbon::SetMenuTitle(MenuRef menu, std::string_view title) {
    if (!menu) {
        return paramErr;
    }
    menu->title = title;
    return noErr;
}

std::string Carbon::GetMenuTitle(MenuRef menu) {
    return menu ? menu->title : std::string();
}

void Carbon::SetResourceFolder(const std::string& folder) {
    gResourceFolder = folder;
}
std::string Carbon::GetResourceFolder() {
    if (!gResourceFolder.empty()) {
        return gResourceFolder;
    }
    // The main bundle's resources folder.
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    // The POSIX form has slashes, as the path built in CreateNibReferenceInFolder needs.
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    std::string folder = Internal::UTF8(path);
    if (path) {
        CFRelease(path);
    }
    return folder;
}

OSStatus Carbon::CreateNibReference(std::string_view name, IBNibRef* outNib) {
    return CreateNibReferenceInFolder(GetResourceFolder(), name, outNib);
}

OSStatus Carbon::CreateNibReferenceInFolder(const std::string& folder, std::string_view name,
                                            IBNibRef* outNib) {
    if (!outNib) {
        return paramErr;
    }
    // A nib name is a plain file name inside the folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos || name == "." ||
        name == "..") {
        return kIBCarbonRuntimeCantFindNibFile;
    }
    // Folder "/App" and name "Main" give "/App/Menus/Main.nib".
    auto definitions =
        Carbon::Internal::ReadMenuDefinitions(folder + "/Menus/" + std::string(name) + ".nib");
    if (!definitions) {
        return kIBCarbonRuntimeCantFindNibFile;
    }
    *outNib = new OpaqueIBNibRef{std::move(*definitions)};
    return noErr;
}

// Builds the named menu alone, without its submenus: those are found by ID in the menu list,
// unlike in SetMenuBarFromNib, which builds them too.
OSStatus Carbon::CreateMenuFromNib(IBNibRef nib, std::string_view name, MenuRef* outMenu) {
    if (!nib || !outMenu) {
        return paramErr;
    }
    for (const auto& menu : nib->definitions.menus) {
        if (menu.name == name) {
            *outMenu = Carbon::Internal::BuildMenu(menu);
            return noErr;
        }
    }
    return kIBCarbonRuntimeCantFindObject;
}

namespace {

// A menu of the nib with its submenus from the same nib; a submenu the nib
// lacks (or one that would contain itself) is looked up in the menu list
// when it opens, as a resource menu's is.
MenuRef BuildNibMenu(const Carbon::Internal::MenuDefinitions& nib,
                     const Carbon::Internal::MenuDefinition& definition,
                     std::vector<MenuID>& building) {
    MenuRef menu = Carbon::Internal::BuildMenu(definition);
    // Holds the IDs on the path from the top menu down to this one. If menu 1 leads to 2 and 2
    // back to 1, the item in 2 finds 1 on the path and keeps its ID, which ends the recursion.
    building.push_back(definition.id);
    for (auto& item : menu->items) {
        if (item.submenuID == 0 ||
            std::find(building.begin(), building.end(), item.submenuID) != building.end()) {
            continue;
        }
        auto sub = std::find_if(nib.menus.begin(), nib.menus.end(),
                                [&item](const auto& m) { return m.id == item.submenuID; });
        if (sub != nib.menus.end()) {
            item.submenu = BuildNibMenu(nib, *sub, building); // the item holds it
            item.submenuID = 0;
        }
    }
    // Taken off again so that just ancestors block a submenu; two sibling items may name the same
    // one, and each gets its own copy.
    building.pop_back();
    return menu;
}

} // namespace

// Builds all the menus before touching the menu bar, so a bar that names a missing menu leaves the
// present one in place.
OSStatus Carbon::SetMenuBarFromNib(IBNibRef nib, std::string_view name) {
    if (!nib) {
        return paramErr;
    }
    const Internal::MenuDefinitions& definitions = nib->definitions;
    // Bars without a name are passed over, so an empty name finds none.
    auto bar = std::find_if(definitions.menuBars.begin(), definitions.menuBars.end(),
                            [name](const auto& b) { return !b.name.empty() && b.name == name; });
    if (bar == definitions.menuBars.end()) {
        return kIBCarbonRuntimeCantFindObject;
    }
    // Lives on the stack, so its menus are released by hand below; DisposeMenuBar would try to
    // delete the handle.
    OpaqueMenuBarHandle handle;
    for (MenuID id : bar->menus) {
        auto menu = std::find_if(definitions.menus.begin(), definitions.menus.end(),
                                 [id](const auto& m) { return m.id == id; });
        if (menu == definitions.menus.end()) {
            for (MenuRef built : handle.menus) {
                ReleaseMenu(built);
            }
            return kIBCarbonRuntimeCantFindObject;
        }
        std::vector<MenuID> building;
        handle.menus.push_back(BuildNibMenu(definitions, *menu, building));
    }
    SetMenuBar(&handle);
    for (MenuRef built : handle.menus) {
        ReleaseMenu(built); // the menu bar holds them
    }
    return noErr;
}

// Just the pointer is kept, so the provider must live until it is replaced or set to null.
// Existing font menus change when UpdateStandardFontMenu next runs on them.
void Carbon::SetFontListProvider(const FontListProvider* provider) {
    gFontProvider = provider;
}

namespace {

// Builds a command event that names the menu and the 1-based item it comes from; the caller
// releases it.
EventRef NewCommandEvent(UInt32 kind, MenuRef menu, MenuItemIndex index,
                         const MenuItemRecord& item) {
    HICommand command{};
    command.attributes = kHICommandFromMenu;
    command.commandID = item.command;
    command.menu.menuRef = menu;
    command.menu.menuItemIndex = index;
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kind, GetCurrentEventTime(), kEventAttributeUserEvent,
                &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    return event;
}

} // namespace

void Carbon::PopulateMenu(MenuRef menu, UInt32 context) {
    if (!menu) {
        return;
    }
    // The handler may drop the menu's last other reference; this one keeps the menu and its target
    // alive until the event has been sent.
    RetainMenu(menu);
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassMenu, kEventMenuPopulate, GetCurrentEventTime(),
                kEventAttributeUserEvent, &event);
    SetEventParameter(event, kEventParamDirectObject, typeMenuRef, sizeof(menu), &menu);
    SetEventParameter(event, kEventParamMenuContext, typeUInt32, sizeof(context), &context);
    // The result is ignored, since a menu with no populate handler is an ordinary case.
    SendEventToEventTarget(event, menu->target);
    ReleaseEvent(event);
    ReleaseMenu(menu);
}

void Carbon::PopulateAllMenus(UInt32 context) {
    PopulateTree(nullptr, context);
}

// Sends one status event for each item other than separators, so that handlers can enable, disable
// or mark it before the menu is used.
void Carbon::UpdateMenuItemsStatus(MenuRef menu) {
    if (!menu) {
        return;
    }
    RetainMenu(menu);
    // The size is read again on each round, because a handler may add or remove items.
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        // Valid just until the event is sent, after which a handler may have moved the records;
        // the next round fetches its own.
        const MenuItemRecord& item = menu->items[i];
        if (item.attributes & kMenuItemAttrSeparator) {
            continue;
        }
        EventRef event = NewCommandEvent(kEventCommandUpdateStatus, menu,
                                         static_cast<MenuItemIndex>(i + 1), item);
        SendEventToEventTarget(event, menu->target);
        ReleaseEvent(event);
    }
    ReleaseMenu(menu);
}

// True means that the command was queued, not that anyone has handled it.
bool Carbon::ChooseMenuItem(MenuRef menu, MenuItemIndex index) {
    if (!Item(menu, index)) {
        return false;
    }
    UpdateMenuItemsStatus(menu);
    // Looked up after the status updates, which can enable, disable or remove items; the null case
    // is caught below.
    const MenuItemRecord* item = Item(menu, index);
    MenuRef submenu = nullptr;
    GetMenuItemHierarchicalMenu(menu, index, &submenu);
    // An item that opens a submenu is no choice in itself, whether the submenu is held or found by
    // ID.
    if (!item || !menu->enabled || !item->enabled || submenu ||
        (item->attributes & kMenuItemAttrSeparator)) {
        return false;
    }
    EventRef event = NewCommandEvent(kEventCommandProcess, menu, index, *item);
    EventTargetRef target = menu->target;
    // Names the menu's target as the place where the queued event starts; from there the standard
    // handler passes it to the focus at the time of dispatch.
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    // The command goes ahead of input already queued: keys typed right after
    // a key equivalent (Ctrl-K and then a name) belong to what the command
    // opens, not to what had the focus before it.
    OSStatus status = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityHigh);
    ReleaseEvent(event);
    return status == noErr;
}

// The CFString forms of the menu and nib calls.

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text,
                                        MenuItemAttributes attributes, MenuCommand command,
                                        MenuItemIndex* outNewItem) {
    // The CFString forms convert to UTF-8 and hand over to the Carbon functions above, whose
    // checks and results apply unchanged.
    return Carbon::AppendMenuItemText(menu, Carbon::Internal::UTF8(text), attributes, command,
                                      outNewItem);
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand command) {
    return Carbon::InsertMenuItemText(menu, Carbon::Internal::UTF8(text), afterItem, attributes,
                                      command);
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
    return Carbon::SetMenuItemText(menu, item, Carbon::Internal::UTF8(text));
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText) {
    // CountMenuItems gives 0 for a null menu, so this range test covers that case too.
    if (!outText || item < 1 || item > CountMenuItems(menu)) {
        return menuItemNotFoundErr;
    }
    *outText = Carbon::Internal::NewCFString(Carbon::GetMenuItemText(menu, item));
    return noErr;
}

OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title) {
    return Carbon::SetMenuTitle(menu, Carbon::Internal::UTF8(title));
}

OSStatus CreateNibReference(CFStringRef name, IBNibRef* outNib) {
    return Carbon::CreateNibReference(Carbon::Internal::UTF8(name), outNib);
}

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef name, IBNibRef* outNib) {
    // The main bundle goes through GetResourceFolder, so a folder set with SetResourceFolder takes
    // effect here, but not for other bundles.
    if (bundle == CFBundleGetMainBundle()) {
        return Carbon::CreateNibReference(Carbon::Internal::UTF8(name), outNib);
    }
    // Another bundle (a plug-in's) holds its nibs in its own folder.
    CFURLRef url = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
    // Covers both a null bundle and one that yields no URL.
    if (url == nullptr) {
        return kIBCarbonRuntimeCantFindNibFile;
    }
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    const std::string folder = Carbon::Internal::UTF8(path);
    if (path) {
        CFRelease(path);
    }
    return Carbon::CreateNibReferenceInFolder(folder, Carbon::Internal::UTF8(name), outNib);
}

OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef* outMenu) {
    return Carbon::CreateMenuFromNib(nib, Carbon::Internal::UTF8(name), outMenu);
}

OSStatus SetMenuBarFromNib(IBNibRef nib, CFStringRef name) {
    return Carbon::SetMenuBarFromNib(nib, Carbon::Internal::UTF8(name));
}
