// The push buttons and popups of the file dialogs.
#include "NavigationInternal.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/Menus.h>

#include "StringInternal.h"

// Makes the controls of the file dialogs and refills their popups. Both makers pass no window, so
// placing a control is left to the caller. A new popup starts over an empty menu, which
// FillNavPopup later clears and fills through the popup itself.
ControlRef Carbon::Internal::NewNavPushButton(const Rect& bounds, const std::string& title) {
    ControlRef button = nullptr;
    CFStringRef text = NewCFString(title);
    CreatePushButtonControl(nullptr, &bounds, text, &button);
    CFRelease(text);
    return button;
}

ControlRef Carbon::Internal::NewNavPopup(const Rect& bounds) {
    ControlRef popup = nullptr;
    CreatePopupButtonControl(nullptr, &bounds, nullptr, kControlPopupButtonNoMenuID, false, -1, 0,
                             0, &popup);
    MenuRef menu = nullptr;
    CreateNewMenu(0, 0, &menu);
    SetControlPopupMenuHandle(popup, menu);
    ReleaseMenu(menu);
    return popup;
}

void Carbon::Internal::FillNavPopup(ControlRef popup, const std::vector<std::string>& items,
                                    SInt32 value) {
    MenuRef menu = GetControlPopupMenuHandle(popup);
    // Goes from the last item to the first, since a deletion moves the items after it down by one
    // number.
    for (UInt16 count = CountMenuItems(menu); count > 0; --count) {
        DeleteMenuItem(menu, count);
    }
    for (const std::string& item : items) {
        Carbon::AppendMenuItemText(menu, item, 0, 0, nullptr);
    }
    // The range is set before the value, because a control keeps its value within its range.
    SetControl32BitMaximum(popup, static_cast<SInt32>(items.size()));
    SetControl32BitValue(popup, value);
    HIViewSetNeedsDisplay(popup, true);
}
