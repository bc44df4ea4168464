// The window server model: windows on a fixed virtual screen, one
// front-to-back order over every class, activation, keyboard focus per
// window, modality and sheets; and the standard handlers that route a
// person's clicks and keys to windows and views.
#include <Carbon/Controls.h>
#include <Carbon/EventClock.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include "DialogInternal.h"
#include "HIObjectInternal.h"
#include "StringInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

namespace {

constexpr short kScreenWidth = 1280;
constexpr short kScreenHeight = 800;
constexpr short kMenuBarHeight = 22;

// Front to back, shown and hidden windows alike.
std::vector<WindowRef>& Windows() {
    static std::vector<WindowRef> windows;
    return windows;
}

HIPoint gMouse{0, 0};

bool Listed(WindowRef window) {
    const auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Layers, bottom to top: document windows and sheets, floating windows,
// utility windows, modal windows and alerts.
int Layer(WindowRef window) {
    switch (window->windowClass) {
    case kFloatingWindowClass:
        return 1;
    case kUtilityWindowClass:
        return 2;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
        return 3;
    default:
        return 0;
    }
}

bool IsMainClass(WindowRef window) {
    WindowClass c = window->windowClass;
    return c != kFloatingWindowClass && c != kUtilityWindowClass && c != kSheetWindowClass;
}

bool KnownClass(WindowClass c) {
    switch (c) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
    case kFloatingWindowClass:
    case kDocumentWindowClass:
    case kUtilityWindowClass:
    case kSheetWindowClass:
    case kPlainWindowClass:
        return true;
    default:
        return false;
    }
}

void Unlist(WindowRef window) {
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

// Puts the window at the front (or the back) of its layer.
void List(WindowRef window, bool front) {
    auto& windows = Windows();
    Unlist(window);
    int layer = Layer(window);
    auto at = front ? std::find_if(windows.begin(), windows.end(),
                                   [layer](WindowRef w) { return Layer(w) <= layer; })
                    : std::find_if(windows.begin(), windows.end(),
                                   [layer](WindowRef w) { return Layer(w) < layer; });
    windows.insert(at, window);
}

// A shown sheet stays right in front of its parent.
void KeepSheetsOnParents() {
    auto& windows = Windows();
    for (WindowRef window : std::vector<WindowRef>(windows)) {
        if (WindowRef parent = window->sheetParent) {
            Unlist(window);
            windows.insert(std::find(windows.begin(), windows.end(), parent), window);
        }
    }
}

Rect Structure(WindowRef window) {
    Rect r = window->content;
    r.top = static_cast<short>(r.top -
                               GetWindowTitleBarHeight(window->windowClass, window->attributes));
    return r;
}

void LayOutRoot(WindowRef window) {
    Rect s = Structure(window);
    HIRect rootFrame = CGRectMake(0, 0, s.right - s.left, s.bottom - s.top);
    HIViewSetFrame(window->root, &rootFrame);
    HIRect contentFrame =
        CGRectMake(0, window->content.top - s.top, window->content.right - window->content.left,
                   window->content.bottom - window->content.top);
    HIViewSetFrame(window->contentView, &contentFrame);
}

WindowRef ComputeActive() {
    for (WindowRef window : Windows()) {
        if (window->visible && IsMainClass(window)) {
            return window;
        }
    }
    return nullptr;
}

WindowRef ComputeFocusWindow() {
    WindowRef window = ComputeActive();
    while (window && window->sheet && window->sheet->visible) {
        window = window->sheet;
    }
    return window;
}

void SendWindowEvent(WindowRef window, UInt32 kind) {
    ScopedEvent event(kEventClassWindow, kind);
    PutParam(event, kEventParamDirectObject, typeWindowRef, window);
    SendEventToEventTarget(event, window->target);
}

// Tells windows whose activation or key focus changed: deactivations and
// relinquished focus first, then activations and the acquired focus.
// Handlers may change the order again; the loop settles it.
void UpdateActivation() {
    static bool updating = false;
    static bool again = false;
    if (updating) {
        again = true;
        return;
    }
    updating = true;
    do {
        again = false;
        std::vector<WindowRef> shouldBeActive;
        for (WindowRef w = ComputeActive(); w;
             w = w->sheet && w->sheet->visible ? w->sheet : nullptr) {
            shouldBeActive.push_back(w);
        }
        WindowRef focusWindow = ComputeFocusWindow();
        auto should = [&](WindowRef w) {
            return std::find(shouldBeActive.begin(), shouldBeActive.end(), w) !=
                   shouldBeActive.end();
        };
        std::vector<WindowRef> windows = Windows();
        for (WindowRef w : windows) {
            if (Listed(w) && w->active && !should(w)) {
                w->active = false;
                SendWindowEvent(w, kEventWindowDeactivated);
            }
        }
        for (WindowRef w : windows) {
            if (Listed(w) && w->focused && w != focusWindow) {
                w->focused = false;
                SendWindowEvent(w, kEventWindowFocusRelinquish);
            }
        }
        for (WindowRef w : shouldBeActive) {
            if (Listed(w) && !w->active) {
                w->active = true;
                SendWindowEvent(w, kEventWindowActivated);
            }
        }
        if (focusWindow && Listed(focusWindow) && !focusWindow->focused) {
            focusWindow->focused = true;
            SendWindowEvent(focusWindow, kEventWindowFocusAcquired);
        }
    } while (again);
    updating = false;
}

// Asks the view to take a focus part; answers the part it took.
ControlPartCode SendFocusPart(ControlRef view, ControlPartCode part) {
    ScopedEvent event(kEventClassControl, kEventControlSetFocusPart);
    PutParam(event, kEventParamDirectObject, typeControlRef, view);
    PutParam(event, kEventParamControlPart, typeControlPartCode, part);
    SendEventToEventTarget(event, view->target);
    ControlPartCode taken = kControlFocusNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, taken);
    return taken;
}

void LoseFocus(WindowRef window) {
    ControlRef old = window->focus;
    if (!old) {
        return;
    }
    // The view still holds the focus while it hears that it loses it.
    SendFocusPart(old, kControlFocusNoPart);
    if (window->focus == old) {
        window->focus = nullptr;
    }
    old->focusPart = kControlFocusNoPart;
}

void CollectFocusable(ControlRef view, std::vector<ControlRef>& out) {
    if ((view->features & kControlSupportsFocus) && HIViewIsVisible(view) &&
        IsControlEnabled(view)) {
        out.push_back(view);
    }
    for (ControlRef child : view->children) {
        CollectFocusable(child, out);
    }
}

// The mouse-down's click count: one more than the last when it comes within
// half a second and 4 points of it, else 1. A count the event already
// carries (from the presenter) is kept.
UInt32 CountClick(EventRef event, HIPoint global) {
    static EventTime lastTime = -1;
    static HIPoint lastPoint{0, 0};
    static UInt32 lastCount = 0;
    UInt32 count = 0;
    if (!GetParam(event, kEventParamClickCount, typeUInt32, count) || count == 0) {
        EventTime when = GetEventTime(event);
        bool near = std::abs(global.x - lastPoint.x) <= 4 && std::abs(global.y - lastPoint.y) <= 4;
        count =
            lastTime >= 0 && when - lastTime <= 0.5 && when >= lastTime && near ? lastCount + 1 : 1;
        PutParam(event, kEventParamClickCount, typeUInt32, count);
    }
    lastTime = GetEventTime(event);
    lastPoint = global;
    lastCount = count;
    return count;
}

// The click in a window's content: the deepest visible view under the point
// that takes clicks is asked for its part, and a part gets the click.
OSStatus StandardContentClick(WindowRef window, EventRef event) {
    HIPoint where{0, 0};
    UInt32 modifiers = 0;
    if (!GetParam(event, kEventParamWindowMouseLocation, typeHIPoint, where)) {
        return eventNotHandledErr;
    }
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    const HIPoint windowWhere = where;
    HIViewRef view = nullptr;
    HIViewGetSubviewHit(window->root, &where, true, &view);
    if (!view || !IsControlEnabled(view) || !IsControlActive(view)) {
        return noErr;
    }
    HIViewConvertPoint(&where, window->root, view);
    ControlPartCode part = kControlNoPart;
    HIViewGetPartHit(view, &where, &part);
    if (part == kControlNoPart) {
        return noErr;
    }
    ScopedEvent click(kEventClassControl, kEventControlClick);
    PutParam(click, kEventParamDirectObject, typeControlRef, view);
    PutParam(click, kEventParamMouseLocation, typeHIPoint, where);
    PutParam(click, kEventParamWindowMouseLocation, typeHIPoint, windowWhere);
    PutParam(click, kEventParamKeyModifiers, typeUInt32, modifiers);
    UInt32 clicks = 1;
    GetParam(event, kEventParamClickCount, typeUInt32, clicks);
    PutParam(click, kEventParamClickCount, typeUInt32, clicks);
    PutParam(click, kEventParamControlPart, typeControlPartCode, part);
    SendEventToEventTarget(click, view->target);
    return noErr;
}

// A key in the window that takes the keys: a menu's key equivalent chooses
// its item, Tab and shift-Tab move the focus, other keys go to the focus as
// text.
OSStatus StandardKey(WindowRef window, EventRef event) {
    UInt32 code = 0, modifiers = 0;
    GetParam(event, kEventParamKeyCode, typeUInt32, code);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    if (IsMenuKeyEvent(nullptr, event, 0, &menu, &item)) {
        Carbon::ChooseMenuItem(menu, item);
        return noErr;
    }
    if (modifiers & cmdKey) {
        return eventNotHandledErr;
    }
    if (code == kVK_Tab) {
        return HIViewAdvanceFocus(window->root, modifiers);
    }
    std::vector<UniChar> text;
    ByteCount size = 0;
    if (GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, 0, &size,
                          nullptr) == noErr &&
        size > 0) {
        text.resize(size / sizeof(UniChar));
        GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr,
                          text.size() * sizeof(UniChar), nullptr, text.data());
    } else {
        char c = 0;
        if (GetParam(event, kEventParamKeyMacCharCodes, typeChar, c)) {
            text.push_back(static_cast<unsigned char>(c));
        }
    }
    ScopedEvent input(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
    SetEventParameter(input, kEventParamTextInputSendText, typeUnicodeText,
                      text.size() * sizeof(UniChar), text.data());
    PutParam(input, kEventParamTextInputSendKeyboardEvent, typeEventRef, event);
    PutParam(input, kEventParamKeyModifiers, typeUInt32, modifiers);
    EventTargetRef target = window->focus ? window->focus->target : window->target;
    return SendEventToEventTarget(input, target);
}

OSStatus WindowStandardHandler(WindowRef window, EventTargetRef target, EventHandlerCallRef callRef,
                               EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassWindow) {
        switch (kind) {
        case kEventWindowActivated:
            return ActivateControl(window->root);
        case kEventWindowDeactivated:
            return DeactivateControl(window->root);
        case kEventWindowClickContentRgn:
            return StandardContentClick(window, event);
        default:
            return eventNotHandledErr;
        }
    }
    if (eventClass == kEventClassKeyboard &&
        (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
        return StandardKey(window, event);
    }
    return Carbon::DefaultStandardHandler(target, callRef, event);
}

} // namespace

OpaqueWindowPtr::OpaqueWindowPtr()
    : OpaqueHIObjectRef(GetApplicationEventTarget()) {
    Carbon::SetEventTargetStandardHandler(
        target, [this](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return WindowStandardHandler(this, t, callRef, event);
        });
    root = Carbon::CreateView();
    root->window = this;
    root->active = false; // until the window is activated
    Carbon::SetEventTargetContainer(root->target, target);
    contentView = Carbon::CreateView();
    contentView->id = kHIViewWindowContentID;
    HIViewAddSubview(root, contentView);
    Carbon::ReleaseHIObject(contentView);
}

OpaqueWindowPtr::~OpaqueWindowPtr() {
    Unlist(this);
    for (WindowRef other : Windows()) {
        if (other->modalParent == this) {
            other->modalParent = nullptr;
        }
        if (other->sheetParent == this) {
            other->sheetParent = nullptr;
        }
        if (other->sheet == this) {
            other->sheet = nullptr;
        }
    }
    if (dialog) {
        dialog->window = nullptr; // a sheet disposed of before its dialog
    }
    focus = nullptr;
    root->window = nullptr;
    Carbon::ReleaseHIObject(root);
}

// Support for the rest of the toolbox.

OSStatus Carbon::Internal::ApplicationStandardHandler(EventTargetRef target,
                                                      EventHandlerCallRef callRef, EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassMouse && kind == kEventMouseDown) {
        HIPoint global{0, 0};
        UInt32 modifiers = 0;
        if (!GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
            return eventNotHandledErr;
        }
        GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        gMouse = global;
        UInt32 clicks = CountClick(event, global);
        WindowRef window = nullptr;
        Point where{static_cast<short>(global.y), static_cast<short>(global.x)};
        WindowPartCode part = FindWindow(where, &window);
        if (!window || !Carbon::WindowAcceptsInput(window)) {
            return eventNotHandledErr;
        }
        if (IsMainClass(window) && !window->active) {
            SelectWindow(window); // the first click only brings the window forward
            return noErr;
        }
        if (part != inContent) {
            return noErr;
        }
        Rect structure = Structure(window);
        HIPoint local{global.x - structure.left, global.y - structure.top};
        ScopedEvent click(kEventClassWindow, kEventWindowClickContentRgn);
        PutParam(click, kEventParamDirectObject, typeWindowRef, window);
        PutParam(click, kEventParamMouseLocation, typeHIPoint, global);
        PutParam(click, kEventParamWindowMouseLocation, typeHIPoint, local);
        PutParam(click, kEventParamKeyModifiers, typeUInt32, modifiers);
        PutParam(click, kEventParamClickCount, typeUInt32, clicks);
        return SendEventToEventTarget(click, window->target);
    }
    if (eventClass == kEventClassMouse &&
        (kind == kEventMouseMoved || kind == kEventMouseDragged || kind == kEventMouseWheelMoved)) {
        HIPoint global{0, 0};
        UInt32 modifiers = 0;
        if (!GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
            return eventNotHandledErr;
        }
        GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        gMouse = global;
        if (kind == kEventMouseWheelMoved) {
            return Carbon::Internal::MouseWheel(event, global);
        }
        Carbon::Internal::MouseMoved(global, modifiers);
        return noErr;
    }
    if (eventClass == kEventClassKeyboard &&
        (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
        WindowRef window = GetUserFocusWindow();
        if (!window) {
            // With no window taking keys, menu key equivalents still work:
            // their commands go to the application.
            MenuRef menu = nullptr;
            MenuItemIndex item = 0;
            if (IsMenuKeyEvent(nullptr, event, 0, &menu, &item)) {
                Carbon::ChooseMenuItem(menu, item);
                return noErr;
            }
            return eventNotHandledErr;
        }
        if (!Carbon::WindowAcceptsInput(window)) {
            return eventNotHandledErr;
        }
        return SendEventToEventTarget(event, window->target);
    }
    return Carbon::DefaultStandardHandler(target, callRef, event);
}

EventTargetRef Carbon::Internal::WindowFocusTarget() {
    WindowRef window = GetUserFocusWindow();
    if (!window) {
        return nullptr;
    }
    return window->focus ? window->focus->target : window->target;
}

void Carbon::Internal::ForgetFocusIn(WindowRef window, ControlRef subtree) {
    if (window->focus && IsAncestorOrSelf(subtree, window->focus)) {
        window->focus->focusPart = kControlFocusNoPart;
        window->focus = nullptr;
    }
}

MouseTrackingResult Carbon::Internal::TrackMouse(EventTimeout timeout, HIPoint& global,
                                                 UInt32& modifiers) {
    static const EventTypeSpec kMouse[] = {{kEventClassMouse, kEventMouseUp},
                                           {kEventClassMouse, kEventMouseDragged},
                                           {kEventClassMouse, kEventMouseMoved}};
    // A clock that only its owner moves cannot bring more input while this
    // thread waits: take what is queued, and when nothing is, the time is up
    // (or, with no time limit, the button went up where the mouse was).
    bool manualClock =
        !Carbon::GetEventClock().RealSecondsUntil(GetCurrentEventTime() + 1).has_value();
    EventRef event = nullptr;
    OSStatus status =
        ReceiveNextEvent(3, kMouse, manualClock ? kEventDurationNoWait : timeout, true, &event);
    if (status != noErr) {
        global = gMouse;
        return manualClock && timeout < 0 ? kMouseTrackingMouseUp : kMouseTrackingTimedOut;
    }
    if (GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
        gMouse = global;
    } else {
        global = gMouse;
    }
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    UInt32 kind = GetEventKind(event);
    ReleaseEvent(event);
    return kind == kEventMouseUp        ? kMouseTrackingMouseUp
           : kind == kEventMouseDragged ? kMouseTrackingMouseDragged
                                        : kMouseTrackingMouseMoved;
}

// Creation and attributes.

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect* contentBounds, WindowRef* outWindow) {
    if (!contentBounds || !outWindow) {
        return paramErr;
    }
    if (!KnownClass(windowClass)) {
        return errUnrecognizedWindowClass;
    }
    auto* window = new OpaqueWindowPtr;
    window->windowClass = windowClass;
    window->attributes = attributes;
    window->content = *contentBounds;
    List(window, true);
    LayOutRoot(window);
    *outWindow = window;
    return noErr;
}

void DisposeWindow(WindowRef window) {
    if (!window || !Listed(window)) {
        return;
    }
    if (WindowRef sheet = window->sheet) {
        HideSheetWindow(sheet);
        if (sheet->dialog) {
            DisposeDialog(sheet->dialog); // a standard sheet goes with its parent, unanswered
        }
    }
    if (window->sheetParent) {
        HideSheetWindow(window);
    }
    HideWindow(window);
    Unlist(window);
    Carbon::ReleaseHIObject(window);
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
    if (!window || !outClass) {
        return errInvalidWindowRef;
    }
    *outClass = window->windowClass;
    return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
    if (!window || !outAttributes) {
        return errInvalidWindowRef;
    }
    *outAttributes = window->attributes;
    return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear) {
    if (!window) {
        return errInvalidWindowRef;
    }
    Rect structure = Structure(window);
    window->attributes = (window->attributes | set) & ~clear;
    // The structure stays; the content follows the new title bar.
    window->content.top = static_cast<short>(
        structure.top + GetWindowTitleBarHeight(window->windowClass, window->attributes));
    LayOutRoot(window);
    return noErr;
}

short GetWindowTitleBarHeight(WindowClass windowClass, WindowAttributes attributes) {
    if (attributes & kWindowNoTitleBarAttribute) {
        return 0;
    }
    switch (windowClass) {
    case kDocumentWindowClass:
    case kMovableModalWindowClass:
    case kMovableAlertWindowClass:
        return 22;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
        return 16;
    default:
        return 0;
    }
}

// Bounds.

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds) {
    if (!window || !outBounds) {
        return errInvalidWindowRef;
    }
    switch (region) {
    case kWindowStructureRgn:
        *outBounds = Structure(window);
        return noErr;
    case kWindowContentRgn:
    case kWindowGlobalPortRgn:
        *outBounds = window->content;
        return noErr;
    default:
        return paramErr;
    }
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds) {
    if (!window || !bounds) {
        return errInvalidWindowRef;
    }
    Rect content = *bounds;
    switch (region) {
    case kWindowStructureRgn:
        content.top = static_cast<short>(
            content.top + GetWindowTitleBarHeight(window->windowClass, window->attributes));
        break;
    case kWindowContentRgn:
    case kWindowGlobalPortRgn:
        break;
    default:
        return paramErr;
    }
    if (content.bottom < content.top || content.right < content.left) {
        return paramErr;
    }
    Rect previous = window->content;
    UInt32 attributes = 0;
    if (content.right - content.left != previous.right - previous.left ||
        content.bottom - content.top != previous.bottom - previous.top) {
        attributes |= kWindowBoundsChangeSizeChanged;
    }
    if (content.left != previous.left || content.top != previous.top) {
        attributes |= kWindowBoundsChangeOriginChanged;
    }
    if (!attributes) {
        return noErr;
    }
    window->content = content;
    LayOutRoot(window);
    ScopedEvent changed(kEventClassWindow, kEventWindowBoundsChanged);
    PutParam(changed, kEventParamDirectObject, typeWindowRef, window);
    PutParam(changed, kEventParamAttributes, typeUInt32, attributes);
    PutParam(changed, kEventParamOriginalBounds, typeQDRectangle, previous);
    PutParam(changed, kEventParamPreviousBounds, typeQDRectangle, previous);
    PutParam(changed, kEventParamCurrentBounds, typeQDRectangle, content);
    SendEventToEventTarget(changed, window->target);
    return noErr;
}

// Properties and title.

OSStatus SetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount size,
                           const void* data) {
    if (!window) {
        return errInvalidWindowRef;
    }
    return Carbon::Internal::WriteProperty(window->properties, creator, tag, size, data);
}

OSStatus GetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outBuffer) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (!outBuffer) {
        return paramErr;
    }
    return Carbon::Internal::ReadProperty(window->properties, creator, tag, bufferSize,
                                          outActualSize, outBuffer, errWindowPropertyNotFound);
}

OSStatus GetWindowPropertySize(WindowRef window, OSType creator, OSType tag, ByteCount* outSize) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (!outSize) {
        return paramErr;
    }
    return Carbon::Internal::ReadProperty(window->properties, creator, tag, 0, outSize, nullptr,
                                          errWindowPropertyNotFound);
}

OSStatus RemoveWindowProperty(WindowRef window, OSType creator, OSType tag) {
    if (!window) {
        return errInvalidWindowRef;
    }
    return window->properties.erase({creator, tag}) ? OSStatus{noErr}
                                                    : OSStatus{errWindowPropertyNotFound};
}

OSStatus Carbon::SetWindowTitle(WindowRef window, std::string_view title) {
    if (!window) {
        return errInvalidWindowRef;
    }
    window->title = title;
    return noErr;
}

std::string Carbon::GetWindowTitle(WindowRef window) {
    return window ? window->title : std::string();
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
    return Carbon::SetWindowTitle(window, Carbon::Internal::UTF8(title));
}

OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
    if (!window || !outTitle) {
        return errInvalidWindowRef;
    }
    *outTitle = Carbon::Internal::NewCFString(Carbon::GetWindowTitle(window));
    return noErr;
}

// Visibility, order and activation.

void ShowWindow(WindowRef window) {
    if (!window || window->visible) {
        return;
    }
    window->visible = true;
    HIViewSetNeedsDisplay(window->root, true);
    UpdateActivation();
}

void HideWindow(WindowRef window) {
    if (!window || !window->visible) {
        return;
    }
    HIViewSetNeedsDisplay(window->root, false);
    window->visible = false;
    UpdateActivation();
}

Boolean IsWindowVisible(WindowRef window) {
    return window && window->visible;
}

void SelectWindow(WindowRef window) {
    if (!window || !Listed(window)) {
        return;
    }
    if (window->sheetParent) {
        window = window->sheetParent; // a sheet comes forward with its parent
    }
    List(window, true);
    KeepSheetsOnParents();
    UpdateActivation();
}

void BringToFront(WindowRef window) {
    if (!window || !Listed(window)) {
        return;
    }
    List(window, true);
    KeepSheetsOnParents();
    UpdateActivation();
}

void SendBehind(WindowRef window, WindowRef behind) {
    if (!window || window == behind || !Listed(window)) {
        return;
    }
    if (!behind || !Listed(behind) || Layer(behind) != Layer(window)) {
        List(window, false);
    } else {
        Unlist(window);
        auto& windows = Windows();
        windows.insert(std::find(windows.begin(), windows.end(), behind) + 1, window);
    }
    KeepSheetsOnParents();
    UpdateActivation();
}

Boolean IsWindowActive(WindowRef window) {
    return window && window->active;
}

WindowRef FrontWindow() {
    for (WindowRef window : Windows()) {
        if (window->visible) {
            return window;
        }
    }
    return nullptr;
}

WindowRef FrontNonFloatingWindow() {
    return ComputeActive();
}

WindowRef ActiveNonFloatingWindow() {
    return ComputeActive();
}

WindowRef GetUserFocusWindow() {
    return ComputeFocusWindow();
}

WindowRef GetWindowList() {
    return Windows().empty() ? nullptr : Windows().front();
}

WindowRef GetNextWindow(WindowRef window) {
    const auto& windows = Windows();
    auto it = std::find(windows.begin(), windows.end(), window);
    return it == windows.end() || it + 1 == windows.end() ? nullptr : *(it + 1);
}

namespace {

WindowRef NextOfClass(std::vector<WindowRef>::const_iterator from, WindowClass windowClass,
                      bool mustBeVisible) {
    const auto& windows = Windows();
    for (auto it = from; it != windows.end(); ++it) {
        if ((windowClass == kAllWindowClasses || (*it)->windowClass == windowClass) &&
            (!mustBeVisible || (*it)->visible)) {
            return *it;
        }
    }
    return nullptr;
}

} // namespace

WindowRef GetFrontWindowOfClass(WindowClass windowClass, Boolean mustBeVisible) {
    return NextOfClass(Windows().begin(), windowClass, mustBeVisible);
}

WindowRef GetNextWindowOfClass(WindowRef window, WindowClass windowClass, Boolean mustBeVisible) {
    const auto& windows = Windows();
    auto it = std::find(windows.begin(), windows.end(), window);
    return it == windows.end() ? nullptr : NextOfClass(it + 1, windowClass, mustBeVisible);
}

WindowPartCode FindWindow(Point globalPoint, WindowRef* outWindow) {
    if (outWindow) {
        *outWindow = nullptr;
    }
    if (globalPoint.v >= 0 && globalPoint.v < kMenuBarHeight) {
        return inMenuBar;
    }
    for (WindowRef window : Windows()) {
        Rect structure = Structure(window);
        if (window->visible && PtInRect(globalPoint, &structure)) {
            if (outWindow) {
                *outWindow = window;
            }
            return globalPoint.v < window->content.top ? inDrag : inContent;
        }
    }
    return inDesk;
}

// Modality and sheets.

OSStatus SetWindowModality(WindowRef window, WindowModality modality, WindowRef parent) {
    if (!window || modality > kWindowModalityWindowModal ||
        (modality == kWindowModalityWindowModal && (!parent || parent == window))) {
        return paramErr;
    }
    window->modality = modality;
    window->modalParent = modality == kWindowModalityWindowModal ? parent : nullptr;
    return noErr;
}

OSStatus GetWindowModality(WindowRef window, WindowModality* outModality, WindowRef* outParent) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (outModality) {
        *outModality = window->modality;
    }
    if (outParent) {
        *outParent = window->modalParent;
    }
    return noErr;
}

bool Carbon::WindowAcceptsInput(WindowRef window) {
    if (!window) {
        return false;
    }
    if (window->sheet && window->sheet->visible) {
        return false;
    }
    for (WindowRef other : Windows()) {
        if (other == window || !other->visible) {
            continue;
        }
        if (other->modality == kWindowModalityWindowModal && other->modalParent == window) {
            return false;
        }
        if (other->modality == kWindowModalityAppModal ||
            other->modality == kWindowModalitySystemModal) {
            // A modal window blocks everything but itself and its sheets.
            WindowRef owner = window;
            while (owner->sheetParent) {
                owner = owner->sheetParent;
            }
            if (owner != other) {
                return false;
            }
        }
    }
    return true;
}

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
    if (!sheet || !parent || sheet == parent || sheet->windowClass != kSheetWindowClass ||
        sheet->sheetParent || parent->sheet) {
        return paramErr;
    }
    ScopedEvent opening(kEventClassWindow, kEventWindowSheetOpening);
    PutParam(opening, kEventParamDirectObject, typeWindowRef, sheet);
    if (SendEventToEventTarget(opening, sheet->target) == userCanceledErr) {
        return userCanceledErr;
    }
    sheet->sheetParent = parent;
    sheet->modality = kWindowModalityWindowModal;
    sheet->modalParent = parent;
    parent->sheet = sheet;
    // Hung from the parent's top edge, centred across it.
    Rect parentStructure = Structure(parent);
    short width = static_cast<short>(sheet->content.right - sheet->content.left);
    short height = static_cast<short>(sheet->content.bottom - sheet->content.top);
    Rect placed;
    placed.top = parent->content.top;
    placed.left = static_cast<short>(parentStructure.left +
                                     (parentStructure.right - parentStructure.left - width) / 2);
    placed.bottom = static_cast<short>(placed.top + height);
    placed.right = static_cast<short>(placed.left + width);
    SetWindowBounds(sheet, kWindowContentRgn, &placed);
    KeepSheetsOnParents();
    sheet->visible = true;
    HIViewSetNeedsDisplay(sheet->root, true);
    UpdateActivation();
    SendWindowEvent(sheet, kEventWindowSheetOpened);
    if (sheet->dialog) {
        Carbon::Internal::StandardSheetShown(sheet->dialog);
    }
    return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
    if (!sheet || !sheet->sheetParent) {
        return paramErr;
    }
    sheet->sheetParent->sheet = nullptr;
    sheet->sheetParent = nullptr;
    sheet->modality = kWindowModalityNone;
    sheet->modalParent = nullptr;
    HideWindow(sheet);
    return noErr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent) {
    if (!sheet || !outParent) {
        return paramErr;
    }
    *outParent = sheet->sheetParent;
    return sheet->sheetParent ? OSStatus{noErr} : OSStatus{paramErr};
}

WindowRef Carbon::GetWindowSheet(WindowRef parent) {
    return parent ? parent->sheet : nullptr;
}

CGrafPtr GetWindowPort(WindowRef window) {
    return window ? &window->port : nullptr;
}

WindowRef GetWindowFromPort(CGrafPtr port) {
    return port ? port->window : nullptr;
}

OSStatus GetRootControl(WindowRef window, ControlRef* outRoot) {
    if (!window || !outRoot) {
        return errInvalidWindowRef;
    }
    *outRoot = window->root;
    return noErr;
}

HIViewRef HIViewGetRoot(WindowRef window) {
    return window ? window->root : nullptr;
}

// Keyboard focus.

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part) {
    if (!window || (control && HIViewGetWindow(control) != window)) {
        return paramErr;
    }
    if (!control || part == kControlFocusNoPart) {
        return ClearKeyboardFocus(window);
    }
    if (window->focus != control) {
        LoseFocus(window);
    }
    ControlPartCode taken = SendFocusPart(control, part);
    if (taken == kControlFocusNoPart) {
        if (window->focus == control) {
            window->focus = nullptr;
            control->focusPart = kControlFocusNoPart;
        }
        return errCouldntSetFocus;
    }
    control->focusPart = taken;
    window->focus = control;
    return noErr;
}

OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
    if (!window || !outControl) {
        return paramErr;
    }
    *outControl = window->focus;
    return noErr;
}

OSStatus ClearKeyboardFocus(WindowRef window) {
    if (!window) {
        return paramErr;
    }
    LoseFocus(window);
    return noErr;
}

OSStatus HIViewAdvanceFocus(HIViewRef root, UInt32 modifiers) {
    WindowRef window = HIViewGetWindow(root);
    if (!window) {
        return paramErr;
    }
    bool backward = modifiers & shiftKey;
    std::vector<ControlRef> candidates;
    CollectFocusable(root, candidates);
    if (backward) {
        std::reverse(candidates.begin(), candidates.end());
    }
    ControlRef old = window->focus;
    std::size_t start = 0;
    auto at = std::find(candidates.begin(), candidates.end(), old);
    if (at != candidates.end()) {
        start = static_cast<std::size_t>(at - candidates.begin()) + 1;
    }
    ControlPartCode asked = backward ? kControlFocusPrevPart : kControlFocusNextPart;
    if (old) {
        // A view with several parts moves through its own parts first; the
        // focus leaves it only when it answers no part.
        ControlPartCode next = SendFocusPart(old, asked);
        if (next != kControlFocusNoPart) {
            old->focusPart = next;
            return noErr;
        }
        window->focus = nullptr;
        old->focusPart = kControlFocusNoPart;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        ControlRef candidate = candidates[(start + i) % candidates.size()];
        ControlPartCode taken = SendFocusPart(candidate, asked);
        if (taken != kControlFocusNoPart) {
            candidate->focusPart = taken;
            window->focus = candidate;
            break;
        }
    }
    return noErr;
}

OSStatus TrackMouseLocationWithOptions(CGrafPtr port, OptionBits, EventTimeout timeout,
                                       Point* outPoint, UInt32* outModifiers,
                                       MouseTrackingResult* outResult) {
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    MouseTrackingResult result = Carbon::Internal::TrackMouse(timeout, global, modifiers);
    if (port && port->window) {
        global.x -= port->window->content.left;
        global.y -= port->window->content.top;
    }
    if (outPoint) {
        *outPoint = Point{static_cast<short>(global.y), static_cast<short>(global.x)};
    }
    if (outModifiers) {
        *outModifiers = modifiers;
    }
    if (outResult) {
        *outResult = result;
    }
    return noErr;
}

OSStatus TrackMouseLocation(CGrafPtr port, Point* outPoint, MouseTrackingResult* outResult) {
    return TrackMouseLocationWithOptions(port, 0, kEventDurationForever, outPoint, nullptr,
                                         outResult);
}

void GetGlobalMouse(Point* outPoint) {
    if (outPoint) {
        *outPoint = Point{static_cast<short>(gMouse.y), static_cast<short>(gMouse.x)};
    }
}

Rect Carbon::GetScreenBounds() {
    return Rect{0, 0, kScreenHeight, kScreenWidth};
}

Rect Carbon::GetAvailableScreenBounds() {
    return Rect{kMenuBarHeight, 0, kScreenHeight, kScreenWidth};
}
