/*
 * Wraps the Toolbox popup button, whose control value is the index of the chosen menu item. With
 * resize-to-fit, changes of menu, item, submenu item or horizontal frame end in ResizeToFit, which
 * measures the control and sets its width. The cap on that width is mLastFrameWidth, recorded when
 * a horizontal frame is set, so the button can grow again after a short item had narrowed it.
 */
#include "Interface/Controls/PopupButton.h"

#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

#include <algorithm>

namespace MacFramework {

ControlRef PopupButton::MakeControl(Control& parent, short menuID, CFStringRef title,
                                    short titleWidth, short titleJustification, SInt16 titleStyle) {
    // Top, left, bottom, right: 100 wide and 20 high. The width equals the initial
    // mLastFrameWidth, the cap until a horizontal frame is set.
    Rect bounds{0, 0, 20, 100};
    ControlRef popup = nullptr;
    ThrowIfError(CreatePopupButtonControl(parent.GetControlWindowRef(), &bounds, title, menuID,
                                          false, titleWidth, titleJustification, titleStyle,
                                          &popup));
    return popup;
}

PopupButton::PopupButton(Control& parent, MenuRef menu, bool resizeToFit, CFStringRef title,
                         short titleWidth, short titleJustification, SInt16 titleStyle, bool narrow)
    : Control(parent, MakeControl(parent, kControlPopupButtonNoMenuID, title, titleWidth,
                                  titleJustification, titleStyle))
    , mNarrow(narrow)
    , mResizeToFit(resizeToFit) {
    // Runs in the body because SetMenu may call ResizeToFit, which needs the control and the
    // members in place.
    SetMenu(menu);
}

// The control finds its menu by ID here, and SetMenu is not called, so the constructor does no
// fitting.
PopupButton::PopupButton(Control& parent, short menuID, bool resizeToFit, CFStringRef title,
                         short titleWidth, short titleJustification, SInt16 titleStyle, bool narrow)
    : Control(parent,
              MakeControl(parent, menuID, title, titleWidth, titleJustification, titleStyle))
    , mNarrow(narrow)
    , mResizeToFit(resizeToFit) {}

void PopupButton::SetMenu(MenuRef menu) {
    ThrowIfError(SetControlPopupMenuHandle(GetControlRef(), menu));
    if (menu) {
        // The value is an item index, so the maximum has to be the item count for the last item to
        // be selectable. A null menu leaves the old maximum.
        SetControl32BitMaximum(GetControlRef(), CountMenuItems(menu));
    }
    InvalidateGeometry();
    if (mResizeToFit) {
        ResizeToFit();
    }
}

MenuRef PopupButton::GetMenu() const {
    return GetControlPopupMenuHandle(GetControlRef());
}

// SetMenu counts the items only once; call this after adding items to the menu or removing some.
void PopupButton::RecomputeMaxValue() {
    if (MenuRef menu = GetMenu()) {
        SetControl32BitMaximum(GetControlRef(), CountMenuItems(menu));
    }
}

String PopupButton::GetText(MenuItemIndex index) const {
    MenuRef menu = GetMenu();
    if (!menu) {
        return String();
    }
    CFStringRef text = nullptr;
    ThrowIfError(CopyMenuItemTextAsCFString(menu, index, &text));
    // The copy call hands over a reference, which the String takes without retaining again.
    return String::AlreadyRetained(text);
}

void PopupButton::ResizeToFit() {
    CGRect optimal = CGRectMake(0, 0, 0, 0);
    GetOptimalBounds(&optimal, nullptr);
    HIRect frame;
    HIViewGetFrame(GetControlRef(), &frame);
    // With a cap of 100, an optimal width of 60 gives 60 and one of 140 gives 100. Capping by the
    // current frame instead would let the button only ever shrink.
    frame.size.width = std::min(optimal.size.width, static_cast<CGFloat>(mLastFrameWidth));
    HIViewSetFrame(GetControlRef(), &frame);
    Invalidate();
}

MenuItemIndex PopupButton::SelectedMenuItemIndex() const {
    // A negative value becomes 0, no item, rather than wrapping to a huge unsigned index.
    return static_cast<MenuItemIndex>(std::max<SInt32>(GetValue(), 0));
}

MenuItemIndex PopupButton::GetSelectedSubmenuItem() const {
    MenuItemIndex item = 0;
    ThrowIfError(GetControlData(GetControlRef(), kControlNoPart, kControlPopupButtonSubmenuItemTag,
                                sizeof(item), &item, nullptr));
    return item;
}

void PopupButton::SetSelectedSubmenuItem(MenuItemIndex item) {
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlPopupButtonSubmenuItemTag,
                                sizeof(item), &item));
    InvalidateGeometry(); // the text shown, and so the room asked, changed
    if (mResizeToFit) {
        ResizeToFit();
    }
}

void PopupButton::SelectMenuItem(MenuItemIndex index) {
    SetValue(index);
    if (mResizeToFit) {
        ResizeToFit();
    }
}

// If the base class leaves the event unhandled, the next handler is called right away rather than
// after returning, so that its work is done before the button is measured. Its status is then the
// one returned.
OSStatus PopupButton::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    OSStatus status = Control::HandleEvent(callRef, event);
    if (status == eventNotHandledErr) {
        status = CallNextEventHandler(callRef, event);
    }
    if (mResizeToFit && GetEventClass(event) == kEventClassCommand &&
        GetEventKind(event) == kEventCommandProcess) {
        HICommand command{};
        if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                              sizeof(command), nullptr, &command) == noErr &&
            command.commandID != 0 && command.commandID == GetCommandID()) {
            ResizeToFit(); // the chosen item is the new title
        }
    }
    return status;
}

void PopupButton::SetHorizontalFrame(float min, float max) {
    Control::SetHorizontalFrame(min, max);
    HIRect frame;
    HIViewGetFrame(GetControlRef(), &frame);
    // Read back before ResizeToFit narrows the frame; afterwards the width granted by the layout
    // would be lost.
    mLastFrameWidth = static_cast<float>(frame.size.width);
    if (mResizeToFit) {
        ResizeToFit();
    }
}

// Narrow buttons replace the three widths of the base class's geometry with 22, leaving its
// height; the margins, smaller for the small size, are added after that.
void PopupButton::ComputeGeometry() {
    Control::ComputeGeometry();
    if (mNarrow) {
        mGeometry.mMinWidth = mGeometry.mIdealWidth = mGeometry.mMaxWidth = 22.0f;
    }
    if (GetSize() == kControlSizeSmall) {
        mGeometry.IncreaseFullMargins(8, 8, 8, 8);
    } else {
        mGeometry.IncreaseFullMargins(8, 12, 8, 12);
    }
}

void PopupButton::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    switch (GetSize()) {
    case kControlSizeNormal:
    case kControlSizeSmall:
    case kControlSizeAuto:
        margins = {0, 0, 1, 0};
        break;
    default:
        // For other sizes the caller's margins stay as passed in.
        break;
    }
}

float PopupButton::AdjustBaseline(float baseline) {
    return GetSize() == kControlSizeSmall ? baseline + 1.0f : baseline;
}

} // namespace MacFramework
