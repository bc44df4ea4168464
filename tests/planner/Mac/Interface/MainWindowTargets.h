// Where a person's clicks land in a main window, and what the Edit menu
// says, for the tests that drive the whole program as a person does: the
// part of a tab, the boxes of the events of the month, a window's title
// bar, a menu item's text as the menu opens.
#pragma once

#include "Interface/Controls/TabsControl.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Platform/String.h"

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A point of the tab of the page (from 0), in the tabs' own coordinates.
inline std::optional<HIPoint> TabPoint(MacFramework::TabsControl& tabs, int page) {
    HIRect bounds{};
    HIViewGetBounds(tabs.GetControlRef(), &bounds);
    for (float y = 0; y < 40; y += 2) {
        for (float x = 0; x < bounds.size.width; x += 4) {
            const HIPoint point = CGPointMake(x, y);
            ControlPartCode part = kControlNoPart;
            if (HIViewGetPartHit(tabs.GetControlRef(), &point, &part) == noErr &&
                part == page + 1) {
                return point;
            }
        }
    }
    return std::nullopt;
}

// The boxes of the events the month on view shows whole, each in its day's
// list (in the list's coordinates); only the event's, when one is given.
inline std::vector<std::pair<HIViewRef, CGRect>>
EventBoxes(Vantrell::Merrow::Interface::MerrowWindow& window,
           const AppointmentRecord* only = nullptr) {
    auto& month = window.GetMonthPanel().GetMonthView();
    std::vector<std::pair<HIViewRef, CGRect>> boxes;
    for (int day = 1; day <= 28; ++day) {
        auto& list = month.GetDayList(day);
        HIRect bounds{};
        HIViewGetBounds(list.GetControlRef(), &bounds);
        list.PerformLayout(bounds);
        for (const auto& info : list.GetLayoutInfos()) {
            if ((only == nullptr || info.mAppointment.Get() == only) &&
                !CGRectIsEmpty(info.mFrame) && CGRectContainsRect(bounds, info.mFrame)) {
                boxes.emplace_back(list.GetControlRef(), info.mFrame);
            }
        }
    }
    return boxes;
}

// A point of the window's title bar that no other window covers, as the
// screen shows it.
inline std::optional<HIPoint> TitleBarPoint(WindowRef window) {
    Rect structure{};
    Rect content{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    const short y = static_cast<short>((structure.top + content.top) / 2);
    for (short x = static_cast<short>(structure.left + 1); x < structure.right - 1; x += 3) {
        WindowRef hit = nullptr;
        if (FindWindow(Point{y, x}, &hit) == inDrag && hit == window) {
            return HIPoint{static_cast<CGFloat>(x), static_cast<CGFloat>(y)};
        }
    }
    return std::nullopt;
}

// What the menu bar's item of the command says as its menu opens.
inline std::string MenuText(MenuCommand command) {
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item) != noErr) {
        return "(no item)";
    }
    Carbon::UpdateMenuItemsStatus(menu);
    CFStringRef text = nullptr;
    CopyMenuItemTextAsCFString(menu, item, &text);
    return MacFramework::String::AlreadyRetained(text).to_utf8();
}

} // namespace TestSupport
