/*
 * Carries a delegate to the main thread inside a Carbon event. CallDelegateInMainThread stores the
 * delegate's bytes as an event parameter and posts the event to the main queue; CallDelegate reads
 * them back from such an event and makes the call. Both sides must agree on the parameter's name,
 * type and size.
 */
#include "ApplicationBase.h"

#include "ErrorCodeException.h"

#include <type_traits>

namespace MacFramework {
namespace {
using Delegate = fastdelegate::FastDelegate0<void>;
// The delegate travels as its bytes.
static_assert(std::is_trivially_copyable_v<Delegate>);

// Drops the creator's reference on every way out, a throw included; the queue holds its own on a
// posted event.
struct EventReleaser {
    EventRef event;
    ~EventReleaser() { ReleaseEvent(event); }
};
} // namespace

void ApplicationBase::CallDelegateInMainThread(Delegate delegate) {
    if (delegate.empty())
        return;
    EventRef event = nullptr;
    OSStatus status = CreateEvent(nullptr, kDelegateEventClass, kDelegateEventKind,
                                  GetCurrentEventTime(), kEventAttributeNone, &event);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
    EventReleaser releaser{event};
    // Only the bytes are copied: an object the delegate is bound to must live until the event is
    // handled.
    status = SetEventParameter(event, kDelegateParameter, kDelegateParameterType, sizeof delegate,
                               &delegate);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
    EventTargetRef target = GetApplicationEventTarget();
    status =
        SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
}

OSStatus ApplicationBase::CallDelegate(EventRef event) {
    Delegate delegate;
    ByteCount size = 0;
    OSStatus status = GetEventParameter(event, kDelegateParameter, kDelegateParameterType, nullptr,
                                        sizeof delegate, &size, &delegate);
    if (status != noErr)
        return status;
    // A value of any other size is not a whole delegate and must not be called.
    if (size != sizeof delegate)
        return eventParameterNotFoundErr;
    if (!delegate.empty())
        delegate();
    return noErr;
}

} // namespace MacFramework
