/*
 * Creates a live-tracking scroll bar and forwards what happens on it to a Scrollable. Clicks and
 * drags come through the Carbon action callback, which finds the object by the control's
 * reference; wheel turns come through HandleEvent. The target is held by plain pointer and not
 * owned, so it must stay alive while the bar can still send to it.
 */
#include "Interface/Controls/ScrollBar.h"

#include "Interface/Controls/Scrollable.h"
#include "Interface/Events/EventParameter.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>

namespace MacFramework {

void ScrollBar::ActionCallback(ControlRef control, ControlPartCode part) {
    // The reference is null until the constructor body sets it, so an action before then is
    // dropped.
    if (auto* bar = static_cast<ScrollBar*>(GetControlReference(control))) {
        bar->HandleScrollAction(part);
    }
}

ControlRef ScrollBar::MakeControl(WindowRef window) {
    // One callback wrapper is made on first use and shared by all bars, so no bar may dispose of
    // it.
    static const ControlActionUPP sAction = NewControlActionUPP(ActionCallback);
    Rect bounds{0, 0, 200, 16};
    ControlRef bar = nullptr;
    // Value 0, range 0 to 100 and view size 10 are placeholders until SetScrollParameters is
    // called.
    ThrowIfError(CreateScrollBarControl(window, &bounds, 0, 0, 100, 10, true, sAction, &bar));
    return bar;
}

ScrollBar::ScrollBar(Control& parent, Scrollable* target)
    : Control(parent, MakeControl(parent.GetControlWindowRef()))
    , mWheel(*this, kEventClassMouse, kEventMouseWheelMoved)
    , mTarget(target) {
    SetControlReference(GetControlRef(), this);
}

void ScrollBar::SetScrollParameters(SInt32 minimum, SInt32 maximum, SInt32 viewSize) {
    ControlRef bar = GetControlRef();
    SetControl32BitMinimum(bar, minimum);
    SetControl32BitMaximum(bar, maximum);
    SetControlViewSize(bar, viewSize);
    Invalidate();
}

void ScrollBar::HandleScrollAction(short part) {
    if (mTarget) {
        mTarget->HandleScrollAction(*this, part);
    }
}

OSStatus ScrollBar::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseWheelMoved) {
        // Without a target the wheel goes on to the views around the bar.
        if (!mTarget) {
            return eventNotHandledErr;
        }
        SInt32 delta = EventParameter<SInt32>(event, kEventParamMouseWheelDelta);
        UInt16 axis = kEventMouseWheelAxisY;
        OSStatus status = GetEventParameter(event, kEventParamMouseWheelAxis, typeMouseWheelAxis,
                                            nullptr, sizeof(axis), nullptr, &axis);
        // An event without an axis throws before the target hears of it.
        ThrowIfError(status);
        mTarget->MouseWheelMoved(axis, delta);
        // Reports the wheel as handled, so it does not scroll an enclosing view as well.
        return noErr;
    }
    return Control::HandleEvent(callRef, event);
}

void ScrollBar::ComputeGeometry() {
    Control::ComputeGeometry();
    // Set after the base call, which would otherwise overwrite it.
    mGeometry.mMaxHeight = Geometry::kMaxCoord;
}

} // namespace MacFramework
