// Owner of one Carbon event, through which the interface builds, posts and
// sends its events.
#pragma once

#include "Interface/Events/EventParameterType.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>

#include <type_traits>

namespace MacFramework {

class CarbonEvent {
public:
    // Wraps an existing event with a reference of its own.
    explicit CarbonEvent(EventRef event);
    // A new empty event; a failure throws ErrorCodeException.
    CarbonEvent(UInt32 eventClass, UInt32 eventKind);
    ~CarbonEvent();
    CarbonEvent(const CarbonEvent&) = delete;
    CarbonEvent& operator=(const CarbonEvent&) = delete;

    // Sets one parameter; its type code follows from the value's type
    // (ControlRef 'ctrl' as the direct object, HIPoint 'hipt' as the mouse
    // location, UInt32 'magn' as the key modifiers...). A failure throws
    // ErrorCodeException.
    template <typename T>
    void AddParameter(EventParamName name, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        SetParameter(name, EventParameterType<T>::kType, sizeof(T), &value);
    }

    // Aims the event at the target and posts it; returns the result of
    // posting. Any thread may post to the main queue.
    OSStatus Post(EventTargetRef target, EventPriority priority = kEventPriorityStandard,
                  EventQueueRef queue = GetMainEventQueue());
    // Sends the event to the control at once; returns the handlers' answer.
    OSStatus SendTo(ControlRef control);

    EventRef Get() const { return mEvent; }
    operator EventRef() const { return mEvent; }

private:
    void SetParameter(EventParamName name, EventParamType type, ByteCount size, const void* data);

    EventRef mEvent;
};

} // namespace MacFramework
