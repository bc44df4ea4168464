// Binds one event kind of one target to a delegate. Exceptions that escape
// the delegate are dropped without a word; the event then answers
// eventInternalErr.
#pragma once

#include "Platform/FastDelegate.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

namespace Vantrell::Interface {

class CarbonEventHandler {
public:
    using Delegate = fastdelegate::FastDelegate2<EventHandlerCallRef, EventRef, OSStatus>;

    // Each installs the handler for exactly that kind on the object's target;
    // a failure throws ErrorCodeException.
    CarbonEventHandler(ControlRef control, UInt32 eventClass, UInt32 eventKind, Delegate delegate);
    CarbonEventHandler(WindowRef window, UInt32 eventClass, UInt32 eventKind, Delegate delegate);
    CarbonEventHandler(EventTargetRef target, UInt32 eventClass, UInt32 eventKind,
                       Delegate delegate);
    ~CarbonEventHandler();
    CarbonEventHandler(const CarbonEventHandler&) = delete;
    CarbonEventHandler& operator=(const CarbonEventHandler&) = delete;

    // The one routine all these handlers share.
    static EventHandlerUPP GetHandler();

private:
    void Install(EventTargetRef target, UInt32 eventClass, UInt32 eventKind);
    static OSStatus Callback(EventHandlerCallRef callRef, EventRef event, void* userData);

    Delegate mDelegate;
    EventHandlerRef mHandler = nullptr;
};

} // namespace Vantrell::Interface
