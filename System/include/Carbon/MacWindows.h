// Windows: the window server model. Windows have a class, attributes,
// properties under a creator and tag, a title, and bounds on a fixed virtual
// screen: the content region, the structure region (content plus the title
// bar of the class) and the port. Every window, shown or hidden, has a place
// in one front-to-back order; classes stay in layers (floating above
// document windows, modal ones above both), and a sheet sits in front of its
// parent. The active window is the frontmost visible one that is neither
// floating nor a sheet; its shown sheet, when it has one, takes the keys.
// Each window keeps its own keyboard focus.
//
// A window's root view covers the structure (its coordinates start at the
// structure's top-left corner); its content view (kHIViewWindowContentID)
// covers the content.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/HIObject.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFBase.h>
#include <MacErrors.h>

#include <string>
#include <string_view>

typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueGrafPtr* CGrafPtr;
using WindowClass = UInt32;
using WindowAttributes = OptionBits;
using WindowRegionCode = UInt16;
using WindowModality = UInt32;
using WindowPartCode = SInt16;

enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kUtilityWindowClass = 8,
    kSheetWindowClass = 11,
    kPlainWindowClass = 13,
    kAllWindowClasses = 0xFFFFFFFF,
};

enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1 << 0,
    kWindowHorizontalZoomAttribute = 1 << 1,
    kWindowVerticalZoomAttribute = 1 << 2,
    kWindowFullZoomAttribute = (1 << 1) | (1 << 2),
    kWindowCollapseBoxAttribute = 1 << 3,
    kWindowResizableAttribute = 1 << 4,
    kWindowMetalAttribute = 1 << 8,
    kWindowNoTitleBarAttribute = 1 << 9,
    kWindowInWindowMenuAttribute = 1 << 27,
    kWindowStandardHandlerAttribute = 1 << 25,
    kWindowCompositingAttribute = 1 << 19,
    kWindowHideOnFullScreenAttribute = 1 << 24,
    kWindowStandardDocumentAttributes = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
};

enum : WindowRegionCode {
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowGlobalPortRgn = 40,
};

enum : WindowModality {
    kWindowModalityNone = 0,
    kWindowModalitySystemModal = 1,
    kWindowModalityAppModal = 2,
    kWindowModalityWindowModal = 3,
};

enum : WindowPartCode {
    inDesk = 0,
    inMenuBar = 1,
    inContent = 3,
    inDrag = 4,
};

// Mouse tracking results.
using MouseTrackingResult = UInt16;
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseDragged = 6,
    kMouseTrackingTimedOut = 8,
    kMouseTrackingMouseMoved = 9,
};

EventTargetRef GetWindowEventTarget(WindowRef window);

// A new window, hidden, in front of its layer, with its content bounds in
// global coordinates. One reference for the caller; DisposeWindow hides the
// window and drops it.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow);
void DisposeWindow(WindowRef window);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear);

// Bounds in global coordinates. Setting the structure or content bounds
// moves the other with it and sends kEventWindowBoundsChanged ('attr',
// 'prct' and 'crct': the previous and current content bounds).
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
// The title bar's height of a window of that class and attributes.
short GetWindowTitleBarHeight(WindowClass windowClass, WindowAttributes attributes);

OSStatus SetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount size,
                           const void* data);
OSStatus GetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outBuffer);
OSStatus GetWindowPropertySize(WindowRef window, OSType creator, OSType tag, ByteCount* outSize);
OSStatus RemoveWindowProperty(WindowRef window, OSType creator, OSType tag);

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle);

// Visibility, order and activation.
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front of its layer and activates it.
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
// Puts the window right behind another of its layer; null: at the back.
void SendBehind(WindowRef window, WindowRef behind);
Boolean IsWindowActive(WindowRef window);
// The frontmost visible window of any class, and the active window.
WindowRef FrontWindow();
WindowRef FrontNonFloatingWindow();
WindowRef ActiveNonFloatingWindow();
// The window that takes the keys: the active window, or its shown sheet.
WindowRef GetUserFocusWindow();
// The whole order, front to back, shown and hidden.
WindowRef GetWindowList();
WindowRef GetNextWindow(WindowRef window);
WindowRef GetFrontWindowOfClass(WindowClass windowClass, Boolean mustBeVisible);
WindowRef GetNextWindowOfClass(WindowRef window, WindowClass windowClass, Boolean mustBeVisible);
// The frontmost visible window whose structure holds the global point, and
// where in it: inContent, inDrag (the title bar), or inDesk with none.
WindowPartCode FindWindow(Point globalPoint, WindowRef* outWindow);

// Modality: a window-modal window blocks its parent, an application-modal
// or system-modal one every other window.
OSStatus SetWindowModality(WindowRef window, WindowModality modality, WindowRef parent);
OSStatus GetWindowModality(WindowRef window, WindowModality* outModality, WindowRef* outParent);

// Sheets: window-modal and asynchronous. ShowSheetWindow attaches the sheet
// to the parent's top edge, sends kEventWindowSheetOpening and
// kEventWindowSheetOpened to the sheet, shows it and returns at once; the
// parent refuses input until HideSheetWindow detaches it.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent);

CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);

OSStatus GetRootControl(WindowRef window, ControlRef* outRoot);
HIViewRef HIViewGetRoot(WindowRef window);

// Keyboard focus, per window. Setting it negotiates with the views through
// kEventControlSetFocusPart: the view that loses the focus gets
// kControlFocusNoPart, the one that gains it the part asked for, and answers
// the part it took (kControlFocusNoPart: it declines).
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);
OSStatus ClearKeyboardFocus(WindowRef window);

// Waits for the next mouse movement, drag or release (or the timeout, in
// seconds; kEventDurationForever for none) and takes it from the queue; the
// point comes in the port's coordinates (the window's content).
OSStatus TrackMouseLocationWithOptions(CGrafPtr port, OptionBits options, EventTimeout timeout,
                                       Point* outPoint, UInt32* outModifiers,
                                       MouseTrackingResult* outResult);

// The same with no time limit and no options.
OSStatus TrackMouseLocation(CGrafPtr port, Point* outPoint, MouseTrackingResult* outResult);
// Where the mouse was last seen, in global coordinates.
void GetGlobalMouse(Point* outPoint);

namespace Carbon {

OSStatus SetWindowTitle(WindowRef window, std::string_view title);
std::string GetWindowTitle(WindowRef window);
// The sheet shown on the window, or null.
WindowRef GetWindowSheet(WindowRef parent);
// False while a sheet or a modal window blocks the window's input.
bool WindowAcceptsInput(WindowRef window);
// The fixed virtual screen, and the part of it below the menu bar.
Rect GetScreenBounds();
Rect GetAvailableScreenBounds();

} // namespace Carbon
