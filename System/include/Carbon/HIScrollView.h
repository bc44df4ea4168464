// Scrolling: the scrollable protocol between a scroll view and its content,
// the scroll view, and the scroll bar kind.
//
// A scroll view asks its content for the sizes with kEventScrollableGetInfo
// (out 'vwsz' view size, 'imsz' image size, 'lnsz' line size, 'orgn' the
// origin, all HISize or HIPoint), moves it with kEventScrollableScrollTo
// ('orgn'), and hears kEventScrollableInfoChanged when the content's sizes
// change. The content fills the scroll view less its bars.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

enum : OSType { kEventClassScrollable = 'scrl' };
enum : UInt32 {
    kEventScrollableGetInfo = 1,
    kEventScrollableInfoChanged = 2,
    kEventScrollableScrollTo = 10,
};
enum : OSType {
    kEventParamViewSize = 'vwsz',
    kEventParamImageSize = 'imsz',
    kEventParamLineSize = 'lnsz',
    kEventParamOrigin = 'orgn',
};

// The wheel: 'mwax' (typeMouseWheelAxis, 16 bits: 0 horizontal, 1
// vertical) and 'mwdl' (typeSInt32: steps, positive up or left).
enum : OSType { typeMouseWheelAxis = 'mwax' };
enum : UInt16 {
    kEventMouseWheelAxisX = 0,
    kEventMouseWheelAxisY = 1,
};

// Options: a vertical bar, a horizontal bar, room for the grow box.
enum : OptionBits {
    kHIScrollViewOptionsVertScroll = 1 << 0,
    kHIScrollViewOptionsHorizScroll = 1 << 1,
    kHIScrollViewOptionsAllowGrow = 1 << 2,
};

// A new scroll view (outside any tree), its bars as its subviews. The
// content is the subview added next.
OSStatus HIScrollViewCreate(OptionBits options, HIViewRef* outView);
// With auto-hide, a bar hides while the content fits along its axis.
OSStatus HIScrollViewSetScrollBarAutoHide(HIViewRef view, Boolean autoHide);
Boolean HIScrollViewGetScrollBarAutoHide(HIViewRef view);

// Scroll bars and other standard kinds.
typedef void (*ControlActionProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlActionProcPtr ControlActionUPP;
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc) {
    return proc;
}

// The scroll bar's parts (kControlUpButtonPart...) are in Controls.h.

// The scroll bar's width for the normal and the small size.
enum : short {
    kScrollBarWidth = 16,
    kSmallScrollBarWidth = 11,
};

// A scroll bar, vertical when it is taller than wide; arrows and pages call
// the action while the mouse is held in them (the action changes the
// value); dragging the thumb moves the value and, with live tracking, calls
// the action with kControlIndicatorPart at every move. The view is created
// outside any tree (the window is its owner to be); the caller embeds it.
OSStatus CreateScrollBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* outControl);
OSStatus SetControlAction(ControlRef control, ControlActionUPP action);
// A bar showing the value's share of the range.
OSStatus CreateRelevanceBarControl(WindowRef window, const Rect* bounds, SInt32 value,
                                   SInt32 minimum, SInt32 maximum, ControlRef* outControl);
// A header strip across a window or a list.
OSStatus CreateWindowHeaderControl(WindowRef window, const Rect* bounds, Boolean isListHeader,
                                   ControlRef* outControl);
