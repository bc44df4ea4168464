// Carbon event owner.
#include "Interface/Events/CarbonEvent.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {

// The added reference balances the release in the destructor, so the caller keeps its own.
CarbonEvent::CarbonEvent(EventRef event)
    : mEvent(RetainEvent(event)) {}

CarbonEvent::CarbonEvent(UInt32 eventClass, UInt32 eventKind)
    : mEvent(nullptr) {
    // A time of 0 stamps the event with the current time.
    OSStatus status = CreateEvent(nullptr, eventClass, eventKind, 0, kEventAttributeNone, &mEvent);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

CarbonEvent::~CarbonEvent() {
    ReleaseEvent(mEvent);
}

void CarbonEvent::SetParameter(EventParamName name, EventParamType type, ByteCount size,
                               const void* data) {
    OSStatus status = SetEventParameter(mEvent, name, type, size, data);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

// The target travels as a parameter of the event, so it must be set before posting. Failing to set
// it throws, while a failure to post is returned. The queue retains the event, so this owner may
// go away before it is dispatched.
OSStatus CarbonEvent::Post(EventTargetRef target, EventPriority priority, EventQueueRef queue) {
    AddParameter(kEventParamPostTarget, target);
    return PostEventToQueue(queue, mEvent, priority);
}

OSStatus CarbonEvent::SendTo(ControlRef control) {
    return SendEventToEventTarget(mEvent, GetControlEventTarget(control));
}

} // namespace MacFramework
