// The Menu Manager: menus with items, the menu list, the menu bar loaded from
// the application's resources, and the standard Window and Font menus.
//
// Menus are counted by references. Items are numbered from 1; item 0 stands
// for the whole menu where a call enables or disables. Texts are UTF-8.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFBase.h>
#include <CoreGraphics/CGGeometry.h>
#include <MacTypes.h>

#include <string>
#include <string_view>
#include <vector>

using MenuID = SInt16;
using MenuAttributes = UInt32;
using MenuItemAttributes = UInt32;
typedef struct OpaqueMenuBarHandle* MenuBarHandle;
typedef struct OpaqueWindowPtr* WindowRef;

enum { kMenuItemAttrDisabled = 1 << 0, kMenuItemAttrSeparator = 1 << 6 };
// The text is shown as it stands; the stand-in never reads meta characters.
enum { kMenuItemAttrIgnoreMeta = 1 << 8 };
// Item marks: a character shown in the column before the item's text.
using CharParameter = SInt16;
enum : CharParameter { noMark = 0, checkMark = 0x12, diamondMark = 0x13 };
// A menu is about to be opened or searched for a key equivalent: its
// handlers may add, remove or change items, and what they leave is what
// that opening or key match sees. The direct object is the menu; the
// context says why.
enum : UInt32 { kEventMenuPopulate = 9 };
enum : EventParamName { kEventParamMenuContext = 'mctx' };
enum : UInt32 {
    kMenuContextMenuBar = 1 << 0,
    kMenuContextPullDown = 1 << 8,
    kMenuContextPopUp = 1 << 9,
    kMenuContextSubmenu = 1 << 10,
    kMenuContextKeyMatching = 1 << 12,
};
enum { kInsertHierarchicalMenu = -1 };
enum { kHierarchicalFontMenuOption = 1 << 0 };
enum : MenuCommand {
    kHICommandMinimizeWindow = 'mini',
    kHICommandZoomWindow = 'zoom',
    kHICommandArrangeInFront = 'frnt',
};
// The ID the standard Window menu carries.
enum : MenuID { kStandardWindowMenuID = 32766 };

OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
OSStatus RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu);
ItemCount GetMenuRetainCount(MenuRef menu);
MenuID GetMenuID(MenuRef menu);
// The menu with that ID in the menu list (the menu bar's menus and the
// hierarchical ones), or null.
MenuRef GetMenuHandle(MenuID menuID);
MenuRef GetMenuRef(MenuID menuID);
UInt16 CountMenuItems(MenuRef menu);

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand);
OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand command);
// The first item (counting the index-th match) of the menu or of its
// submenus that carries the command; a null menu searches the menu bar.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 index,
                                     MenuRef* outMenu, MenuItemIndex* outIndex);
// Key equivalents: a character (kept in upper case) typed with the command
// key and the item's modifiers. Only character keys (virtualKey false).
using MenuEventOptions = UInt32;
enum : UInt8 {
    kMenuNoModifiers = 0,
    kMenuShiftModifier = 1 << 0,
    kMenuOptionModifier = 1 << 1,
    kMenuControlModifier = 1 << 2,
    kMenuNoCommandModifier = 1 << 3,
};
OSStatus SetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey, UInt16 key);
OSStatus GetMenuItemCommandKey(MenuRef menu, MenuItemIndex item, Boolean virtualKey,
                               UInt16* outKey);
OSStatus SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers);
OSStatus GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers);
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes);
// The item of the menu or its submenus (a null menu: the menu bar) whose key
// equivalent the raw key event types, enabled or not.
Boolean IsMenuKeyEvent(MenuRef startMenu, EventRef event, MenuEventOptions options,
                       MenuRef* outMenu, MenuItemIndex* outItem);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu);
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu);
OSStatus DeleteMenuItem(MenuRef menu, MenuItemIndex item);
// The mark of an item: checkMark for a check, another character for itself,
// noMark for none.
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar);
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* outMarkChar);

void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
void EnableAllMenuItems(MenuRef menu);
void DisableAllMenuItems(MenuRef menu);
// Enable or disable every item carrying the command; a null menu means the
// whole menu bar.
void EnableMenuCommand(MenuRef menu, MenuCommand command);
void DisableMenuCommand(MenuRef menu, MenuCommand command);
Boolean IsMenuCommandEnabled(MenuRef menu, MenuCommand command);

// Puts the menu into the menu list before the menu with that ID (0: at the
// end of the menu bar; kInsertHierarchicalMenu: among the hierarchical menus,
// not shown in the bar). The list holds a reference.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
void ClearMenuBar();
// The menu bar's menus, left to right.
std::vector<MenuRef> GetMenuBarMenus();

// Menu bars and menus from the application's resources (see
// Carbon::SetResourceFolder): null when the resource is missing or unreadable.
MenuBarHandle GetNewMBar(short menuBarID);
void SetMenuBar(MenuBarHandle menuBar);
void DisposeMenuBar(MenuBarHandle menuBar);
MenuRef GetMenu(short resourceID);

OSStatus CreateStandardWindowMenu(OptionBits options, MenuRef* outMenu);
// Fills the menu with the font families after afterItem. With
// kHierarchicalFontMenuOption a family of several faces gets a submenu of
// its faces, numbered from firstHierMenuID; their count goes to
// outHierMenuCount.
OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstHierMenuID,
                                OptionBits options, ItemCount* outHierMenuCount);
// Rebuilds a standard font menu from the current font list.
OSStatus UpdateStandardFontMenu(MenuRef menu, ItemCount* outHierMenuCount);
// Changes whenever the font list changes.
UInt32 FMGetGeneration();

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text,
                                        MenuItemAttributes attributes, MenuCommand command,
                                        MenuItemIndex* outNewItem);
// Inserts the item after afterItem (0: first; past the last item: last).
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand command);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText);
OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title);

// Nib files: the menus of a nib of the resource folder, by name.
typedef struct OpaqueIBNibRef* IBNibRef;
OSStatus CreateNibReference(CFStringRef name, IBNibRef* outNib);
// The main bundle's nibs are in the resources folder; another bundle's (a
// plug-in's) in the Menus folder of its own bundle folder.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef name, IBNibRef* outNib);
OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef* outMenu);
// Makes the nib's menu bar of that name the current menu bar; items whose
// submenu is another menu of the nib get that menu as their submenu.
OSStatus SetMenuBarFromNib(IBNibRef nib, CFStringRef name);
void DisposeNibReference(IBNibRef nib);

// What this system adds to the Menu Manager: texts as UTF-8, where the
// resources come from, the font list, and what happens when a person picks
// an item.
namespace Carbon {

OSStatus AppendMenuItemText(MenuRef menu, std::string_view text, MenuItemAttributes attributes,
                            MenuCommand command, MenuItemIndex* outNewItem);
OSStatus InsertMenuItemText(MenuRef menu, std::string_view text, MenuItemIndex afterItem,
                            MenuItemAttributes attributes, MenuCommand command);
OSStatus SetMenuItemText(MenuRef menu, MenuItemIndex item, std::string_view text);
std::string GetMenuItemText(MenuRef menu, MenuItemIndex item);
OSStatus SetMenuTitle(MenuRef menu, std::string_view title);
std::string GetMenuTitle(MenuRef menu);

// The folder that holds the application's resources: menu bars and menus
// under Menus/*.menus, nib files as Menus/<name>.nib. It starts as the main
// bundle's folder; an empty folder restores that.
void SetResourceFolder(const std::string& folder);
std::string GetResourceFolder();
// Opens a nib file of the resource folder: kIBCarbonRuntimeCantFindNibFile
// when there is none or it cannot be read.
OSStatus CreateNibReference(std::string_view name, IBNibRef* outNib);
OSStatus CreateNibReferenceInFolder(const std::string& folder, std::string_view name,
                                    IBNibRef* outNib);
// A new menu from the nib's menu of that name
// (kIBCarbonRuntimeCantFindObject when it has none).
OSStatus CreateMenuFromNib(IBNibRef nib, std::string_view name, MenuRef* outMenu);
// kIBCarbonRuntimeCantFindObject when the nib has no menu bar of that name
// or one of its menus is missing.
OSStatus SetMenuBarFromNib(IBNibRef nib, std::string_view name);

// The font families the font menu lists, and a generation that changes with
// the list. The user-interface layer supplies the system's fonts; with no
// provider the list is empty.
struct FontFamily {
    std::string name;
    std::vector<std::string> faces;
};
class FontListProvider {
public:
    virtual ~FontListProvider() = default;
    virtual std::vector<FontFamily> GetFontFamilies() const = 0;
    virtual UInt32 GetGeneration() const = 0;
};
void SetFontListProvider(const FontListProvider* provider);

// Sends kEventMenuPopulate to the menu, with the context.
void PopulateMenu(MenuRef menu, UInt32 context);
// Populates every menu of the menu bar and the hierarchical list with their
// submenus, also submenus that populating adds, each once.
void PopulateAllMenus(UInt32 context);

// Before a menu opens: asks the focus for the status of every item with a
// command, with a kEventCommandUpdateStatus event from the menu.
void UpdateMenuItemsStatus(MenuRef menu);
// A person picks an item: the menu's status is brought up to date, and when
// the menu and the item are enabled a process-command event from the menu is
// posted to the menu's target. False when the item could not be picked.
bool ChooseMenuItem(MenuRef menu, MenuItemIndex item);

// Menus on the screen. The menu bar is drawn in a window across the top of
// the screen once shown; menus open in windows of their own while a person
// tracks them. The windows are outside the window list: the presenter shows
// them above every other window, back to front.
void ShowMenuBar(bool shown);
std::vector<WindowRef> GetScreenWindows();
// The windows of the menus open now, the first menu first (the screen
// windows without the menu bar's).
std::vector<WindowRef> GetOpenMenuWindows();
// The menu bar's title rectangles, left to right, in global coordinates.
std::vector<CGRect> GetMenuBarTitleBounds();

} // namespace Carbon

// Pops the menu up with the item at the global point (top, left) and tracks
// the mouse until it goes up: the menu's items' status is brought up to date
// first. Answers the chosen enabled item as (menu ID << 16) | item, or 0.
// The caller acts on the choice; no command is sent.
SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, MenuItemIndex popUpItem);
