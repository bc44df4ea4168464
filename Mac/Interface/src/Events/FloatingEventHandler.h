// A handler that can put itself back on top of its target's handler stack,
// in front of handlers installed after it, and passes every event it gets to
// another handler.
#pragma once

#include "Interface/Events/EventHandler.h"

namespace MacFramework {

class FloatingEventHandler : public EventHandler {
public:
    FloatingEventHandler(EventTargetRef target, EventHandler& forwardTo, UInt32 count,
                         const EventTypeSpec* table);

    // Removes the handler and installs it again with its kinds, on top.
    void Refloat();

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

private:
    EventTargetRef mFloatTarget;
    EventHandler& mForwardTo;
    EventTypes mEventTypes;
};

} // namespace MacFramework
