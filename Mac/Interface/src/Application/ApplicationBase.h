// The part of the application object that works before there is one:
// handing work to the main thread. MacFramework::Application derives from
// it, so the hand-off is also reached as Application::CallDelegateInMainThread.
#pragma once

#include "Platform/FastDelegate.h"

#include <Carbon/CarbonEvents.h>

namespace MacFramework {

class ApplicationBase {
public:
    // The private event that carries a delegate to the main thread.
    static constexpr UInt32 kDelegateEventClass = 'Dara';
    static constexpr UInt32 kDelegateEventKind = 'Dele';
    static constexpr EventParamName kDelegateParameter = 'Dele';
    static constexpr EventParamType kDelegateParameterType = 'Dele';

    // Does nothing for an empty delegate; otherwise posts a delegate event to
    // the main event queue, aimed at the application, and returns at once;
    // the main thread's event loop then calls the delegate.
    // Any thread may call it. Failures to make the event throw
    // ErrorCodeException with the status.
    static void CallDelegateInMainThread(fastdelegate::FastDelegate0<void> delegate);

    // The application's handler of delegate events, on the main thread: calls
    // the event's delegate. eventParameterNotFoundErr for an event without
    // one.
    static OSStatus CallDelegate(EventRef event);
};

} // namespace MacFramework
