// Menus on the screen: the menu bar's window, the windows menus open in, and
// tracking the mouse through them. A menu's items are brought up to date
// before it opens; an item with a submenu opens it beside itself while the
// mouse rests on it; the item under the mouse when it goes up is chosen.
#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/EventClock.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

#include "EventInternal.h"
#include "HIObjectInternal.h"
#include "MenuTracking.h"
#include "StringInternal.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Carbon::Internal::GetParam;

namespace {

constexpr CGFloat kBarHeight = 22;
constexpr CGFloat kBarStart = 10;
constexpr CGFloat kTitlePadding = 10;
constexpr CGFloat kItemHeight = 20;
constexpr CGFloat kSeparatorHeight = 10;
constexpr CGFloat kMenuPadding = 4;
constexpr CGFloat kTextStart = 20;
constexpr CGFloat kKeyGap = 24;
constexpr CGFloat kMinimumMenuWidth = 120;
constexpr ThemeFontID kMenuFont = kThemeSystemFont;
constexpr UInt32 kMenuBarContext = kMenuContextMenuBar | kMenuContextPullDown;
// The key codes of the keys that move through open menus.
constexpr UInt32 kSpaceKey = 49;
constexpr UInt32 kLeftArrowKey = 123;
constexpr UInt32 kRightArrowKey = 124;
constexpr UInt32 kDownArrowKey = 125;
constexpr UInt32 kUpArrowKey = 126;

struct Colour {
    CGFloat r, g, b;
};
constexpr Colour kBarBackground{0.96, 0.96, 0.96};
constexpr Colour kMenuBackground{0.98, 0.98, 0.98};
constexpr Colour kBorder{0.65, 0.65, 0.65};
constexpr Colour kHighlight{0.25, 0.45, 0.85};
constexpr Colour kSeparator{0.85, 0.85, 0.85};

void Fill(CGContextRef context, Colour c) {
    CGContextSetRGBFillColor(context, c.r, c.g, c.b, 1);
}

CGSize Measure(const std::string& text) {
    CFStringRef s = Carbon::Internal::NewCFString(text);
    CGSize size = Carbon::MeasureThemeText(s, kMenuFont);
    CFRelease(s);
    return size;
}

void DrawText(const std::string& text, CGRect box, ThemeDrawState state,
              HIThemeTextHorizontalFlush flush, CGContextRef context) {
    CFStringRef s = Carbon::Internal::NewCFString(text);
    Carbon::DrawThemeText(s, box, kMenuFont, state, flush, context);
    CFRelease(s);
}

// The key equivalent as the menu shows it, in the names the keyboard has:
// the command key is Control here ("Ctrl+Shift+K"), the option key Alt and
// the control key Meta, in the order the desktop's other programs use.
std::string KeyText(MenuRef menu, MenuItemIndex item) {
    UInt16 key = 0;
    UInt8 modifiers = 0;
    if (GetMenuItemCommandKey(menu, item, false, &key) != noErr || key == 0) {
        return {};
    }
    GetMenuItemModifiers(menu, item, &modifiers);
    std::string text;
    if (!(modifiers & kMenuNoCommandModifier)) {
        text += "Ctrl+";
    }
    if (modifiers & kMenuOptionModifier) {
        text += "Alt+";
    }
    if (modifiers & kMenuShiftModifier) {
        text += "Shift+";
    }
    if (modifiers & kMenuControlModifier) {
        text += "Meta+";
    }
    if (key < 0x80) {
        text += static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    }
    return text;
}

// The item's mark as the menu shows it in the column before the text.
std::string MarkText(MenuRef menu, MenuItemIndex item) {
    CharParameter mark = noMark;
    GetItemMark(menu, item, &mark);
    switch (mark) {
    case noMark:
        return {};
    case checkMark:
        return "\u2713";
    case diamondMark:
        return "\u25C6";
    default:
        return Carbon::Internal::UTF8(std::u16string(1, static_cast<char16_t>(mark)));
    }
}

bool IsSeparator(MenuRef menu, MenuItemIndex item) {
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(menu, item, &attributes);
    return attributes & kMenuItemAttrSeparator;
}

MenuRef SubmenuOf(MenuRef menu, MenuItemIndex item) {
    MenuRef submenu = nullptr;
    GetMenuItemHierarchicalMenu(menu, item, &submenu);
    return submenu;
}

// Whether the item lights up under the mouse: an enabled item, also one
// that opens a submenu.
bool Highlightable(MenuRef menu, MenuItemIndex item) {
    return !IsSeparator(menu, item) && IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, item);
}

// Whether releasing the mouse over the item chooses it.
bool Choosable(MenuRef menu, MenuItemIndex item) {
    return Highlightable(menu, item) && !SubmenuOf(menu, item);
}

// Menus draw in their window's content view: the compositor paints the
// window background there first, which would cover drawing in the root.
EventTargetRef DrawingTarget(WindowRef window) {
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    return GetControlEventTarget(content ? content : HIViewGetRoot(window));
}

// The items' rectangles in the menu window's coordinates, and its size.
struct MenuLayout {
    std::vector<CGRect> items; // index 0 for item 1
    CGSize size{0, 0};
};

MenuLayout LayOut(MenuRef menu) {
    MenuLayout layout;
    CGFloat width = kMinimumMenuWidth;
    CGFloat y = kMenuPadding;
    UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex i = 1; i <= count; ++i) {
        CGFloat height = IsSeparator(menu, i) ? kSeparatorHeight : kItemHeight;
        layout.items.push_back(CGRectMake(0, y, 0, height));
        y += height;
        if (!IsSeparator(menu, i)) {
            std::string key = KeyText(menu, i);
            CGFloat keyWidth = key.empty() ? 0 : kKeyGap + Measure(key).width;
            width = std::max(width, kTextStart + Measure(Carbon::GetMenuItemText(menu, i)).width +
                                        keyWidth + kTextStart);
        }
    }
    // No wider than the screen: a longer item (a name) shows shortened.
    const Rect screen = Carbon::GetScreenBounds();
    width = std::min<CGFloat>(width, screen.right - screen.left);
    for (CGRect& r : layout.items) {
        r.size.width = width;
    }
    layout.size = CGSizeMake(width, y + kMenuPadding);
    return layout;
}

// One open menu in its window, and the submenu open beside its hot item.
struct OpenMenu {
    MenuRef menu = nullptr;
    WindowRef window = nullptr;
    MenuLayout layout;
    MenuItemIndex hot = 0;
    EventHandlerRef drawing = nullptr;
    std::unique_ptr<OpenMenu> submenu;
};

OSStatus DrawMenu(EventHandlerCallRef, EventRef event, void* data) {
    const auto* open = static_cast<const OpenMenu*>(data);
    CGContextRef context = nullptr;
    if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
        return eventNotHandledErr;
    }
    CGRect all = CGRectMake(0, 0, open->layout.size.width, open->layout.size.height);
    Fill(context, kMenuBackground);
    CGContextFillRect(context, all);
    CGContextSetRGBStrokeColor(context, kBorder.r, kBorder.g, kBorder.b, 1);
    CGContextSetLineWidth(context, 1);
    CGContextStrokeRect(context, CGRectInset(all, 0.5, 0.5));
    bool menuEnabled = IsMenuItemEnabled(open->menu, 0);
    for (std::size_t i = 0; i < open->layout.items.size(); ++i) {
        auto item = static_cast<MenuItemIndex>(i + 1);
        CGRect r = open->layout.items[i];
        if (IsSeparator(open->menu, item)) {
            Fill(context, kSeparator);
            CGContextFillRect(context,
                              CGRectMake(1, r.origin.y + r.size.height / 2, r.size.width - 2, 1));
            continue;
        }
        bool enabled = menuEnabled && IsMenuItemEnabled(open->menu, item);
        ThemeDrawState state = enabled ? kThemeStateActive : kThemeStateInactive;
        if (item == open->hot) {
            Fill(context, kHighlight);
            CGContextFillRect(context, CGRectInset(r, 1, 0));
            state = kThemeStatePressed;
        }
        std::string mark = MarkText(open->menu, item);
        if (!mark.empty()) {
            DrawText(mark, CGRectMake(0, r.origin.y, kTextStart, r.size.height), state,
                     kHIThemeTextHorizontalFlushCenter, context);
        }
        CGRect text =
            CGRectMake(kTextStart, r.origin.y, r.size.width - 2 * kTextStart, r.size.height);
        DrawText(Carbon::GetMenuItemText(open->menu, item), text, state,
                 kHIThemeTextHorizontalFlushLeft, context);
        std::string key = KeyText(open->menu, item);
        MenuRef submenu = nullptr;
        GetMenuItemHierarchicalMenu(open->menu, item, &submenu);
        if (submenu) {
            key = "\u25B8";
        }
        if (!key.empty()) {
            DrawText(key, text, state, kHIThemeTextHorizontalFlushRight, context);
        }
    }
    return noErr;
}

void Open(OpenMenu& open, MenuRef menu, CGFloat left, CGFloat top, MenuItemIndex atItem,
          UInt32 context) {
    open.menu = menu;
    open.hot = 0;
    // Before it shows: its handlers fill it, then its items' status is
    // brought up to date.
    Carbon::PopulateMenu(menu, context);
    Carbon::UpdateMenuItemsStatus(menu);
    open.layout = LayOut(menu);
    if (atItem >= 1 && atItem <= open.layout.items.size()) {
        top -= open.layout.items[atItem - 1].origin.y;
    }
    Rect screen = Carbon::GetScreenBounds();
    left = std::clamp<CGFloat>(left, screen.left, screen.right - open.layout.size.width);
    top = std::clamp<CGFloat>(top, kBarHeight, screen.bottom - open.layout.size.height);
    Rect bounds{static_cast<short>(top), static_cast<short>(left),
                static_cast<short>(top + open.layout.size.height),
                static_cast<short>(left + open.layout.size.width)};
    open.window = Carbon::Internal::CreateScreenWindow(bounds);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(DrawingTarget(open.window), DrawMenu, 1, &draw, &open, &open.drawing);
}

void Close(OpenMenu& open) {
    if (open.submenu) {
        Close(*open.submenu);
    }
    if (open.window) {
        RemoveEventHandler(open.drawing);
        Carbon::ReleaseHIObject(open.window);
    }
    open = OpenMenu{};
}

// The item under the global point, 0 when none is.
MenuItemIndex ItemAt(const OpenMenu& open, HIPoint global) {
    if (!open.window) {
        return 0;
    }
    Rect bounds{};
    GetWindowBounds(open.window, kWindowContentRgn, &bounds);
    CGPoint local = CGPointMake(global.x - bounds.left, global.y - bounds.top);
    for (std::size_t i = 0; i < open.layout.items.size(); ++i) {
        if (CGRectContainsPoint(open.layout.items[i], local)) {
            return static_cast<MenuItemIndex>(i + 1);
        }
    }
    return 0;
}

void SetHot(OpenMenu& open, MenuItemIndex hot) {
    if (hot != 0 && !Highlightable(open.menu, hot)) {
        hot = 0;
    }
    if (open.hot != hot) {
        open.hot = hot;
        HIViewSetNeedsDisplay(HIViewGetRoot(open.window), true);
    }
}

// The menu bar.

WindowRef gBarWindow = nullptr;
EventHandlerRef gBarDrawing = nullptr;
int gBarHot = -1;
OpenMenu* gOpenMenu = nullptr;

OSStatus DrawBar(EventHandlerCallRef, EventRef event, void*) {
    CGContextRef context = nullptr;
    if (!GetParam(event, kEventParamCGContextRef, typeCGContextRef, context)) {
        return eventNotHandledErr;
    }
    Rect screen = Carbon::GetScreenBounds();
    Fill(context, kBarBackground);
    CGContextFillRect(context, CGRectMake(0, 0, screen.right, kBarHeight));
    Fill(context, Colour{kBorder});
    CGContextFillRect(context, CGRectMake(0, kBarHeight - 1, screen.right, 1));
    std::vector<MenuRef> menus = GetMenuBarMenus();
    std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
    for (std::size_t i = 0; i < menus.size() && i < titles.size(); ++i) {
        ThemeDrawState state =
            IsMenuItemEnabled(menus[i], 0) ? kThemeStateActive : kThemeStateInactive;
        if (static_cast<int>(i) == gBarHot) {
            Fill(context, kHighlight);
            CGContextFillRect(
                context, CGRectMake(titles[i].origin.x, 0, titles[i].size.width, kBarHeight - 1));
            state = kThemeStatePressed;
        }
        DrawText(Carbon::GetMenuTitle(menus[i]), titles[i], state,
                 kHIThemeTextHorizontalFlushCenter, context);
    }
    return noErr;
}

void SetBarHot(int hot) {
    if (gBarHot != hot) {
        gBarHot = hot;
        if (gBarWindow) {
            HIViewSetNeedsDisplay(HIViewGetRoot(gBarWindow), true);
        }
    }
}

int TitleAt(HIPoint global) {
    if (global.y < 0 || global.y >= kBarHeight) {
        return -1;
    }
    std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (global.x >= CGRectGetMinX(titles[i]) && global.x < CGRectGetMaxX(titles[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Contains(const OpenMenu& open, HIPoint global) {
    if (!open.window) {
        return false;
    }
    Rect bounds{};
    GetWindowBounds(open.window, kWindowContentRgn, &bounds);
    return global.x >= bounds.left && global.x < bounds.right && global.y >= bounds.top &&
           global.y < bounds.bottom;
}

// The deepest open menu of the chain under the point, or null.
OpenMenu* MenuAt(OpenMenu& open, HIPoint global) {
    if (open.submenu) {
        if (OpenMenu* deeper = MenuAt(*open.submenu, global)) {
            return deeper;
        }
    }
    return Contains(open, global) ? &open : nullptr;
}

// Opens the submenu of the menu's hot item beside the item: to its right,
// or to its left where the screen ends.
void OpenSubmenu(OpenMenu& open) {
    MenuRef submenu = SubmenuOf(open.menu, open.hot);
    if (!submenu) {
        return;
    }
    Rect bounds{};
    GetWindowBounds(open.window, kWindowContentRgn, &bounds);
    const CGRect& item = open.layout.items[open.hot - 1];
    open.submenu = std::make_unique<OpenMenu>();
    // The submenu's width is known once it is laid out: open it, then move
    // it to the left when it would leave the screen.
    Open(*open.submenu, submenu, bounds.right, bounds.top + item.origin.y, 1, kMenuContextSubmenu);
    Rect opened{};
    GetWindowBounds(open.submenu->window, kWindowContentRgn, &opened);
    if (opened.left < bounds.right) {
        short width = static_cast<short>(opened.right - opened.left);
        Rect left{opened.top, static_cast<short>(std::max<int>(0, bounds.left - width)),
                  opened.bottom, static_cast<short>(std::max<int>(0, bounds.left - width) + width)};
        SetWindowBounds(open.submenu->window, kWindowContentRgn, &left);
    }
}

void CloseSubmenu(OpenMenu& open) {
    if (open.submenu) {
        Close(*open.submenu);
        open.submenu.reset();
    }
}

// The mouse over a menu of the chain: its item lights up, a submenu open
// from another item closes, and the item's own submenu opens.
void FollowInMenu(OpenMenu& menu, HIPoint where) {
    MenuItemIndex item = ItemAt(menu, where);
    if (menu.submenu && item != menu.hot) {
        CloseSubmenu(menu);
    }
    SetHot(menu, item);
    if (menu.hot != 0 && !menu.submenu) {
        OpenSubmenu(menu);
    }
}

// Outside every menu the deepest one lights nothing; the items that lead to
// it stay lit.
void FollowOutside(OpenMenu& open) {
    OpenMenu* deepest = &open;
    while (deepest->submenu) {
        deepest = deepest->submenu.get();
    }
    SetHot(*deepest, 0);
}

// The deepest menu of the open chain.
OpenMenu& Deepest(OpenMenu& open) {
    OpenMenu* deepest = &open;
    while (deepest->submenu) {
        deepest = deepest->submenu.get();
    }
    return *deepest;
}

// The menu of the bar's title opens in place of the open one.
void OpenBarMenu(OpenMenu& open, int title) {
    std::vector<MenuRef> menus = GetMenuBarMenus();
    std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
    if (title < 0 || static_cast<std::size_t>(title) >= menus.size() ||
        static_cast<std::size_t>(title) >= titles.size()) {
        return;
    }
    Close(open);
    SetBarHot(title);
    Open(open, menus[static_cast<std::size_t>(title)],
         titles[static_cast<std::size_t>(title)].origin.x, kBarHeight, 0, kMenuBarContext);
}

// Shows where the mouse is: over another title of the bar its menu opens,
// over an item the item lights up and its submenu opens.
void Follow(OpenMenu& open, HIPoint where, bool fromBar) {
    int title = fromBar ? TitleAt(where) : -1;
    if (title >= 0 && title != gBarHot) {
        OpenBarMenu(open, title);
    } else if (OpenMenu* menu = MenuAt(open, where)) {
        FollowInMenu(*menu, where);
    } else {
        FollowOutside(open);
    }
}

// The choice: the menu and item under the mouse, when the item can be
// chosen; no menu for none.
using Choice = Carbon::Internal::MenuChoice;

Choice ChoiceOf(OpenMenu& open, HIPoint where) {
    OpenMenu* menu = MenuAt(open, where);
    if (!menu || menu->hot == 0 || !Choosable(menu->menu, menu->hot)) {
        return {};
    }
    // The first menu's lit item leads to the chosen one.
    return {menu->menu, menu->hot, open.hot};
}

// Whether the mouse is over a lit item that opens a submenu: releasing it
// there chooses nothing and closes nothing.
bool OverSubmenuItem(OpenMenu& open, HIPoint where) {
    OpenMenu* menu = MenuAt(open, where);
    return menu && menu->hot != 0 && SubmenuOf(menu->menu, menu->hot) != nullptr;
}

// How far the mouse may wander from its press and still make a click: a
// click opens a menu and leaves it open, a drag chooses where it ends.
constexpr CGFloat kClickSlop = 4;

bool Wandered(HIPoint from, HIPoint to) {
    return std::abs(to.x - from.x) > kClickSlop || std::abs(to.y - from.y) > kClickSlop;
}

// The next item of the menu that can light up, from the hot one in the
// direction (1 down, -1 up), around the ends; 0 when none can.
MenuItemIndex NextHighlightable(const OpenMenu& menu, int direction) {
    const int count = static_cast<int>(menu.layout.items.size());
    int item = menu.hot;
    for (int step = 0; step < count; ++step) {
        item += direction;
        if (item < 1) {
            item = count;
        } else if (item > count) {
            item = 1;
        }
        if (Highlightable(menu.menu, static_cast<MenuItemIndex>(item))) {
            return static_cast<MenuItemIndex>(item);
        }
    }
    return 0;
}

// What a key does to the open menus.
enum class MenuKeyResult { kKept, kDismissed, kChosen };

// A key pressed while a menu is open, which it takes: the arrows move
// through the items (Up and Down in the deepest menu, Right into an item's
// submenu or on to the bar's next menu, Left out of a submenu or to the
// bar's previous menu); Return, Enter and Space choose the lit item (or
// open its submenu); Escape and command-period dismiss the menu; a key with
// the command key dismisses it too and goes back to the queue, so that its
// key equivalent (Quit) runs once the menu is closed. Other keys are
// dropped.
MenuKeyResult MenuKey(EventRef key, OpenMenu& open, bool fromBar, Choice& chosen) {
    UInt32 code = 0, modifiers = 0;
    GetParam(key, kEventParamKeyCode, typeUInt32, code);
    GetParam(key, kEventParamKeyModifiers, typeUInt32, modifiers);
    UniChar character = 0;
    GetEventParameter(key, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof(character),
                      nullptr, &character);
    const bool dismisses = code == kVK_Escape || (modifiers & cmdKey);
    if ((modifiers & cmdKey) && character != '.') {
        PostEventToQueue(GetMainEventQueue(), key, kEventPriorityHigh);
    }
    ReleaseEvent(key);
    if (dismisses) {
        return MenuKeyResult::kDismissed;
    }
    OpenMenu& deepest = Deepest(open);
    switch (code) {
    case kDownArrowKey:
    case kUpArrowKey:
        CloseSubmenu(deepest);
        SetHot(deepest, NextHighlightable(deepest, code == kDownArrowKey ? 1 : -1));
        break;
    case kRightArrowKey:
        if (deepest.hot != 0 && SubmenuOf(deepest.menu, deepest.hot) && !deepest.submenu) {
            OpenSubmenu(deepest);
            if (deepest.submenu) {
                SetHot(*deepest.submenu, NextHighlightable(*deepest.submenu, 1));
            }
        } else if (fromBar) {
            const int titles = static_cast<int>(GetMenuBarMenus().size());
            OpenBarMenu(open, titles > 0 ? (gBarHot + 1) % titles : -1);
        }
        break;
    case kLeftArrowKey: {
        OpenMenu* parent = nullptr;
        for (OpenMenu* menu = &open; menu->submenu; menu = menu->submenu.get()) {
            parent = menu;
        }
        if (parent) {
            CloseSubmenu(*parent);
        } else if (fromBar) {
            const int titles = static_cast<int>(GetMenuBarMenus().size());
            OpenBarMenu(open, titles > 0 ? (gBarHot + titles - 1) % titles : -1);
        }
        break;
    }
    case kVK_Return:
    case kVK_ANSI_KeypadEnter:
    case kSpaceKey:
        if (deepest.hot != 0 && Choosable(deepest.menu, deepest.hot)) {
            chosen = {deepest.menu, deepest.hot, open.hot};
            return MenuKeyResult::kChosen;
        }
        if (deepest.hot != 0 && !deepest.submenu) {
            OpenSubmenu(deepest);
        }
        break;
    default:
        break;
    }
    return MenuKeyResult::kKept;
}

// Follows the mouse through the open menus (and, from the menu bar, across
// the bar's titles) from the press that opened them at the point; what it
// chose. A release over an item chooses it. A click, a press and release
// that stayed where it was pressed (on a title of the bar, or on the popup
// the menu covers), leaves the menu open: the mouse moves freely until the
// next press, which goes on tracking when it lands in the menu or on
// another title, and closes the menu anywhere else or on the open title.
// Escape closes the menu.
Choice Track(OpenMenu& open, bool fromBar, HIPoint press) {
    bool held = true;
    bool wandered = false;
    HIPoint where = press;
    for (;;) {
        EventRef key = nullptr;
        MouseTrackingResult result = Carbon::Internal::TrackMenuMouse(held, where, key);
        if (result == kMouseTrackingUserCancelled) {
            Choice chosen;
            switch (MenuKey(key, open, fromBar, chosen)) {
            case MenuKeyResult::kDismissed:
                return {};
            case MenuKeyResult::kChosen:
                return chosen;
            case MenuKeyResult::kKept:
                break;
            }
            Carbon::Internal::RunIdleHooks(); // what the key lit shows
            continue;
        }
        if (result == kMouseTrackingTimedOut) {
            return {}; // no more input under a clock that only a test moves
        }
        if (result == kMouseTrackingMouseDown) {
            int title = fromBar ? TitleAt(where) : -1;
            if (!((title >= 0 && title != gBarHot) || MenuAt(open, where))) {
                return {};
            }
            held = true;
            wandered = true; // a second press chooses where it goes up
            press = where;
            Follow(open, where, fromBar);
            continue;
        }
        wandered = wandered || Wandered(press, where);
        Follow(open, where, fromBar);
        if (result != kMouseTrackingMouseUp) {
            continue;
        }
        held = false;
        if (OverSubmenuItem(open, where)) {
            continue; // its submenu stays open for the next press
        }
        Choice chosen = ChoiceOf(open, where);
        bool click = fromBar ? TitleAt(where) >= 0 : !wandered;
        if (!click || (chosen.menu && wandered)) {
            return chosen;
        }
    }
}

} // namespace

std::vector<CGRect> Carbon::GetMenuBarTitleBounds() {
    std::vector<CGRect> titles;
    CGFloat x = kBarStart;
    for (MenuRef menu : GetMenuBarMenus()) {
        CGFloat width = Measure(GetMenuTitle(menu)).width + 2 * kTitlePadding;
        titles.push_back(CGRectMake(x, 0, width, kBarHeight));
        x += width;
    }
    return titles;
}

void Carbon::ShowMenuBar(bool shown) {
    if (shown && !gBarWindow) {
        Rect screen = GetScreenBounds();
        gBarWindow =
            Internal::CreateScreenWindow(Rect{0, 0, static_cast<short>(kBarHeight), screen.right});
        const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
        InstallEventHandler(DrawingTarget(gBarWindow), DrawBar, 1, &draw, nullptr, &gBarDrawing);
    } else if (!shown && gBarWindow) {
        RemoveEventHandler(gBarDrawing);
        ReleaseHIObject(gBarWindow);
        gBarWindow = nullptr;
    }
}

std::vector<WindowRef> Carbon::GetScreenWindows() {
    std::vector<WindowRef> windows;
    if (gBarWindow) {
        windows.push_back(gBarWindow);
    }
    for (OpenMenu* open = gOpenMenu; open && open->window; open = open->submenu.get()) {
        windows.push_back(open->window);
    }
    return windows;
}

std::vector<WindowRef> Carbon::GetOpenMenuWindows() {
    std::vector<WindowRef> windows;
    for (OpenMenu* open = gOpenMenu; open && open->window; open = open->submenu.get()) {
        windows.push_back(open->window);
    }
    return windows;
}

bool Carbon::Internal::TrackMenuBar(HIPoint global) {
    int title = TitleAt(global);
    if (title < 0 || gOpenMenu) {
        return false;
    }
    std::vector<MenuRef> menus = GetMenuBarMenus();
    std::vector<CGRect> titles = GetMenuBarTitleBounds();
    OpenMenu open;
    gOpenMenu = &open;
    SetBarHot(title);
    Open(open, menus[static_cast<std::size_t>(title)],
         titles[static_cast<std::size_t>(title)].origin.x, kBarHeight, 0, kMenuBarContext);
    Choice chosen = Track(open, true, global);
    if (chosen.menu) {
        RetainMenu(chosen.menu);
    }
    Close(open);
    gOpenMenu = nullptr;
    SetBarHot(-1);
    if (chosen.menu) {
        ChooseMenuItem(chosen.menu, chosen.item);
        ReleaseMenu(chosen.menu);
    }
    return true;
}

Carbon::Internal::MenuChoice Carbon::Internal::PopUpMenuChoose(MenuRef menu, short top, short left,
                                                               MenuItemIndex popUpItem) {
    if (!menu || gOpenMenu) {
        return {};
    }
    OpenMenu open;
    gOpenMenu = &open;
    Open(open, menu, left, top, popUpItem, kMenuContextPopUp);
    Point mouse{0, 0};
    GetGlobalMouse(&mouse);
    Choice chosen = Track(open, false, CGPointMake(mouse.h, mouse.v));
    Close(open);
    gOpenMenu = nullptr;
    return chosen;
}

SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, MenuItemIndex popUpItem) {
    Carbon::Internal::MenuChoice chosen =
        Carbon::Internal::PopUpMenuChoose(menu, top, left, popUpItem);
    // The menu's ID in the high 16 bits: a submenu's item says so.
    return chosen.menu
               ? static_cast<SInt32>(
                     static_cast<UInt32>(static_cast<UInt16>(GetMenuID(chosen.menu))) << 16) |
                     chosen.item
               : 0;
}
