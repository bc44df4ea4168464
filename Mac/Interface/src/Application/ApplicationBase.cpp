/*
 * Carries a delegate from the calling thread to the main thread as a parameter of a Carbon event.
 * The hand-off first makes sure a handler is installed, then copies the delegate's bytes into a
 * new event and posts it to the main queue. The event loop later gives the event to the handler,
 * which copies the bytes back out and calls them. Only the delegate itself is copied, so an object
 * it is bound to must still exist by then.
 */
#include "Interface/Application/ApplicationBase.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/ToolboxRef.h"

#include <mutex>
#include <type_traits>

namespace MacFramework {
namespace {
using Delegate = fastdelegate::FastDelegate0<void>;
// The delegate travels as its bytes.
static_assert(std::is_trivially_copyable_v<Delegate>);

OSStatus HandleDelegateEvent(EventHandlerCallRef, EventRef event, void*) {
    return ApplicationBase::CallDelegate(event);
}

// The event loop runs the delegates: a handler of the delegate event on the
// application target, installed with the first hand-off. The application
// object later installs its own above it.
void InstallDelegateHandler() {
    static std::once_flag sInstalled;
    // Threads that race here wait until one has installed the handler. If the installation throws,
    // the flag stays unset and the next hand-off tries again.
    std::call_once(sInstalled, [] {
        const EventTypeSpec spec = {ApplicationBase::kDelegateEventClass,
                                    ApplicationBase::kDelegateEventKind};
        OSStatus status = InstallEventHandler(GetApplicationEventTarget(),
                                              NewEventHandlerUPP(HandleDelegateEvent), 1, &spec,
                                              nullptr, nullptr);
        if (status != noErr) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
        }
    });
}
} // namespace

void ApplicationBase::CallDelegateInMainThread(Delegate delegate) {
    if (delegate.empty()) {
        return;
    }
    InstallDelegateHandler();
    EventRef event = nullptr;
    OSStatus status = CreateEvent(nullptr, kDelegateEventClass, kDelegateEventKind,
                                  GetCurrentEventTime(), kEventAttributeNone, &event);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    // Drops this function's reference on every way out, throws included; the queue keeps its own
    // to a posted event.
    const ToolboxRef<EventRef, ReleaseEvent> owned(event);
    status = SetEventParameter(event, kDelegateParameter, kDelegateParameterType, sizeof delegate,
                               &delegate);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    EventTargetRef target = GetApplicationEventTarget();
    // Names the target in the event, so that the dispatcher sends it to the application, where the
    // handler is installed.
    status =
        SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
}

OSStatus ApplicationBase::CallDelegate(EventRef event) {
    Delegate delegate;
    ByteCount size = 0;
    OSStatus status = GetEventParameter(event, kDelegateParameter, kDelegateParameterType, nullptr,
                                        sizeof delegate, &size, &delegate);
    if (status != noErr) {
        return status;
    }
    // A parameter of another size would leave the delegate partly filled or cut short, so it is
    // refused before the call.
    if (size != sizeof delegate) {
        return eventParameterNotFoundErr;
    }
    if (!delegate.empty()) {
        delegate();
    }
    return noErr;
}

} // namespace MacFramework
