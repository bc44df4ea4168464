// One event kind bound to a delegate.
#include "Interface/Events/CarbonEventHandler.h"

#include "Platform/ErrorCodeException.h"

namespace Vantrell::Interface {

// The delegate is stored before installing, so it is in place by the time an event can arrive.
CarbonEventHandler::CarbonEventHandler(ControlRef control, UInt32 eventClass, UInt32 eventKind,
                                       Delegate delegate)
    : mDelegate(delegate) {
    Install(GetControlEventTarget(control), eventClass, eventKind);
}

CarbonEventHandler::CarbonEventHandler(WindowRef window, UInt32 eventClass, UInt32 eventKind,
                                       Delegate delegate)
    : mDelegate(delegate) {
    Install(GetWindowEventTarget(window), eventClass, eventKind);
}

CarbonEventHandler::CarbonEventHandler(EventTargetRef target, UInt32 eventClass, UInt32 eventKind,
                                       Delegate delegate)
    : mDelegate(delegate) {
    Install(target, eventClass, eventKind);
}

// Removing the handler stops Carbon from calling back with a pointer to a destroyed object.
CarbonEventHandler::~CarbonEventHandler() {
    if (mHandler) {
        RemoveEventHandler(mHandler);
    }
}

// The UPP is made once, on first use, and kept for the life of the program; the object concerned
// is told apart by the user data.
EventHandlerUPP CarbonEventHandler::GetHandler() {
    static const EventHandlerUPP sHandler = NewEventHandlerUPP(Callback);
    return sHandler;
}

void CarbonEventHandler::Install(EventTargetRef target, UInt32 eventClass, UInt32 eventKind) {
    EventTypeSpec spec{eventClass, eventKind};
    // Passing this as user data ties the handler to the object's address, so the object must stay
    // where it is while installed.
    OSStatus status = InstallEventHandler(target, GetHandler(), 1, &spec, this, &mHandler);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

// Finds the object through the user data and returns its delegate's answer; eventNotHandledErr
// lets Carbon try the next handler. Exceptions stop here because they must not unwind through
// Carbon's dispatcher.
OSStatus CarbonEventHandler::Callback(EventHandlerCallRef callRef, EventRef event, void* userData) {
    try {
        return static_cast<CarbonEventHandler*>(userData)->mDelegate(callRef, event);
    } catch (...) {
        return eventInternalErr;
    }
}

} // namespace Vantrell::Interface
