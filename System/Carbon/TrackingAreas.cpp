// Mouse tracking areas of views, and the routing of mouse movements and the
// wheel from the application's standard handler.
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

#include "EventInternal.h"
#include "HIObjectInternal.h"
#include "HelpTagsInternal.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

// An area belongs to the list in Areas, and its address is the reference callers hold. The view is
// not retained; its destructor calls ForgetViewServices, which removes its areas before the
// pointer goes stale.
struct OpaqueHIViewTrackingAreaRef {
    ControlRef view;
    HIShapeRef shape; // null: the whole view
    HIViewTrackingAreaID id;
    // The state last recorded by MouseMoved. It starts false, so an area created under a resting
    // mouse reports an entry at the next movement.
    bool inside = false;
};

namespace {

// The modifier keys of the last input event taken from the queue.
std::atomic<UInt32> gModifiers{0};

// Each area is allocated on its own, so references handed out stay valid when the vector grows or
// closes a gap.
std::vector<std::unique_ptr<OpaqueHIViewTrackingAreaRef>>& Areas() {
    static std::vector<std::unique_ptr<OpaqueHIViewTrackingAreaRef>> areas;
    return areas;
}

// Compares addresses without following the reference, so it can be asked about an area that has
// already been disposed of.
bool Exists(HIViewTrackingAreaRef area) {
    const auto& areas = Areas();
    return std::any_of(areas.begin(), areas.end(),
                       [area](const auto& a) { return a.get() == area; });
}

void SetShape(HIViewTrackingAreaRef area, HIShapeRef shape) {
    // The copy is made before the old shape is released, so passing the area's own shape works,
    // and later changes to the caller's shape do not reach the area.
    HIShapeRef copy = shape ? HIShapeCreateCopy(shape) : nullptr;
    if (area->shape) {
        HIShapeRelease(area->shape);
    }
    area->shape = copy;
}

// The window under the global point that takes input, and the point in its
// root view's coordinates.
WindowRef WindowUnder(HIPoint global, HIPoint& local) {
    WindowRef window = nullptr;
    // A Point holds the vertical coordinate first. The window is looked up by whole coordinates,
    // but local keeps the fraction: x 100.7 is looked up as 100 and, with the window's left edge
    // at 20, becomes 80.7.
    Point where{static_cast<short>(global.y), static_cast<short>(global.x)};
    if (FindWindow(where, &window) == inDesk || !window) {
        return nullptr;
    }
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    local = CGPointMake(global.x - structure.left, global.y - structure.top);
    return window;
}

// An area counts as entered only if its view is visible in the very window under the mouse. A
// shape is tested in the view's own coordinates; without one the view's bounds are used, so a
// scrolled bounds origin is taken into account.
bool Inside(const OpaqueHIViewTrackingAreaRef& area, WindowRef window, HIPoint windowPoint,
            HIPoint& local) {
    if (!window || HIViewGetWindow(area.view) != window || !HIViewIsVisible(area.view)) {
        return false;
    }
    local = windowPoint;
    HIViewConvertPoint(&local, nullptr, area.view);
    if (area.shape) {
        return HIShapeContainsPoint(area.shape, &local);
    }
    HIRect bounds;
    HIViewGetBounds(area.view, &bounds);
    return CGRectContainsPoint(bounds, local);
}

} // namespace

OSStatus HIViewNewTrackingArea(HIViewRef view, HIShapeRef shape, HIViewTrackingAreaID id,
                               HIViewTrackingAreaRef* outRef) {
    if (!view || !outRef) {
        return paramErr;
    }
    auto area = std::make_unique<OpaqueHIViewTrackingAreaRef>();
    area->view = view;
    area->shape = nullptr;
    area->id = id;
    SetShape(area.get(), shape);
    *outRef = area.get();
    Areas().push_back(std::move(area));
    return noErr;
}

// The inside state is kept as it was; a crossing caused by the new shape is reported at the next
// mouse movement.
OSStatus HIViewChangeTrackingArea(HIViewTrackingAreaRef area, HIShapeRef shape) {
    if (!area || !Exists(area)) {
        return paramErr;
    }
    SetShape(area, shape);
    return noErr;
}

OSStatus HIViewGetTrackingAreaID(HIViewTrackingAreaRef area, HIViewTrackingAreaID* outID) {
    if (!area || !outID || !Exists(area)) {
        return paramErr;
    }
    *outID = area->id;
    return noErr;
}

OSStatus HIViewDisposeTrackingArea(HIViewTrackingAreaRef area) {
    auto& areas = Areas();
    auto found =
        std::find_if(areas.begin(), areas.end(), [area](const auto& a) { return a.get() == area; });
    if (!area || found == areas.end()) {
        return paramErr;
    }
    // The area has no destructor that releases its shape, so this must come before the erase. No
    // exit event is sent for a disposed area.
    SetShape(area, nullptr);
    areas.erase(found);
    return noErr;
}

void Carbon::Internal::ForgetViewServices(ControlRef view) {
    auto& areas = Areas();
    // Shapes are released in a pass of their own, because the removal below destroys the areas
    // without doing so.
    for (auto& area : areas) {
        if (area->view == view) {
            SetShape(area.get(), nullptr);
        }
    }
    areas.erase(std::remove_if(areas.begin(), areas.end(),
                               [view](const auto& a) { return a->view == view; }),
                areas.end());
    ForgetHelp(view);
}

UInt32 GetCurrentKeyModifiers() {
    return gModifiers.load();
}

// Events of other classes, and events without the parameter, leave the last known modifiers in
// place.
void Carbon::Internal::NoteInputModifiers(EventRef event) {
    const UInt32 eventClass = GetEventClass(event);
    UInt32 modifiers = 0;
    if ((eventClass == kEventClassMouse || eventClass == kEventClassKeyboard) &&
        GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers)) {
        gModifiers.store(modifiers);
    }
}

void Carbon::Internal::MouseMoved(HIPoint global, UInt32 modifiers, bool dragging) {
    gModifiers = modifiers;
    HIPoint windowPoint{0, 0};
    // Over the desktop this is null, and Inside then fails for every area, so those that held the
    // mouse report an exit.
    WindowRef window = WindowUnder(global, windowPoint);
    // Decide first, then tell: a handler may add or dispose of areas.
    struct Crossing {
        HIViewTrackingAreaRef area;
        bool entered;
        HIPoint local;
    };
    std::vector<Crossing> crossings;
    for (auto& area : Areas()) {
        HIPoint local{0, 0};
        bool inside = Inside(*area, window, windowPoint, local);
        if (inside != area->inside) {
            // Recorded before any handler runs, so a mouse movement handled from inside a handler
            // does not report the same crossing twice.
            area->inside = inside;
            crossings.push_back({area.get(), inside, local});
        }
    }
    // Events go out in the order the areas were created, not exits first: moving from a newer area
    // into an older one sends the entry before the exit.
    for (const Crossing& crossing : crossings) {
        // A handler called earlier in this loop may have disposed of the area, so it is checked
        // before its view is read.
        if (!Exists(crossing.area)) {
            continue;
        }
        ControlRef view = crossing.area->view;
        ScopedEvent event(kEventClassControl, crossing.entered ? kEventControlTrackingAreaEntered
                                                               : kEventControlTrackingAreaExited);
        PutParam(event, kEventParamDirectObject, typeControlRef, view);
        PutParam(event, kEventParamHIViewTrackingArea, typeHIViewTrackingAreaRef, crossing.area);
        PutParam(event, kEventParamMouseLocation, typeHIPoint, crossing.local);
        PutParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
        SendEventToEventTarget(event, GetControlEventTarget(view));
    }
    HelpMouseMoved(global, dragging);
}

OSStatus Carbon::Internal::MouseWheel(EventRef event, HIPoint global) {
    HIPoint windowPoint{0, 0};
    WindowRef window = WindowUnder(global, windowPoint);
    if (!window || !Carbon::WindowAcceptsInput(window)) {
        return eventNotHandledErr;
    }
    // The position in the window is added to the original event, which is then offered unchanged
    // to each view in turn.
    PutParam(event, kEventParamWindowMouseLocation, typeHIPoint, windowPoint);
    ControlRef root = HIViewGetRoot(window);
    HIViewRef view = nullptr;
    HIViewGetSubviewHit(root, &windowPoint, true, &view);
    // Up from the view under the mouse until one takes the wheel.
    for (ControlRef v = view ? view : root; v; v = HIViewGetSuperview(v)) {
        OSStatus status = SendEventToEventTarget(event, GetControlEventTarget(v));
        // Any answer other than not handled ends the walk, an error included.
        if (status != eventNotHandledErr) {
            return status;
        }
    }
    // The window gets the wheel last, once every view up to the root has declined it.
    return SendEventToEventTarget(event, GetWindowEventTarget(window));
}
