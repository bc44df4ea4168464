// MacFramework::ScrollBar: a free-standing scroll bar that hands its
// actions, and the wheel turned over it, to a Scrollable target.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class Scrollable;

class ScrollBar : public Control {
public:
    static ControlRef MakeControl(WindowRef window);
    // The target may be null (set it later); without one, actions and the
    // wheel are left to others.
    ScrollBar(Control& parent, Scrollable* target);

    void SetTarget(Scrollable& target) { mTarget = &target; }
    void SetScrollParameters(SInt32 minimum, SInt32 maximum, SInt32 viewSize);
    virtual void HandleScrollAction(short part);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    // Stretches vertically.
    void ComputeGeometry() override;

private:
    static void ActionCallback(ControlRef control, ControlPartCode part);

    EventType mWheel;
    Scrollable* mTarget;
};

} // namespace MacFramework
