// A handler kept on top of its target's stack.
#include "Interface/Events/FloatingEventHandler.h"

namespace MacFramework {

// The base class installs the handler before mEventTypes is built, which adds the kinds to it.
FloatingEventHandler::FloatingEventHandler(EventTargetRef target, EventHandler& forwardTo,
                                           UInt32 count, const EventTypeSpec* table)
    : EventHandler(target)
    , mFloatTarget(target)
    , mForwardTo(forwardTo)
    , mEventTypes(*this, count, table) {}

// The order matters: installing does nothing while a handler is present, and a fresh one has no
// kinds until Reinstall.
void FloatingEventHandler::Refloat() {
    RemoveEventHandler();
    InstallEventHandler(mFloatTarget);
    mEventTypes.Reinstall();
}

OSStatus FloatingEventHandler::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    return mForwardTo.HandleEvent(callRef, event);
}

} // namespace MacFramework
