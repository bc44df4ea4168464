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

#include <cstdint>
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
    kWindowTitleBarRgn = 0,
    kWindowCloseBoxRgn = 2,
    kWindowZoomBoxRgn = 3,
    kWindowGrowRgn = 6,
    kWindowCollapseBoxRgn = 7,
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
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
    inCollapseBox = 11,
    // The frame outside the title bar: the toolbar's band.
    inStructure = 15,
};

// Window events beyond the common ones of CarbonEvents.h.
enum : UInt32 {
    kEventWindowCursorChange = 40,
    kEventWindowCollapsed = 67,
    kEventWindowExpanded = 70,
    kEventWindowZoom = 75,
    kEventWindowZoomed = 76,
    kEventWindowGetIdealSize = 80,
    kEventWindowGetMinimumSize = 81,
    kEventWindowGetMaximumSize = 82,
    // Sent to the window before ConstrainWindowToScreen moves or resizes it,
    // with the options ('attr'), the region kept on the screen ('wshp') and
    // the screen rectangle ('avlb'). A handler answering noErr has placed
    // the window itself, and the toolbox leaves it where it is.
    kEventWindowConstrain = 83,
    kEventWindowHandleActivate = 91,
    kEventWindowHandleDeactivate = 92,
};
// The size a window answers to kEventWindowGet...Size: a QuickDraw point
// (h the width, v the height) of typeQDPoint.
enum : OSType { kEventParamDimensions = 'dims' };
enum : OSType {
    kEventParamWindowRegionCode = 'wshp',
    typeWindowRegionCode = 'wshp',
    kEventParamAvailableBounds = 'avlb',
};

// Window groups: each class has its group, in layers from back to front
// (document windows, floating, utility, modal and alert windows). A window
// put into another class's group takes that group's layer.
typedef struct OpaqueWindowGroupRef* WindowGroupRef;

// Which windows a window's activation deactivates: none (the window is
// never active), none but itself (independent: active while shown, as
// floating and utility windows are by default), or all (document and modal
// windows, and sheets through their parents).
using WindowActivationScope = UInt32;
enum : WindowActivationScope {
    kWindowActivationScopeNone = 0,
    kWindowActivationScopeIndependent = 1,
    kWindowActivationScopeAll = 2,
};

using WindowConstrainOptions = UInt32;
enum : WindowConstrainOptions {
    kWindowConstrainMayResize = 1 << 0,
    kWindowConstrainMoveRegardlessOfFit = 1 << 1,
    kWindowConstrainAllowPartial = 1 << 2,
    kWindowConstrainCalcOnly = 1 << 3,
    kWindowConstrainStandardOptions = kWindowConstrainMoveRegardlessOfFit,
};

using WindowPositionMethod = UInt32;
enum : WindowPositionMethod {
    kWindowCenterOnMainScreen = 1,
    kWindowCenterOnParentWindow = 2,
    kWindowCenterOnParentWindowScreen = 3,
    kWindowCascadeOnMainScreen = 4,
    kWindowCascadeOnParentWindow = 5,
    kWindowCascadeOnParentWindowScreen = 6,
    kWindowAlertPositionOnMainScreen = 7,
    kWindowAlertPositionOnParentWindow = 8,
    kWindowAlertPositionOnParentWindowScreen = 9,
};

using WindowTransitionEffect = UInt32;
using WindowTransitionAction = UInt32;
enum : WindowTransitionEffect {
    kWindowZoomTransitionEffect = 1,
    kWindowSheetTransitionEffect = 2,
    kWindowSlideTransitionEffect = 3,
    kWindowFadeTransitionEffect = 4,
    kWindowGenieTransitionEffect = 5,
};
enum : WindowTransitionAction {
    kWindowShowTransitionAction = 1,
    kWindowHideTransitionAction = 2,
    kWindowMoveTransitionAction = 3,
    kWindowResizeTransitionAction = 4,
};

// Mouse tracking results.
using MouseTrackingResult = UInt16;
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseDragged = 6,
    kMouseTrackingUserCancelled = 7,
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

// Bounds in global coordinates (the title bar, its widgets and the grow box
// give errWindowRegionCodeInvalid when the window has none). Setting the structure or content
// bounds moves the other with it and sends kEventWindowBoundsChanged ('attr', 'prct' and 'crct':
// the previous and current content bounds).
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

// Runs the event loop until QuitAppModalLoopForWindow ends it (or the
// window goes); meanwhile only the window, its sheets and modal windows
// opened over it take input. Loops nest: the innermost one blocks.
OSStatus RunAppModalLoopForWindow(WindowRef window);
// Ends the innermost loop running for the window; paramErr when none runs.
OSStatus QuitAppModalLoopForWindow(WindowRef window);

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

// The close widget's modified mark.
OSStatus SetWindowModified(WindowRef window, Boolean modified);
Boolean IsWindowModified(WindowRef window);

// The colour the content's background is painted with where no view
// covers it (until set: the theme's dialog background). Setting it
// redraws the content.
OSStatus SetWindowContentColor(WindowRef window, const RGBColor* color);
OSStatus GetWindowContentColor(WindowRef window, RGBColor* outColor);

// The push buttons that Return or keypad Enter (the default button) and
// Escape or command-period (the cancel button) press, unless the focused
// view takes the key. The window keeps a reference on each; null clears.
OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control);
OSStatus SetWindowCancelButton(WindowRef window, ControlRef control);
OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outControl);
OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outControl);

// Collapsing: a collapsed window leaves the screen (it is neither found
// under the mouse nor active) but keeps its place and visibility; it hears
// kEventWindowCollapsed and kEventWindowExpanded.
OSStatus CollapseWindow(WindowRef window, Boolean collapse);
Boolean IsWindowCollapsed(WindowRef window);
Boolean IsWindowCollapsable(WindowRef window);
OSStatus CollapseAllWindows(Boolean collapse);

// Groups and activation scope.
WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass);
WindowGroupRef GetWindowGroup(WindowRef window);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);
OSStatus SetWindowActivationScope(WindowRef window, WindowActivationScope scope);
OSStatus GetWindowActivationScope(WindowRef window, WindowActivationScope* outScope);

// Zooming between the user state and the standard state: the ideal size
// (asked with kEventWindowGetIdealSize when none is given; the available
// screen when the window does not answer) fitted to the screen below the
// menu bar, the window's top-left corner kept where the window fits.
// inZoomOut goes to the standard state (remembering the user state),
// inZoomIn back to the user state; ioIdealSize gets the size reached.
OSStatus ZoomWindowIdeal(WindowRef window, WindowPartCode partCode, Point* ioIdealSize);
Boolean IsWindowInStandardState(WindowRef window, Point* inIdealSize, Rect* outIdealStandardState);

// Keeps the region (structure or content) of the window on the screen
// (inScreenRect, else the screen below the menu bar). It moves the window
// to fit; a window larger than the screen shrinks with MayResize, moves its
// top-left corner onto the screen with MoveRegardlessOfFit and stays put
// otherwise; with AllowPartial it only keeps the title bar reachable.
// outStructure gets the structure bounds; CalcOnly changes nothing (and
// asks the window nothing: kEventWindowConstrain goes before a real move).
OSStatus ConstrainWindowToScreen(WindowRef window, WindowRegionCode regionCode,
                                 WindowConstrainOptions options, const Rect* inScreenRect,
                                 Rect* outStructure);
// Places the window's structure: centred (horizontally and vertically),
// cascaded (20 points right and down from the frontmost other visible window
// of its class, back to the top-left of the screen when that would leave it),
// or in the alert position (centred horizontally, a third of the free
// height above it), on the screen or over the parent window.
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method);
// Shows, hides, moves or resizes (to inBounds, structure bounds) at once:
// there is no animation.
OSStatus TransitionWindow(WindowRef window, WindowTransitionEffect effect,
                          WindowTransitionAction action, const Rect* inBounds);

namespace Carbon {

OSStatus SetWindowTitle(WindowRef window, std::string_view title);
std::string GetWindowTitle(WindowRef window);
// The sheet shown on the window, or null.
WindowRef GetWindowSheet(WindowRef parent);
// False while a sheet or a modal window blocks the window's input.
bool WindowAcceptsInput(WindowRef window);
// Marks an application-modal window as one that only shows how far long
// work is. It keeps the program's other windows from input while it shows,
// but does not keep the activation: a window the person turns to (through
// the window manager) comes forward and takes the keys, and the keys and
// clicks for it wait in the queue, in their order, until the progress
// window goes. Input for the progress window itself is taken as always.
OSStatus SetWindowShowsProgress(WindowRef window, bool progress);
// Whether a progress window shows and is all that keeps the program's
// windows from input: no alert or modal dialog waits in front of it. The
// program is then only busy, and a window the person turns to comes
// forward at once.
bool ProgressAloneHoldsInput();
// Notes on a key event, or a mouse press, the window the windowing system
// gave it to (the one the person typed or pressed into), which decides
// where it goes while a progress window shows; turnedThere: the windowing
// system turned to that window (the person did) and the program has not
// taken the turn yet. A press goes to the window it was made in, though
// another has come over the place since (the work under way ended and
// opened a document there). A key typed while the program is busy into the
// window the person turned to goes to that window once the work is done,
// or to the one a key or click given before it turned the program to, even
// where the work's end put another in front.
void NoteInputWindow(EventRef event, WindowRef window, bool turnedThere);
// Keeps the keys typed into the program's windows, but those of a question
// and a progress window's own (Escape, command-period), waiting in the queue
// in their order until as many ReleaseKeys have come: while a window the
// person asked for comes forward only once the work under way is done, what
// they type for it meanwhile reaches it, wherever the desktop sent it.
void HoldKeys();
void ReleaseKeys();
// While held (until as many ReleaseDrawing have come), only progress
// windows (SetWindowShowsProgress) and the sheets on them draw: the
// program's other windows, the menu bar and menus keep showing what they
// showed, and draw what changed meanwhile once the hold ends. For long work
// whose steps leave what those windows draw half changed.
void HoldDrawing();
void ReleaseDrawing();
// Whether a click on the window or its activation by the window manager
// brings it forward: it takes input, or only its own sheet holds it (the
// sheet comes forward with it and takes the input).
bool WindowComesForward(WindowRef window);
// The window manager asks to close the window (its close key), from the
// windowing system's side of the loop: posted, it is done by the
// application's standard handler, while the window with the serial
// (GetWindowSerial) is still there. A window that asks something and has no
// close box (a sheet, an alert, a modal dialog) is left as Escape leaves
// it, with its cancel button, or with its only button where that is its
// default button, or not at all; any other window hears kEventWindowClose.
void PostWindowManagerClose(WindowRef window, std::uint64_t serial);
// The modifier keys of the last mouse event that went to the window: a
// click in its content, a move over it, or any move or release that a
// tracking loop (a slider's, a popup's) reads after a click in it. The
// process-wide GetCurrentKeyModifiers follows the keyboard instead.
UInt32 GetWindowMouseModifiers(WindowRef window);
// The virtual screen (1280 x 800 unless set), and the part of it below the
// menu bar.
Rect GetScreenBounds();
Rect GetAvailableScreenBounds();
// Gives the virtual screen a real display's size; the presenter does this
// on a real display, tests keep the fixed screen.
void SetScreenSize(short width, short height);

} // namespace Carbon
