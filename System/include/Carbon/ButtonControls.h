// The button kinds: push and bevel buttons, check boxes and check-box group
// boxes, radio buttons and radio groups, popup buttons and popup arrows.
// Each answers its parts to hit tests, tracks a press until the release
// (acting only when the mouse goes up over the part pressed), draws through
// the theme and asks for its optimal size from the theme's table of sizes,
// measuring its title in the font of its size.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/HITheme.h>
#include <Carbon/Menus.h>

// The parts.
enum : ControlPartCode {
    kControlButtonPart = 10,
    kControlCheckBoxPart = 11,
    kControlRadioButtonPart = 12,
    kControlMenuPart = 2,
};

// Values of check boxes and radio buttons.
enum : SInt32 {
    kControlCheckBoxUncheckedValue = 0,
    kControlCheckBoxCheckedValue = 1,
    kControlCheckBoxMixedValue = 2,
    kControlRadioButtonUncheckedValue = 0,
    kControlRadioButtonCheckedValue = 1,
};

// Control data: the sizes (part 0, an SInt16: 0 normal, 1 small, 2 large,
// 3 mini), the default and cancel flags of push buttons (Booleans), a
// bevel button's content, a popup's menu. A popup whose item opens a
// submenu takes that item as its value when a person chooses in the
// submenu; the submenu item tag (read only, a MenuItemIndex) then gives the
// item chosen there, and 0 after a choice in the popup's own menu or a
// change of the value.
enum : ResType {
    kControlSizeTag = 'size',
    kControlPushButtonDefaultTag = 'dflt',
    kControlPushButtonCancelTag = 'cncl',
    kControlBevelButtonContentTag = 'cont',
    kControlPopupButtonMenuRefTag = 'mhan',
    kControlPopupButtonSubmenuItemTag = 'smit',
};
enum : SInt16 {
    kControlSizeNormal = 0,
    kControlSizeSmall = 1,
    kControlSizeLarge = 2,
    kControlSizeMini = 3,
    kControlSizeAuto = -1,
};

// What a bevel button or a tab shows beside its text: 0 text only, 132 an
// icon reference, 2 a colour icon, 134 a CGImage.
typedef struct OpaqueIconRef* IconRef;
typedef struct CGImage* CGImageRef;
using ControlContentType = SInt16;
enum : ControlContentType {
    kControlContentTextOnly = 0,
    kControlContentCIconHandle = 2,
    kControlContentIconRef = 132,
    kControlContentCGImageRef = 134,
};
struct ControlButtonContentInfo {
    ControlContentType contentType;
    union {
        IconRef iconRef;
        CGImageRef imageRef;
        void* handle;
    } u;
};
typedef ControlButtonContentInfo* ControlButtonContentInfoPtr;

// Bevel buttons: thickness 0 small, 1 normal, 2 large; behaviour 0 pushes,
// 256 toggles (the value flips between 0 and 1 with each click), 512
// sticks (set to 1 and stays).
using ControlBevelThickness = UInt16;
using ControlBevelButtonBehavior = UInt16;
using ControlBevelButtonMenuBehavior = UInt16;
using ControlBevelButtonMenuPlacement = UInt16;
enum : ControlBevelButtonBehavior {
    kControlBehaviorPushbutton = 0,
    kControlBehaviorToggles = 0x0100,
    kControlBehaviorSticky = 0x0200,
};

// The classic constructor: procID 0 makes a push button (others give null).
enum : SInt16 { pushButProc = 0 };
ControlRef NewControl(WindowRef window, const Rect* bounds, ConstStr255Param title, Boolean visible,
                      SInt16 value, SInt16 minimum, SInt16 maximum, SInt16 procID,
                      SRefCon reference);

OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                 ControlRef* outControl);
OSStatus CreateBevelButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  ControlBevelThickness thickness,
                                  ControlBevelButtonBehavior behavior,
                                  ControlButtonContentInfoPtr content, SInt16 menuID,
                                  ControlBevelButtonMenuBehavior menuBehavior,
                                  ControlBevelButtonMenuPlacement menuPlacement,
                                  ControlRef* outControl);
// Auto-toggle: a click flips the value (a radio button's only turns it on).
OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               SInt32 initialValue, Boolean autoToggle, ControlRef* outControl);
OSStatus CreateRadioButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt32 initialValue, Boolean autoToggle, ControlRef* outControl);
// A radio group: its value is the index (from 1) of the radio button among
// its subviews that is on, 0 for none; turning one on turns the others off.
OSStatus CreateRadioGroupControl(WindowRef window, const Rect* bounds, ControlRef* outControl);
// A group box with a check box for its title.
OSStatus CreateCheckGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                    SInt32 initialValue, Boolean primary, Boolean autoToggle,
                                    ControlRef* outControl);
// A popup button: its value is the chosen item of its menu (maximum the
// item count). menuID -12345 creates it without a menu; a title width of
// -1 (or 0) with variable width off leaves no room for a title, a positive
// one keeps that many points for it.
enum : SInt16 { kControlPopupButtonNoMenuID = -12345 };
OSStatus CreatePopupButtonControl(WindowRef window, const Rect* bounds, CFStringRef title,
                                  SInt16 menuID, Boolean variableWidth, SInt16 titleWidth,
                                  SInt16 titleJustification, Style titleStyle,
                                  ControlRef* outControl);
// The menu the popup shows (retained while set); null when it has none.
OSStatus SetControlPopupMenuHandle(ControlRef control, MenuRef menu);
MenuRef GetControlPopupMenuHandle(ControlRef control);

using ControlPopupArrowOrientation = UInt16;
using ControlPopupArrowSize = UInt16;
enum : ControlPopupArrowOrientation {
    kControlPopupArrowOrientationEast = 0,
    kControlPopupArrowOrientationWest = 1,
    kControlPopupArrowOrientationNorth = 2,
    kControlPopupArrowOrientationSouth = 3,
};
enum : ControlPopupArrowSize { kControlPopupArrowSizeNormal = 0, kControlPopupArrowSizeSmall = 1 };
OSStatus CreatePopupArrowControl(WindowRef window, const Rect* bounds,
                                 ControlPopupArrowOrientation orientation,
                                 ControlPopupArrowSize size, ControlRef* outControl);

// A disclosure triangle: value 0 collapsed, pointing right (left with the
// left orientation), 1 expanded, pointing down. A click anywhere on it
// flips the value when it toggles by itself, then sends its command; with
// its title drawn, the title shows to the right of the triangle. Its
// optimal size is the triangle's side from the theme's table (13 normal
// and large, 11 small, 9 mini), and with a title, the title beside it at
// the table's height for the size.
enum : ControlPartCode { kControlTrianglePart = 4 };
using ControlDisclosureTriangleOrientation = UInt16;
enum : ControlDisclosureTriangleOrientation {
    kControlDisclosureTrianglePointDefault = 0,
    kControlDisclosureTrianglePointRight = 1,
    kControlDisclosureTrianglePointLeft = 2,
};
OSStatus CreateDisclosureTriangleControl(WindowRef window, const Rect* bounds,
                                         ControlDisclosureTriangleOrientation orientation,
                                         CFStringRef title, SInt32 initialValue, Boolean drawTitle,
                                         Boolean autoToggles, ControlRef* outControl);
