// The window server model: windows on a fixed virtual screen, one
// front-to-back order over every class, activation, keyboard focus per
// window, modality and sheets; and the standard handlers that route a
// person's clicks and keys to windows and views.
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/EventClock.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Printing.h>
#include <Carbon/TextEditing.h>

#include "DialogInternal.h"
#include "EventInternal.h"
#include "HIObjectInternal.h"
#include "HelpTagsInternal.h"
#include "MenuTracking.h"
#include "NavigationInternal.h"
#include "StringInternal.h"
#include "ThemeInternal.h"
#include "ToolbarInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

namespace {

// The virtual screen: fixed unless a real display gives its own size.
short gScreenWidth = 1280;
short gScreenHeight = 800;
constexpr short kMenuBarHeight = 22;
// The size a window without a limit answers.
constexpr short kUnlimitedWindowSize = 16384;

// Front to back, shown and hidden windows alike.
std::vector<WindowRef>& Windows() {
    static std::vector<WindowRef> windows;
    return windows;
}

HIPoint gMouse{0, 0};
// The window of the last click in a content region: the mouse events that a
// tracking loop reads after it are that window's.
WindowRef gClickedWindow = nullptr;

// The loops RunAppModalLoopForWindow runs, innermost last.
struct AppModalLoop {
    WindowRef window;
    bool quit = false;
};
std::vector<AppModalLoop*> gAppModalLoops;

bool Listed(WindowRef window) {
    const auto& windows = Windows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Layers, bottom to top: document windows and sheets, floating windows,
// utility windows, modal windows and alerts.
int ClassLayer(WindowClass windowClass) {
    switch (windowClass) {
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

} // namespace

// A window group stands for one layer.
struct OpaqueWindowGroupRef {
    int layer;
};

namespace {

WindowGroupRef GroupOfLayer(int layer) {
    static OpaqueWindowGroupRef groups[] = {{0}, {1}, {2}, {3}};
    return &groups[layer];
}

int Layer(WindowRef window) {
    return window->group ? window->group->layer : ClassLayer(window->windowClass);
}

// Whether the window takes part in the one activation that document and
// modal windows share; sheets follow their parents.
bool IsMainClass(WindowRef window) {
    return window->windowClass != kSheetWindowClass && window->scope == kWindowActivationScopeAll;
}

// On the screen: shown and not collapsed.
bool OnScreen(WindowRef window) {
    return window->visible && !window->collapsed;
}

// A window that waits for the person's answer: a sheet, an alert or a modal
// dialog. No floating window may cover it.
bool AwaitsAnswer(WindowRef window) {
    return window->sheetParent || window->modality == kWindowModalityAppModal ||
           window->modality == kWindowModalitySystemModal || ClassLayer(window->windowClass) == 3;
}

void MoveFloatersOff(WindowRef window);
bool IsFloater(WindowRef window);
void KeepOffAnswers(WindowRef floater);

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

double gLastSelected = 0;

// Puts the window at the front (or the back) of its layer, and first (or
// last) in the order of activation.
void List(WindowRef window, bool front) {
    auto& windows = Windows();
    Unlist(window);
    if (front) {
        window->selected = ++gLastSelected;
    } else {
        double earliest = gLastSelected;
        for (WindowRef w : windows) {
            earliest = std::min(earliest, w->selected);
        }
        window->selected = earliest - 1;
    }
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

// The frame above the content: the title bar and the shown toolbar.
short FrameTop(WindowRef window) {
    return static_cast<short>(GetWindowTitleBarHeight(window->windowClass, window->attributes) +
                              Carbon::Internal::ToolbarHeight(window));
}

Rect Structure(WindowRef window) {
    Rect r = window->content;
    r.top = static_cast<short>(r.top - FrameTop(window));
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

// The window that was brought forward last among those that can be active:
// a window raised into a higher group does not keep the others inactive.
// An alert or a modal dialog on the screen holds the activation, the front
// one of them: a document opened while it waits for an answer (at start, or
// by another program) comes behind it, and the keys stay with the window
// that takes the input.
WindowRef ComputeActive() {
    for (WindowRef window : Windows()) {
        if (OnScreen(window) && IsMainClass(window) && AwaitsAnswer(window) &&
            !window->sheetParent && !window->progress) {
            return window;
        }
    }
    WindowRef active = nullptr;
    for (WindowRef window : Windows()) {
        if (OnScreen(window) && IsMainClass(window) &&
            (!active || window->selected > active->selected)) {
            active = window;
        }
    }
    return active;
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

// A control's look follows its window's activation (a default button is
// coloured only in an active window): the whole content is drawn again, or
// a control last drawn while the window was inactive keeps that look.
void RedrawForActivation(WindowRef window) {
    if (window->root) {
        HIViewSetNeedsDisplay(window->root, true);
    }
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
        for (WindowRef w : Windows()) {
            if (OnScreen(w) && w->scope == kWindowActivationScopeIndependent &&
                w->windowClass != kSheetWindowClass) {
                shouldBeActive.push_back(w);
            }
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
                // Its controls draw by its activation: all of them again.
                RedrawForActivation(w);
                SendWindowEvent(w, kEventWindowDeactivated);
                // A window that answers this keeps its active look.
                if (Listed(w)) {
                    SendWindowEvent(w, kEventWindowHandleDeactivate);
                }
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
                RedrawForActivation(w);
                SendWindowEvent(w, kEventWindowActivated);
                if (Listed(w)) {
                    SendWindowEvent(w, kEventWindowHandleActivate);
                }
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
// that takes clicks is asked for its part, and a part gets the click. Where
// that view has no part, the views around it are asked in turn, so a view
// can take clicks along the edges of its subviews (a divider's band
// reaching over the panes beside it).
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
    // The secondary button, or the control key with the primary one, asks
    // for the view's contextual menu; a view without one takes the click.
    UInt16 button = kEventMouseButtonPrimary;
    GetParam(event, kEventParamMouseButton, typeMouseButton, button);
    if (button == kEventMouseButtonSecondary || (modifiers & controlKey)) {
        ScopedEvent contextual(kEventClassControl, kEventControlContextualMenuClick);
        PutParam(contextual, kEventParamDirectObject, typeControlRef, view);
        PutParam(contextual, kEventParamMouseLocation, typeHIPoint, where);
        PutParam(contextual, kEventParamWindowMouseLocation, typeHIPoint, windowWhere);
        PutParam(contextual, kEventParamKeyModifiers, typeUInt32, modifiers);
        if (SendEventToEventTarget(contextual, view->target) == noErr) {
            return noErr;
        }
    }
    ControlPartCode part = kControlNoPart;
    for (; view && view != window->root; view = HIViewGetSuperview(view)) {
        if (!IsControlEnabled(view) || !IsControlActive(view)) {
            return noErr;
        }
        where = windowWhere;
        HIViewConvertPoint(&where, window->root, view);
        HIViewGetPartHit(view, &where, &part);
        if (part != kControlNoPart) {
            break;
        }
    }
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

// A window that asks the person something and has no close box of its own:
// a sheet, an alert, a modal dialog.
bool AsksSomething(WindowRef window) {
    return !(window->attributes & kWindowCloseBoxAttribute) &&
           (AwaitsAnswer(window) || window->windowClass == kSheetWindowClass ||
            window->modality == kWindowModalityWindowModal);
}

int CountPushButtons(ControlRef view) {
    int count = view->kind == Carbon::Internal::ViewKind::kPushButton && view->visible ? 1 : 0;
    for (ControlRef child : view->children) {
        count += CountPushButtons(child);
    }
    return count;
}

// The one answer of a window left without a button (Escape, command-period,
// the window manager's close key): its cancel button; in a window that asks
// and whose only button is its default button (an alert that only tells
// something), that button; else none, and the window stays as it is.
ControlRef LeavingButton(WindowRef window) {
    if (window->cancelButton) {
        return window->cancelButton;
    }
    if (window->defaultButton && AsksSomething(window) && CountPushButtons(window->root) == 1) {
        return window->defaultButton;
    }
    return nullptr;
}

// A key in the window that takes the keys: a menu's key equivalent chooses
// its item, Tab and shift-Tab move the focus, other keys go to the focus as
// text.
// The structure-relative rectangle of a title-bar widget the window has.
std::optional<CGRect> WidgetRect(WindowRef window, Carbon::Internal::TitleWidget widget) {
    short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    WindowAttributes needed = 0;
    switch (widget) {
    case Carbon::Internal::TitleWidget::kClose:
        needed = kWindowCloseBoxAttribute;
        break;
    case Carbon::Internal::TitleWidget::kCollapse:
        needed = kWindowCollapseBoxAttribute;
        break;
    case Carbon::Internal::TitleWidget::kZoom:
        needed = kWindowFullZoomAttribute;
        break;
    }
    if (title == 0 || !(window->attributes & needed)) {
        return std::nullopt;
    }
    return Carbon::Internal::TitleWidgetRect(title, widget);
}

CGRect ContentInStructure(WindowRef window) {
    Rect s = Structure(window);
    return CGRectMake(window->content.left - s.left, window->content.top - s.top,
                      window->content.right - window->content.left,
                      window->content.bottom - window->content.top);
}

WindowPartCode PartAt(WindowRef window, Point global) {
    Rect s = Structure(window);
    CGPoint local = CGPointMake(global.h - s.left + 0.5, global.v - s.top + 0.5);
    using Carbon::Internal::TitleWidget;
    const std::pair<TitleWidget, WindowPartCode> widgets[] = {
        {TitleWidget::kClose, inGoAway},
        {TitleWidget::kCollapse, inCollapseBox},
        {TitleWidget::kZoom, inZoomOut},
    };
    if (global.v < window->content.top) {
        short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
        if (local.y >= title) {
            return inStructure; // the toolbar's band
        }
        for (auto [widget, part] : widgets) {
            std::optional<CGRect> r = WidgetRect(window, widget);
            if (r && CGRectContainsPoint(*r, local)) {
                if (part == inZoomOut && IsWindowInStandardState(window, nullptr, nullptr)) {
                    return inZoomIn;
                }
                return part;
            }
        }
        return inDrag;
    }
    if ((window->attributes & kWindowResizableAttribute) &&
        CGRectContainsPoint(Carbon::Internal::GrowBoxRect(ContentInStructure(window)), local)) {
        return inGrow;
    }
    return inContent;
}

void InvalidateTitleBar(WindowRef window) {
    short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    if (title > 0) {
        HIRect bar = CGRectMake(0, 0, window->content.right - window->content.left, title);
        HIViewSetNeedsDisplayInRect(window->root, &bar, true);
    }
}

// Asks the window for one of its sizes; false when it does not answer.
bool AskSize(WindowRef window, UInt32 kind, Point& size) {
    ScopedEvent event(kEventClassWindow, kind);
    PutParam(event, kEventParamDirectObject, typeWindowRef, window);
    return SendEventToEventTarget(event, window->target) == noErr &&
           GetParam(event, kEventParamDimensions, typeQDPoint, size);
}

OSStatus StandardZoom(WindowRef window) {
    WindowPartCode part = IsWindowInStandardState(window, nullptr, nullptr) ? inZoomIn : inZoomOut;
    OSStatus status = ZoomWindowIdeal(window, part, nullptr);
    if (status == noErr) {
        SendWindowEvent(window, kEventWindowZoomed);
    }
    return status;
}

// Follows the mouse until it goes up: true when it went up inside the
// rectangle (global coordinates).
bool TrackWidget(CGRect global) {
    for (;;) {
        HIPoint where{0, 0};
        UInt32 modifiers = 0;
        MouseTrackingResult result = Carbon::Internal::TrackMouse(-1, where, modifiers);
        if (result == kMouseTrackingMouseUp) {
            return CGRectContainsPoint(global, where);
        }
    }
}

// Moves the window with the mouse until it goes up; the title bar stays
// below the menu bar and within reach.
void TrackDrag(WindowRef window, HIPoint start) {
    Rect origin = window->content;
    short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    for (;;) {
        HIPoint where{0, 0};
        UInt32 modifiers = 0;
        MouseTrackingResult result = Carbon::Internal::TrackMouse(-1, where, modifiers);
        long dx = std::lround(where.x - start.x);
        long dy = std::lround(where.y - start.y);
        long top = std::clamp<long>(origin.top + dy, kMenuBarHeight + title, gScreenHeight);
        long left = std::clamp<long>(origin.left + dx, 40 - (origin.right - origin.left),
                                     gScreenWidth - 40);
        Rect moved = origin;
        OffsetRect(&moved, static_cast<short>(left - origin.left),
                   static_cast<short>(top - origin.top));
        SetWindowBounds(window, kWindowContentRgn, &moved);
        if (result == kMouseTrackingMouseUp) {
            return;
        }
    }
}

short ClampSize(long value, short low, short high) {
    return static_cast<short>(std::clamp<long>(value, low, std::max(low, high)));
}

// Live resize: the window's minimum and maximum sizes are asked once, then
// each movement of the mouse resizes the content from its top-left corner.
void TrackGrow(WindowRef window, HIPoint start) {
    Point minimum{64, 64}, maximum{kUnlimitedWindowSize, kUnlimitedWindowSize};
    AskSize(window, kEventWindowGetMinimumSize, minimum);
    AskSize(window, kEventWindowGetMaximumSize, maximum);
    minimum.h = std::max<short>(minimum.h, 0);
    minimum.v = std::max<short>(minimum.v, 0);
    Rect origin = window->content;
    for (;;) {
        HIPoint where{0, 0};
        UInt32 modifiers = 0;
        MouseTrackingResult result = Carbon::Internal::TrackMouse(-1, where, modifiers);
        long width = origin.right - origin.left + std::lround(where.x - start.x);
        long height = origin.bottom - origin.top + std::lround(where.y - start.y);
        Rect sized = origin;
        sized.right = static_cast<short>(origin.left + ClampSize(width, minimum.h, maximum.h));
        sized.bottom = static_cast<short>(origin.top + ClampSize(height, minimum.v, maximum.v));
        SetWindowBounds(window, kWindowContentRgn, &sized);
        if (result == kMouseTrackingMouseUp) {
            return;
        }
    }
}

// A mouse-down outside the content: the title bar, its widgets or the grow
// box.
void FrameClick(WindowRef window, WindowPartCode part, HIPoint global) {
    using Carbon::Internal::TitleWidget;
    Rect s = Structure(window);
    auto globalWidget = [&](TitleWidget widget) {
        CGRect r = WidgetRect(window, widget).value_or(CGRectNull);
        return CGRectOffset(r, s.left, s.top);
    };
    switch (part) {
    case inDrag:
        TrackDrag(window, global);
        break;
    case inStructure: {
        // A click on a toolbar item presses it when released over it.
        short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
        CGRect band =
            CGRectMake(0, title, s.right - s.left, Carbon::Internal::ToolbarHeight(window));
        CGRect item = CGRectNull;
        HIToolbarItemRef pressed = Carbon::Internal::ToolbarItemAt(
            window, band, CGPointMake(global.x - s.left, global.y - s.top), &item);
        if (pressed && TrackWidget(CGRectOffset(item, s.left, s.top))) {
            Carbon::PressToolbarItem(window, pressed);
        }
        break;
    }
    case inGrow:
        TrackGrow(window, global);
        break;
    case inGoAway:
        if (TrackWidget(globalWidget(TitleWidget::kClose))) {
            SendWindowEvent(window, kEventWindowClose);
        }
        break;
    case inCollapseBox:
        if (TrackWidget(globalWidget(TitleWidget::kCollapse))) {
            CollapseWindow(window, true);
        }
        break;
    case inZoomIn:
    case inZoomOut:
        if (TrackWidget(globalWidget(TitleWidget::kZoom))) {
            SendWindowEvent(window, kEventWindowZoom);
        }
        break;
    default:
        break;
    }
}

// Presses the push button as a click would: its command, from the control.
OSStatus PressButton(WindowRef window, ControlRef button, UInt32 modifiers) {
    if (!button || HIViewGetWindow(button) != window || !HIViewIsVisible(button) ||
        !IsControlEnabled(button) || !IsControlActive(button)) {
        return eventNotHandledErr;
    }
    HICommandExtended command{};
    command.attributes = kHICommandFromControl;
    command.commandID = button->command;
    command.source.control = button;
    ScopedEvent process(kEventClassCommand, kEventCommandProcess);
    PutParam(process, kEventParamDirectObject, typeHICommand, command);
    PutParam(process, kEventParamKeyModifiers, typeUInt32, modifiers);
    SendEventToEventTarget(process, button->target);
    return noErr;
}

// A key in the window that takes the keys: a menu's key equivalent chooses
// its item, Tab and shift-Tab move the focus, other keys go to the focus as
// text; Return and Enter press the default button and Escape and
// command-period the cancel button when the focus does not take them.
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
    bool commandPeriod = (modifiers & cmdKey) && text.size() == 1 && text[0] == '.';
    if ((modifiers & cmdKey) && !commandPeriod) {
        return eventNotHandledErr;
    }
    auto sendToFocus = [&] {
        ScopedEvent input(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
        SetEventParameter(input, kEventParamTextInputSendText, typeUnicodeText,
                          text.size() * sizeof(UniChar), text.data());
        PutParam(input, kEventParamTextInputSendKeyboardEvent, typeEventRef, event);
        PutParam(input, kEventParamKeyModifiers, typeUInt32, modifiers);
        return SendEventToEventTarget(input, window->focus->target);
    };
    if (code == kVK_Tab) {
        // A text view types its Tabs; elsewhere Tab moves the focus.
        if (window->focus && window->focus->kind == Carbon::Internal::ViewKind::kTextView &&
            !(modifiers & shiftKey) && sendToFocus() != eventNotHandledErr) {
            return noErr;
        }
        return HIViewAdvanceFocus(window->root, modifiers);
    }
    ControlRef button = nullptr;
    if (commandPeriod || code == kVK_Escape) {
        button = LeavingButton(window);
    } else if (code == kVK_Return || code == kVK_ANSI_KeypadEnter) {
        button = window->defaultButton;
    }
    OSStatus status = eventNotHandledErr;
    if (window->focus && !commandPeriod) {
        status = sendToFocus();
        if (status != eventNotHandledErr) {
            return status; // the focus took the key
        }
    }
    if (button) {
        // A held key presses the button once: its repeats must not answer
        // the next alert or sheet that comes up under it.
        if (GetEventKind(event) == kEventRawKeyRepeat) {
            return noErr;
        }
        return PressButton(window, button, modifiers);
    }
    if (window->focus || commandPeriod) {
        return status;
    }
    ScopedEvent input(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
    SetEventParameter(input, kEventParamTextInputSendText, typeUnicodeText,
                      text.size() * sizeof(UniChar), text.data());
    PutParam(input, kEventParamTextInputSendKeyboardEvent, typeEventRef, event);
    PutParam(input, kEventParamKeyModifiers, typeUInt32, modifiers);
    return SendEventToEventTarget(input, window->target);
}

std::uint64_t NextWindowSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

OSStatus WindowStandardHandler(WindowRef window, EventTargetRef target, EventHandlerCallRef callRef,
                               EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassWindow) {
        switch (kind) {
        case kEventWindowHandleActivate:
            InvalidateTitleBar(window);
            return ActivateControl(window->root);
        case kEventWindowHandleDeactivate:
            InvalidateTitleBar(window);
            return DeactivateControl(window->root);
        case kEventWindowZoom:
            return StandardZoom(window);
        case kEventWindowClose:
            if (!(window->attributes & kWindowStandardHandlerAttribute)) {
                return eventNotHandledErr;
            }
            DisposeWindow(window);
            return noErr;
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
    : OpaqueHIObjectRef(GetApplicationEventTarget())
    , serial(NextWindowSerial()) {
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
    if (gClickedWindow == this) {
        gClickedWindow = nullptr;
    }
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
    for (ControlRef* button : {&defaultButton, &cancelButton}) {
        if (*button) {
            Carbon::ReleaseView(*button);
            *button = nullptr;
        }
    }
    root->window = nullptr;
    Carbon::ReleaseHIObject(root);
}

namespace {

// The window manager's close request, as the presenter posts it to the
// application: the window and its serial, which tells whether the window at
// that address is still the one asked to close.
constexpr UInt32 kEventClassWindowManager = 'WMgr';
constexpr UInt32 kEventWindowManagerClose = 1;
constexpr EventParamName kEventParamWindowSerial = 'wser';

void WindowManagerClose(EventRef event) {
    WindowRef window = nullptr;
    SInt64 serial = 0;
    if (!GetParam(event, kEventParamDirectObject, typeWindowRef, window) ||
        !GetParam(event, kEventParamWindowSerial, typeSInt64, serial) || !Listed(window) ||
        static_cast<SInt64>(window->serial) != serial) {
        return; // gone meanwhile
    }
    if (!AsksSomething(window)) {
        SendWindowEvent(window, kEventWindowClose);
        return;
    }
    // A question is left as Escape leaves it: with its one answer, or not
    // at all. Closing it unanswered would drop what its answer does.
    if (ControlRef button = LeavingButton(window); button && Carbon::WindowAcceptsInput(window)) {
        PressButton(window, button, 0);
    }
}

} // namespace

// Support for the rest of the toolbox.

namespace {

// Where keys typed while the program was busy go; defined with the noting
// of the window a key was typed into, below.
WindowRef OwnerOf(WindowRef window);
WindowRef PressedIn(EventRef event);
WindowRef KeyMeantFor(EventRef event);
void InputTurnedFrom(WindowRef window);

// The person's keys and clicks, as the application's handler takes them.
OSStatus MouseDown(EventRef event) {
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    if (!GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
        return eventNotHandledErr;
    }
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    gMouse = global;
    Carbon::Internal::HelpMousePressed();
    UInt32 clicks = CountClick(event, global);
    WindowRef window = nullptr;
    Point where{static_cast<short>(global.y), static_cast<short>(global.x)};
    WindowPartCode part = FindWindow(where, &window);
    if (part == inMenuBar) {
        return Carbon::Internal::TrackMenuBar(global) ? OSStatus{noErr}
                                                      : OSStatus{eventNotHandledErr};
    }
    if (WindowRef pressed = PressedIn(event); pressed && window && !IsFloater(window) &&
                                              IsMainClass(OwnerOf(window)) &&
                                              OwnerOf(window) != pressed) {
        // Another window has come over the place since the person pressed
        // there (the work under way ended and opened a document): the
        // press is the window's it was made in, and brings it forward as a
        // first click does. A floating window at the place is above every
        // document for the person, though a window manager that raised the
        // document pressed a moment before has not yet been told to stack
        // it back under: the press is the floating window's.
        if (!pressed->active && Carbon::WindowComesForward(pressed)) {
            SelectWindow(pressed);
        }
        return noErr;
    }
    if (!window) {
        return eventNotHandledErr;
    }
    if (!Carbon::WindowAcceptsInput(window)) {
        // A window waiting for its sheet's answer comes forward with the
        // sheet, as any window does on its first click; the click does
        // no more.
        if (IsMainClass(window) && !window->active && Carbon::WindowComesForward(window)) {
            SelectWindow(window);
            return noErr;
        }
        return eventNotHandledErr;
    }
    if (IsMainClass(window) && !window->active) {
        SelectWindow(window); // the first click brings the window forward
        // A floating window's first click also acts: it floats in
        // front already, and a person who clicks its button means it.
        // So does a progress window's (its Stop).
        if (!IsFloater(window) && !window->progress) {
            if (part == inDrag) {
                TrackDrag(window, global); // and a title bar moves with the mouse
            }
            return noErr;
        }
    }
    if (window->sheetParent && !window->active) {
        // A sheet waits for an answer: a click on it brings its parent
        // forward and goes on to the sheet's buttons.
        SelectWindow(window->sheetParent);
    }
    if (part != inContent) {
        FrameClick(window, part, global);
        return noErr;
    }
    window->mouseModifiers = modifiers;
    gClickedWindow = window;
    Rect structure = Structure(window);
    HIPoint local{global.x - structure.left, global.y - structure.top};
    ScopedEvent click(kEventClassWindow, kEventWindowClickContentRgn);
    PutParam(click, kEventParamDirectObject, typeWindowRef, window);
    PutParam(click, kEventParamMouseLocation, typeHIPoint, global);
    PutParam(click, kEventParamWindowMouseLocation, typeHIPoint, local);
    PutParam(click, kEventParamKeyModifiers, typeUInt32, modifiers);
    PutParam(click, kEventParamClickCount, typeUInt32, clicks);
    UInt16 button = kEventMouseButtonPrimary;
    GetParam(event, kEventParamMouseButton, typeMouseButton, button);
    PutParam(click, kEventParamMouseButton, typeMouseButton, button);
    return SendEventToEventTarget(click, window->target);
}

OSStatus KeyDown(EventRef event) {
    WindowRef window = GetUserFocusWindow();
    if (WindowRef meant = KeyMeantFor(event); meant && window) {
        // Typed while the program was busy, for a window that the end of
        // the work (a document it opened, one another start asked for) has
        // put behind another: it comes forward again and takes the key, as
        // it would have had the program not been busy.
        WindowRef owner = OwnerOf(meant);
        if (owner != OwnerOf(window) && Carbon::WindowComesForward(owner)) {
            SelectWindow(owner);
            window = GetUserFocusWindow();
        }
    }
    if (!window) {
        // With no window taking keys, menu key equivalents still work:
        // their commands go to the application.
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        if (IsMenuKeyEvent(nullptr, event, 0, &menu, &item)) {
            Carbon::ChooseMenuItem(menu, item);
            InputTurnedFrom(nullptr);
            return noErr;
        }
        return eventNotHandledErr;
    }
    if (!Carbon::WindowAcceptsInput(window)) {
        return eventNotHandledErr;
    }
    const OSStatus status = SendEventToEventTarget(event, window->target);
    InputTurnedFrom(window);
    return status;
}

} // namespace

OSStatus Carbon::Internal::ApplicationStandardHandler(EventTargetRef target,
                                                      EventHandlerCallRef callRef, EventRef event) {
    UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
    if (eventClass == kEventClassMouse && kind == kEventMouseDown) {
        WindowRef before = GetUserFocusWindow();
        const OSStatus status = MouseDown(event);
        InputTurnedFrom(before);
        return status;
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
        Carbon::Internal::MouseMoved(global, modifiers, kind == kEventMouseDragged);
        WindowRef window = nullptr;
        Point where{static_cast<short>(global.y), static_cast<short>(global.x)};
        FindWindow(where, &window);
        if (kind == kEventMouseMoved && window) {
            window->mouseModifiers = modifiers;
            // The window under the mouse sets the cursor.
            ScopedEvent cursor(kEventClassWindow, kEventWindowCursorChange);
            PutParam(cursor, kEventParamDirectObject, typeWindowRef, window);
            PutParam(cursor, kEventParamMouseLocation, typeQDPoint, where);
            PutParam(cursor, kEventParamKeyModifiers, typeUInt32, modifiers);
            SendEventToEventTarget(cursor, window->target);
        }
        return noErr;
    }
    if (eventClass == kEventClassWindowManager && kind == kEventWindowManagerClose) {
        WindowManagerClose(event);
        return noErr;
    }
    if (eventClass == Carbon::kEventClassClock && kind == Carbon::kEventClockAdvance) {
        EventTime seconds = 0;
        GetParam(event, Carbon::kEventParamClockSeconds, typeIEEE64BitFloatingPoint, seconds);
        Carbon::GetEventClock().Advance(seconds);
        return noErr;
    }
    if (eventClass == kEventClassKeyboard &&
        (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
        return KeyDown(event);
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

namespace {

bool IsServedWhileTracking(EventRef event, const std::vector<EventTypeSpec>& served) {
    return std::any_of(served.begin(), served.end(), [event](const EventTypeSpec& kind) {
        return kind.eventClass == GetEventClass(event) && kind.eventKind == GetEventKind(event);
    });
}

// Waits for the next mouse event the kinds ask for and takes it from the
// queue. With keys, a key pressed meanwhile ends the wait too: it is handed
// over (one reference for the caller) as kMouseTrackingUserCancelled. The
// wheel turned meanwhile is dropped where keys are asked for: it belongs to
// the menu that is open, not to the window behind it. A request that must
// not wait for the button (a signal to end the program) is handed on to
// its target meanwhile, and the wait goes on.
MouseTrackingResult WaitForMouse(EventTimeout timeout, bool presses, HIPoint& global,
                                 UInt32& modifiers, EventRef* key) {
    std::vector<EventTypeSpec> kinds{{kEventClassMouse, kEventMouseUp},
                                     {kEventClassMouse, kEventMouseDragged},
                                     {kEventClassMouse, kEventMouseMoved},
                                     {Carbon::kEventClassClock, Carbon::kEventClockAdvance}};
    const std::vector<EventTypeSpec> served = Carbon::Internal::KindsServedWhileTracking();
    kinds.insert(kinds.end(), served.begin(), served.end());
    if (presses) {
        kinds.push_back({kEventClassMouse, kEventMouseDown});
    }
    if (key) {
        kinds.push_back({kEventClassMouse, kEventMouseWheelMoved});
        kinds.push_back({kEventClassKeyboard, kEventRawKeyDown});
        kinds.push_back({kEventClassKeyboard, kEventRawKeyRepeat});
    }
    // A clock that only its owner moves cannot bring more input while this
    // thread waits: take what is queued (queued clock advances move the
    // clock and fire the timers due), and when nothing is, the time is up:
    // the clock moves on by the timeout and the timers due fire. With no
    // time limit the button went up where the mouse was.
    bool manualClock =
        !Carbon::GetEventClock().RealSecondsUntil(GetCurrentEventTime() + 1).has_value();
    // What tracking changed (a window moved, a menu opened) shows now.
    Carbon::Internal::RunIdleHooks();
    for (;;) {
        EventRef event = nullptr;
        OSStatus status =
            ReceiveNextEvent(static_cast<ItemCount>(kinds.size()), kinds.data(),
                             manualClock ? kEventDurationNoWait : timeout, true, &event);
        if (status != noErr) {
            global = gMouse;
            if (manualClock && timeout >= 0) {
                Carbon::GetEventClock().Advance(timeout);
                Carbon::Internal::FireDueTimers();
            }
            return manualClock && timeout < 0 && !presses ? kMouseTrackingMouseUp
                                                          : kMouseTrackingTimedOut;
        }
        if (IsServedWhileTracking(event, served)) {
            Carbon::Internal::DispatchPostedEvent(event);
            ReleaseEvent(event);
            continue;
        }
        UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
        if (eventClass == Carbon::kEventClassClock) {
            EventTime seconds = 0;
            GetParam(event, Carbon::kEventParamClockSeconds, typeIEEE64BitFloatingPoint, seconds);
            ReleaseEvent(event);
            Carbon::GetEventClock().Advance(seconds);
            Carbon::Internal::FireDueTimers();
            continue;
        }
        if (eventClass == kEventClassKeyboard) {
            global = gMouse;
            *key = event;
            return kMouseTrackingUserCancelled;
        }
        if (kind == kEventMouseWheelMoved) {
            ReleaseEvent(event);
            continue;
        }
        if (GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
            gMouse = global;
        } else {
            global = gMouse;
        }
        GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        if (gClickedWindow) {
            gClickedWindow->mouseModifiers = modifiers;
        }
        ReleaseEvent(event);
        return kind == kEventMouseUp        ? kMouseTrackingMouseUp
               : kind == kEventMouseDown    ? kMouseTrackingMouseDown
               : kind == kEventMouseDragged ? kMouseTrackingMouseDragged
                                            : kMouseTrackingMouseMoved;
    }
}

} // namespace

MouseTrackingResult Carbon::Internal::TrackMouse(EventTimeout timeout, HIPoint& global,
                                                 UInt32& modifiers) {
    return WaitForMouse(timeout, false, global, modifiers, nullptr);
}

MouseTrackingResult Carbon::Internal::TrackMenuMouse(bool held, HIPoint& global, EventRef& key) {
    UInt32 modifiers = 0;
    key = nullptr;
    return WaitForMouse(kEventDurationForever, !held, global, modifiers, &key);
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
    if (windowClass == kFloatingWindowClass || windowClass == kUtilityWindowClass) {
        window->scope = kWindowActivationScopeIndependent;
    }
    List(window, true);
    LayOutRoot(window);
    *outWindow = window;
    return noErr;
}

WindowRef Carbon::Internal::CreateScreenWindow(const Rect& bounds) {
    auto* window = new OpaqueWindowPtr;
    window->windowClass = kPlainWindowClass;
    window->scope = kWindowActivationScopeNone;
    window->content = bounds;
    window->visible = true;
    LayOutRoot(window);
    ActivateControl(window->root);
    HIViewSetNeedsDisplay(window->root, true);
    return window;
}

void DisposeWindow(WindowRef window) {
    if (!window || !Listed(window)) {
        return;
    }
    // A print dialog's or a file dialog's sheet is answered (cancelled)
    // before its parent goes.
    Carbon::CancelPrintDialog(window);
    Carbon::Internal::CancelNavSheet(window);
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
    window->content.top = static_cast<short>(structure.top + FrameTop(window));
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
        break;
    }
    using Carbon::Internal::TitleWidget;
    std::optional<CGRect> part;
    short title = GetWindowTitleBarHeight(window->windowClass, window->attributes);
    switch (region) {
    case kWindowTitleBarRgn:
        if (title > 0) {
            part = CGRectMake(0, 0, window->content.right - window->content.left, title);
        }
        break;
    case kWindowCloseBoxRgn:
        part = WidgetRect(window, TitleWidget::kClose);
        break;
    case kWindowCollapseBoxRgn:
        part = WidgetRect(window, TitleWidget::kCollapse);
        break;
    case kWindowZoomBoxRgn:
        part = WidgetRect(window, TitleWidget::kZoom);
        break;
    case kWindowGrowRgn:
        if (window->attributes & kWindowResizableAttribute) {
            part = Carbon::Internal::GrowBoxRect(ContentInStructure(window));
        }
        break;
    default:
        return paramErr;
    }
    if (!part) {
        return errWindowRegionCodeInvalid;
    }
    Rect s = Structure(window);
    *outBounds = Rect{static_cast<short>(s.top + part->origin.y),
                      static_cast<short>(s.left + part->origin.x),
                      static_cast<short>(s.top + CGRectGetMaxY(*part)),
                      static_cast<short>(s.left + CGRectGetMaxX(*part))};
    return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds) {
    if (!window || !bounds) {
        return errInvalidWindowRef;
    }
    Rect content = *bounds;
    switch (region) {
    case kWindowStructureRgn:
        content.top = static_cast<short>(content.top + FrameTop(window));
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
    if (window->visible && AwaitsAnswer(window)) {
        MoveFloatersOff(window); // grown to show more, or moved
    }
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
    InvalidateTitleBar(window);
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
    // A floating window that takes part in the activation takes it when
    // the person chooses it (a click, the window manager), not when the
    // program shows it: the window that takes the keys keeps them, and the
    // floating one comes last in the order of activation.
    if (IsFloater(window) && IsMainClass(window) && ComputeActive() != nullptr) {
        for (WindowRef w : Windows()) {
            if (w != window) {
                window->selected = std::min(window->selected, w->selected - 1);
            }
        }
    }
    window->visible = true;
    HIViewSetNeedsDisplay(window->root, true);
    if (AwaitsAnswer(window)) {
        MoveFloatersOff(window);
    } else if (IsFloater(window)) {
        KeepOffAnswers(window);
    }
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
        // Activation follows: right after the other window.
        double next = behind->selected - 1;
        for (WindowRef w : windows) {
            if (w != window && w->selected < behind->selected && w->selected > next) {
                next = w->selected;
            }
        }
        window->selected = (next + behind->selected) / 2;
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
        if (OnScreen(window) && PtInRect(globalPoint, &structure)) {
            if (outWindow) {
                *outWindow = window;
            }
            return PartAt(window, globalPoint);
        }
    }
    return inDesk;
}

OSStatus SetWindowModified(WindowRef window, Boolean modified) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (window->modified != static_cast<bool>(modified)) {
        window->modified = modified;
        InvalidateTitleBar(window);
    }
    return noErr;
}

Boolean IsWindowModified(WindowRef window) {
    return window && window->modified;
}

OSStatus SetWindowContentColor(WindowRef window, const RGBColor* color) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (!color) {
        return paramErr;
    }
    window->contentColor = *color;
    HIViewSetNeedsDisplay(window->contentView, true);
    return noErr;
}

OSStatus GetWindowContentColor(WindowRef window, RGBColor* outColor) {
    if (!window) {
        return errInvalidWindowRef;
    }
    if (!outColor) {
        return paramErr;
    }
    if (window->contentColor) {
        *outColor = *window->contentColor;
        return noErr;
    }
    return GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, outColor);
}

namespace {

OSStatus SetButton(WindowRef window, ControlRef control, ControlRef& slot) {
    if (!window || (control && HIViewGetWindow(control) != window)) {
        return paramErr;
    }
    if (control) {
        Carbon::RetainView(control);
    }
    if (slot) {
        Carbon::ReleaseView(slot);
    }
    slot = control;
    return noErr;
}

} // namespace

OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control) {
    return window ? SetButton(window, control, window->defaultButton) : OSStatus{paramErr};
}

OSStatus SetWindowCancelButton(WindowRef window, ControlRef control) {
    return window ? SetButton(window, control, window->cancelButton) : OSStatus{paramErr};
}

OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outControl) {
    if (!window || !outControl) {
        return paramErr;
    }
    *outControl = window->defaultButton;
    return noErr;
}

OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outControl) {
    if (!window || !outControl) {
        return paramErr;
    }
    *outControl = window->cancelButton;
    return noErr;
}

// Collapsing.

OSStatus CollapseWindow(WindowRef window, Boolean collapse) {
    if (!window || !Listed(window)) {
        return errInvalidWindowRef;
    }
    if (collapse && !IsWindowCollapsable(window)) {
        return paramErr;
    }
    if (window->collapsed == static_cast<bool>(collapse)) {
        return noErr;
    }
    window->collapsed = collapse;
    if (!collapse) {
        HIViewSetNeedsDisplay(window->root, true);
    }
    UpdateActivation();
    SendWindowEvent(window, collapse ? kEventWindowCollapsed : kEventWindowExpanded);
    return noErr;
}

Boolean IsWindowCollapsed(WindowRef window) {
    return window && window->collapsed;
}

Boolean IsWindowCollapsable(WindowRef window) {
    return window && (window->attributes & kWindowCollapseBoxAttribute) &&
           window->windowClass != kSheetWindowClass;
}

OSStatus CollapseAllWindows(Boolean collapse) {
    for (WindowRef window : std::vector<WindowRef>(Windows())) {
        if (Listed(window) && window->visible && IsWindowCollapsable(window)) {
            CollapseWindow(window, collapse);
        }
    }
    return noErr;
}

// Groups and activation scope.

WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass) {
    return KnownClass(windowClass) ? GroupOfLayer(ClassLayer(windowClass)) : nullptr;
}

WindowGroupRef GetWindowGroup(WindowRef window) {
    return window ? GroupOfLayer(Layer(window)) : nullptr;
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group) {
    if (!window || !group || !Listed(window)) {
        return paramErr;
    }
    window->group = group;
    List(window, true);
    KeepSheetsOnParents();
    UpdateActivation();
    return noErr;
}

OSStatus SetWindowActivationScope(WindowRef window, WindowActivationScope scope) {
    if (!window || scope > kWindowActivationScopeAll) {
        return paramErr;
    }
    window->scope = scope;
    UpdateActivation();
    return noErr;
}

OSStatus GetWindowActivationScope(WindowRef window, WindowActivationScope* outScope) {
    if (!window || !outScope) {
        return paramErr;
    }
    *outScope = window->scope;
    return noErr;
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

std::uint64_t Carbon::GetWindowSerial(WindowRef window) {
    return window ? window->serial : 0;
}

namespace {

bool AcceptsInput(WindowRef window, bool pastProgress);

} // namespace

bool Carbon::WindowComesForward(WindowRef window) {
    if (!window) {
        return false;
    }
    WindowRef asking = window;
    while (asking->sheet && asking->sheet->visible) {
        asking = asking->sheet;
    }
    // A progress window does not keep the window the person turns to back;
    // the input for it waits until the work is done (Internal::InputWaits).
    return AcceptsInput(asking, true);
}

OSStatus Carbon::SetWindowShowsProgress(WindowRef window, bool progress) {
    if (!window || !Listed(window)) {
        return errInvalidWindowRef;
    }
    window->progress = progress;
    UpdateActivation();
    return noErr;
}

bool Carbon::ProgressAloneHoldsInput() {
    bool progress = false;
    for (WindowRef window : Windows()) {
        if (!window->visible) {
            continue;
        }
        if (window->progress) {
            progress = progress || OnScreen(window);
        } else if (window->modality == kWindowModalityAppModal ||
                   window->modality == kWindowModalitySystemModal) {
            return false;
        }
    }
    return progress && std::all_of(gAppModalLoops.begin(), gAppModalLoops.end(),
                                   [](const AppModalLoop* loop) { return loop->window->progress; });
}

namespace {
constexpr EventParamName kEventParamInputWindow = 'iwin';
constexpr EventParamName kEventParamInputWindowSerial = 'iwsr';
// On a key typed while the program was busy into the window the person had
// turned to: the key's number among the keys noted.
constexpr EventParamName kEventParamTypedWhileBusy = 'iwby';

// How many keys were noted; and how many had been when a key or click the
// program took last turned it to another window (New, a click), and that
// window: the keys noted before, typed after that input, are that
// window's.
std::uint64_t gKeysNoted = 0;
std::uint64_t gKeysNotedAtInputTurn = 0;
WindowRef gInputTurnedTo = nullptr;
std::uint64_t gInputTurnedToSerial = 0;

// The window, noted on the input, while it is still the one on the screen.
WindowRef NotedWindow(EventRef event) {
    WindowRef window = nullptr;
    SInt64 serial = 0;
    if (!GetParam(event, kEventParamInputWindow, typeWindowRef, window) ||
        !GetParam(event, kEventParamInputWindowSerial, typeSInt64, serial) || !Listed(window) ||
        window->serial != static_cast<std::uint64_t>(serial) || !OnScreen(window)) {
        return nullptr;
    }
    return window;
}

WindowRef OwnerOf(WindowRef window) {
    while (window && window->sheetParent) {
        window = window->sheetParent;
    }
    return window;
}

void InputTurnedFrom(WindowRef window) {
    WindowRef focus = GetUserFocusWindow();
    if (focus != window) {
        gKeysNotedAtInputTurn = gKeysNoted;
        gInputTurnedTo = focus;
        gInputTurnedToSerial = focus ? focus->serial : 0;
    }
}

// The document window pressed in, noted as the press came, while it shows.
WindowRef PressedIn(EventRef event) {
    WindowRef window = NotedWindow(event);
    return window && IsMainClass(window) && !window->progress ? window : nullptr;
}

// The window a key typed while the program was busy is meant for: the one
// the person typed it into, having turned to it, or the one a key or click
// they gave before it turned the program to since; null for the window
// that takes the keys now.
WindowRef KeyMeantFor(EventRef event) {
    SInt64 number = 0;
    if (!GetParam(event, kEventParamTypedWhileBusy, typeSInt64, number)) {
        return nullptr;
    }
    if (static_cast<std::uint64_t>(number) > gKeysNotedAtInputTurn) {
        return NotedWindow(event);
    }
    WindowRef turnedTo = gInputTurnedTo;
    return turnedTo && Listed(turnedTo) && turnedTo->serial == gInputTurnedToSerial &&
                   OnScreen(turnedTo) && IsMainClass(OwnerOf(turnedTo))
               ? turnedTo
               : nullptr;
}

} // namespace

namespace {

// How many holds of the keys are in force (Carbon::HoldKeys).
int gKeysHeld = 0;

// Whether the key is one a progress window answers itself: Escape and
// command-period press its Stop, and Quit's key ends the work to quit.
bool IsProgressWindowKey(EventRef event) {
    UniChar character = 0;
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof character,
                      nullptr, &character);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    if (character == kEscapeCharCode) {
        return true;
    }
    if ((modifiers & cmdKey) == 0) {
        return false;
    }
    if (character == '.') {
        return true;
    }
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    UInt16 quitKey = 0;
    const UniChar upper =
        character < 0x80 ? static_cast<UniChar>(std::toupper(character)) : character;
    return GetIndMenuItemWithCommandID(nullptr, kHICommandQuit, 1, &menu, &item) == noErr &&
           GetMenuItemCommandKey(menu, item, false, &quitKey) == noErr && quitKey != 0 &&
           upper == quitKey;
}

} // namespace

void Carbon::HoldKeys() {
    ++gKeysHeld;
}

void Carbon::ReleaseKeys() {
    if (gKeysHeld > 0 && --gKeysHeld == 0) {
        Carbon::WakeEventLoop();
    }
}

void Carbon::NoteInputWindow(EventRef event, WindowRef window, bool turnedThere) {
    if (event && window && GetEventClass(event) == kEventClassMouse) {
        PutParam(event, kEventParamInputWindow, typeWindowRef, window);
        PutParam(event, kEventParamInputWindowSerial, typeSInt64,
                 static_cast<SInt64>(window->serial));
        return;
    }
    if (!event || GetEventClass(event) != kEventClassKeyboard) {
        return;
    }
    const std::uint64_t number = ++gKeysNoted;
    if (window && window->progress) {
        // A key the windowing system still gives the progress window once the
        // program turned to another window (the desktop follows a moment
        // later) is the other's: it waits for it with the keys typed there
        // next, rather than going to a window that takes no input yet and
        // being lost.
        WindowRef focus = GetUserFocusWindow();
        WindowRef owner = focus;
        while (owner && owner->sheetParent) {
            owner = owner->sheetParent;
        }
        if (owner && !owner->progress) {
            window = focus;
        }
    }
    if (!window) {
        return;
    }
    PutParam(event, kEventParamInputWindow, typeWindowRef, window);
    PutParam(event, kEventParamInputWindowSerial, typeSInt64, static_cast<SInt64>(window->serial));
    // Typed while the program is busy (a progress window shows, or keys
    // are held for a document on its way) into a document window the
    // person turned to: the windowing system's turn to it waits to be
    // taken, or the program has it in front too. One the desktop still
    // shows active after the program turned to another is not the
    // person's choice: the key goes where the program turned.
    WindowRef owner = OwnerOf(window);
    const bool busy =
        gKeysHeld > 0 || std::any_of(Windows().begin(), Windows().end(),
                                     [](WindowRef w) { return w->progress && OnScreen(w); });
    if (busy && IsMainClass(owner) && !owner->progress &&
        (turnedThere || owner == OwnerOf(GetUserFocusWindow()))) {
        PutParam(event, kEventParamTypedWhileBusy, typeSInt64, static_cast<SInt64>(number));
    }
}

namespace {

// The window a key or a press is for: for a key, the one it was typed into
// while that is there, else the one that takes the keys now; for a press,
// the one under the mouse. givenThere: whether the input was given to that
// window, as far as is known (a key noted for a window gone since goes to
// the one that takes the keys now, but was not typed into it).
WindowRef InputWindow(EventRef event, bool keys, bool& givenThere) {
    WindowRef window = nullptr;
    givenThere = true;
    if (keys) {
        WindowRef typedInto = nullptr;
        SInt64 serial = 0;
        const bool noted = GetParam(event, kEventParamInputWindow, typeWindowRef, typedInto) &&
                           GetParam(event, kEventParamInputWindowSerial, typeSInt64, serial);
        if (noted && Listed(typedInto) && typedInto->serial == static_cast<std::uint64_t>(serial) &&
            OnScreen(typedInto)) {
            window = typedInto;
        } else {
            window = GetUserFocusWindow();
            givenThere = !noted;
        }
    } else {
        HIPoint global{0, 0};
        if (GetParam(event, kEventParamMouseLocation, typeHIPoint, global)) {
            FindWindow(Point{static_cast<short>(global.y), static_cast<short>(global.x)}, &window);
        }
    }
    return window;
}

bool IsKeyInput(UInt32 eventClass, UInt32 kind) {
    return eventClass == kEventClassKeyboard &&
           (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat || kind == kEventRawKeyUp);
}

bool IsPressInput(UInt32 eventClass, UInt32 kind) {
    return eventClass == kEventClassMouse &&
           (kind == kEventMouseDown || kind == kEventMouseUp || kind == kEventMouseDragged ||
            kind == kEventMouseWheelMoved);
}

// The window, or the window a sheet on it belongs to, shows progress.
bool OwnedByProgressWindow(WindowRef window) {
    while (window && window->sheetParent) {
        window = window->sheetParent;
    }
    return window && window->progress;
}

} // namespace

bool Carbon::Internal::InputWaits(EventRef event, bool earlierWaits) {
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    const bool keys = IsKeyInput(eventClass, kind);
    const bool presses = IsPressInput(eventClass, kind);
    if (!keys && !presses) {
        return false;
    }
    const bool progressShows = std::any_of(Windows().begin(), Windows().end(),
                                           [](WindowRef w) { return w->progress && OnScreen(w); });
    const bool held = keys && gKeysHeld > 0;
    if (!progressShows && !held) {
        return false;
    }
    // The window the input is for: the one that takes the keys, or the one
    // under the mouse. Input for the progress window itself, or for a
    // question in front of it, is taken as always.
    bool givenThere = true;
    WindowRef window = InputWindow(event, keys, givenThere);
    if (!window) {
        return held;
    }
    WindowRef owner = window;
    while (owner->sheetParent) {
        owner = owner->sheetParent;
    }
    if (owner->progress) {
        // Its Stop answers its clicks and its keys; any other key typed into
        // it is meant for the window that takes the keys once the work is
        // done (what the person typed as the progress window came up), and
        // waits for it rather than being lost.
        return keys && !IsProgressWindowKey(event);
    }
    if (AwaitsAnswer(owner)) {
        // A question takes the keys typed into it; held, those typed before
        // it came wait for the window they are kept for.
        return held && !givenThere;
    }
    if (held) {
        return true;
    }
    if (!IsMainClass(owner)) {
        return false;
    }
    return earlierWaits || (!Carbon::WindowAcceptsInput(window) && AcceptsInput(window, true));
}

bool Carbon::Internal::IsProgressWindowInput(EventRef event) {
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassWindowManager && kind == kEventWindowManagerClose) {
        WindowRef window = nullptr;
        return GetParam(event, kEventParamDirectObject, typeWindowRef, window) && Listed(window) &&
               OwnedByProgressWindow(window);
    }
    const bool keys = IsKeyInput(eventClass, kind);
    if (!keys && !IsPressInput(eventClass, kind)) {
        return false;
    }
    bool givenThere = true;
    WindowRef window = InputWindow(event, keys, givenThere);
    return window && OwnedByProgressWindow(window) && (!keys || IsProgressWindowKey(event));
}

bool Carbon::WindowAcceptsInput(WindowRef window) {
    return AcceptsInput(window, false);
}

void Carbon::PostWindowManagerClose(WindowRef window, std::uint64_t serial) {
    if (!window || !Listed(window) || window->serial != serial) {
        return;
    }
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassWindowManager, kEventWindowManagerClose,
                    GetCurrentEventTime(), kEventAttributeUserEvent, &event) != noErr) {
        return;
    }
    PutParam(event, kEventParamDirectObject, typeWindowRef, window);
    PutParam(event, kEventParamWindowSerial, typeSInt64, static_cast<SInt64>(window->serial));
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

namespace {

// Whether the window takes input; pastProgress: whether it would, but for
// the progress windows that show.
bool AcceptsInput(WindowRef window, bool pastProgress) {
    if (!window) {
        return false;
    }
    if (window->sheet && window->sheet->visible) {
        return false;
    }
    if (!gAppModalLoops.empty() && window->modality != kWindowModalityAppModal &&
        window->modality != kWindowModalitySystemModal) {
        // Only the loop's window and the sheets on it take input; modal
        // windows opened over it (alerts) answer as they always do.
        WindowRef owner = window;
        while (owner->sheetParent) {
            owner = owner->sheetParent;
        }
        WindowRef running = gAppModalLoops.back()->window;
        WindowRef runningOwner = running;
        while (runningOwner->sheetParent) {
            runningOwner = runningOwner->sheetParent;
        }
        if (window != running && !(owner == runningOwner && window->sheetParent)) {
            return false;
        }
    }
    // A modal window blocks everything behind it but its own sheets: of two
    // alerts shown at once (a timer's and a command's), the one in front
    // takes the input and the other waits for it, so that they are answered
    // one after the other and never block each other.
    WindowRef owner = window;
    while (owner->sheetParent) {
        owner = owner->sheetParent;
    }
    bool behind = false;
    for (WindowRef other : Windows()) {
        if (other == owner) {
            behind = true;
        }
        if (other == window || !other->visible) {
            continue;
        }
        if (other->modality == kWindowModalityWindowModal && other->modalParent == window) {
            return false;
        }
        if ((other->modality == kWindowModalityAppModal ||
             other->modality == kWindowModalitySystemModal) &&
            owner != other && !behind && !(pastProgress && other->progress)) {
            return false;
        }
    }
    return true;
}

} // namespace

OSStatus RunAppModalLoopForWindow(WindowRef window) {
    if (!window || !Listed(window)) {
        return errInvalidWindowRef;
    }
    AppModalLoop loop{window};
    // Held so that a window disposed of during the loop is still the one
    // looked for, and the loop ends.
    Carbon::RetainHIObject(window);
    gAppModalLoops.push_back(&loop);
    Carbon::RunModalEventLoopUntil(window, [&loop] { return loop.quit || !Listed(loop.window); });
    std::erase(gAppModalLoops, &loop);
    Carbon::ReleaseHIObject(window);
    return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
    for (auto loop = gAppModalLoops.rbegin(); loop != gAppModalLoops.rend(); ++loop) {
        if ((*loop)->window == window && !(*loop)->quit) {
            (*loop)->quit = true;
            Carbon::WakeEventLoop();
            return noErr;
        }
    }
    return paramErr;
}

namespace {

// Floating and utility windows stay in front of the document windows and
// their sheets: one that would cover a sheet, an alert or a modal dialog
// shown or grown (its buttons among it) moves aside, below it where the
// screen has room, else beside it. With no room anywhere it stays.
// Moves the floating window off the rectangle (structure bounds), below
// it where the screen has room, else beside it; with no room anywhere it
// stays.
void MoveAside(WindowRef floater, const Rect& covered) {
    constexpr short kGap = 8;
    const Rect screen = Carbon::GetAvailableScreenBounds();
    Rect frame = Structure(floater);
    Rect overlap{};
    if (!SectRect(&frame, &covered, &overlap)) {
        return;
    }
    const short width = static_cast<short>(frame.right - frame.left);
    const short height = static_cast<short>(frame.bottom - frame.top);
    short top = frame.top;
    short left = frame.left;
    if (covered.bottom + kGap + height <= screen.bottom) {
        top = static_cast<short>(covered.bottom + kGap);
    } else if (covered.right + kGap + width <= screen.right) {
        left = static_cast<short>(covered.right + kGap);
    } else if (covered.left - kGap - width >= screen.left) {
        left = static_cast<short>(covered.left - kGap - width);
    } else {
        return;
    }
    const Rect moved{top, left, static_cast<short>(top + height), static_cast<short>(left + width)};
    SetWindowBounds(floater, kWindowStructureRgn, &moved);
}

bool IsFloater(WindowRef window) {
    const int layer = Layer(window);
    return layer >= 1 && layer <= 2;
}

void MoveFloatersOff(WindowRef answer) {
    const Rect covered = Structure(answer);
    for (WindowRef window : std::vector<WindowRef>(Windows())) {
        if (window != answer && OnScreen(window) && IsFloater(window)) {
            MoveAside(window, covered);
        }
    }
}

// A floating window shown while sheets, alerts or dialogs wait for an
// answer keeps off them.
void KeepOffAnswers(WindowRef floater) {
    for (WindowRef window : std::vector<WindowRef>(Windows())) {
        if (window != floater && OnScreen(window) && AwaitsAnswer(window)) {
            MoveAside(floater, Structure(window));
        }
    }
}

} // namespace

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
    // A sheet waits for the person's answer: its parent comes forward and
    // is activated with it, whatever window was active (a floating window
    // of the activation's own, such as the reminders), so that the sheet
    // takes the clicks and keys at once.
    if (Layer(parent) == 0) {
        List(parent, true);
    }
    KeepSheetsOnParents();
    sheet->visible = true;
    HIViewSetNeedsDisplay(sheet->root, true);
    UpdateActivation();
    SendWindowEvent(sheet, kEventWindowSheetOpened);
    if (sheet->dialog) {
        Carbon::Internal::StandardSheetShown(sheet->dialog);
    }
    // Where the sheet stands now that its content has its size.
    if (sheet->visible) {
        MoveFloatersOff(sheet);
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

UInt32 Carbon::GetWindowMouseModifiers(WindowRef window) {
    return window ? window->mouseModifiers : 0;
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
    return Rect{0, 0, gScreenHeight, gScreenWidth};
}

Rect Carbon::GetAvailableScreenBounds() {
    return Rect{kMenuBarHeight, 0, gScreenHeight, gScreenWidth};
}

void Carbon::SetScreenSize(short width, short height) {
    // Smaller than the menu bar and a title bar leaves no room for a window.
    gScreenWidth = std::max<short>(width, 320);
    gScreenHeight = std::max<short>(height, 240);
}
