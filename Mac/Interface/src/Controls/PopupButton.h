// MacFramework::PopupButton: a popup menu button whose value is the chosen
// item. With resize-to-fit it is only as wide as its current item needs,
// within the width it was last given; a narrow one is 22 points wide.
#pragma once

#include "Interface/Controls/Control.h"

#include <Carbon/Menus.h>

namespace MacFramework {

class String;

class PopupButton : public Control {
public:
    PopupButton(Control& parent, MenuRef menu, bool resizeToFit, CFStringRef title,
                short titleWidth, short titleJustification, SInt16 titleStyle, bool narrow);
    PopupButton(Control& parent, short menuID, bool resizeToFit, CFStringRef title,
                short titleWidth, short titleJustification, SInt16 titleStyle, bool narrow);

    void SetMenu(MenuRef menu);
    MenuRef GetMenu() const;
    void RecomputeMaxValue();
    // The text of the item (from 1); empty without a menu.
    String GetText(MenuItemIndex index) const;
    void ResizeToFit();
    // The chosen item (from 1, 0 for none), and choosing one.
    MenuItemIndex SelectedMenuItemIndex() const;
    void SelectMenuItem(MenuItemIndex index);
    // When the person chose in the submenu of the chosen item: the item of
    // that submenu (from 1); else 0.
    MenuItemIndex GetSelectedSubmenuItem() const;
    // Chooses the item (from 1; 0 for none) in the submenu of the chosen
    // item; the button shows it after the item's text.
    void SetSelectedSubmenuItem(MenuItemIndex item);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    void SetHorizontalFrame(float min, float max) override;
    void ComputeGeometry() override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    float AdjustBaseline(float baseline) override;

private:
    static ControlRef MakeControl(Control& parent, short menuID, CFStringRef title,
                                  short titleWidth, short titleJustification, SInt16 titleStyle);

    bool mNarrow;
    bool mResizeToFit;
    float mLastFrameWidth = 100.0f;
};

} // namespace MacFramework
