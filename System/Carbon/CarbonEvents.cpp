// Events, their parameters, the main queue and the event loops.
#include "CarbonEvent.h"
#include "EventQueue.h"

#include <chrono>
#include <cstring>
#include <unistd.h>

namespace {
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kCoercionFailErr = -1700;

// The queue, the loops and the target live for the whole run.
EventQueue& MainQueue() {
    static auto* queue = new EventQueue;
    return *queue;
}

struct LoopMarker {
    char unused;
};
LoopMarker sMainLoop;
LoopMarker sApplicationTarget;

bool IsMainThread() {
    return ::gettid() == ::getpid();
}
} // namespace

EventTime GetCurrentEventTime() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

OSStatus CreateEvent(CFAllocatorRef, UInt32 classID, UInt32 kind, EventTime when, EventAttributes,
                     EventRef* outEvent) {
    if (!outEvent)
        return kParamErr;
    *outEvent = new OpaqueEventRef(classID, kind, when != 0 ? when : GetCurrentEventTime());
    return noErr;
}

EventRef RetainEvent(EventRef event) {
    if (event)
        event->mRetainCount.fetch_add(1, std::memory_order_relaxed);
    return event;
}

void ReleaseEvent(EventRef event) {
    if (event && event->mRetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete event;
}

UInt32 GetEventClass(EventRef event) {
    return event ? event->mClass : 0;
}

UInt32 GetEventKind(EventRef event) {
    return event ? event->mKind : 0;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data) {
    if (!event || (!data && size > 0))
        return kParamErr;
    const auto* bytes = static_cast<const UInt8*>(data);
    event->mParameters[name] = {type, std::vector<UInt8>(bytes, bytes + size)};
    return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData) {
    if (!event)
        return kParamErr;
    auto found = event->mParameters.find(name);
    if (found == event->mParameters.end())
        return eventParameterNotFoundErr;
    const OpaqueEventRef::Parameter& parameter = found->second;
    if (desiredType != typeWildCard && desiredType != parameter.type)
        return kCoercionFailErr;
    if (outActualType)
        *outActualType = parameter.type;
    auto size = static_cast<ByteCount>(parameter.bytes.size());
    if (outActualSize)
        *outActualSize = size;
    if (outData && bufferSize > 0)
        std::memcpy(outData, parameter.bytes.data(), std::min(bufferSize, size));
    return noErr;
}

EventQueueRef GetMainEventQueue() {
    return reinterpret_cast<EventQueueRef>(&MainQueue());
}

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority) {
    if (!queue || !event)
        return kParamErr;
    return reinterpret_cast<EventQueue*>(queue)->Post(event, priority) ? noErr
                                                                       : eventAlreadyPostedErr;
}

ItemCount GetNumEventsInQueue(EventQueueRef queue) {
    return queue ? reinterpret_cast<EventQueue*>(queue)->Count() : 0;
}

OSStatus ReceiveNextEvent(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout,
                          Boolean pullEvent, EventRef* outEvent) {
    if (!outEvent || (numTypes > 0 && !list))
        return kParamErr;
    *outEvent = MainQueue().Take(numTypes, list, timeout, pullEvent);
    return *outEvent ? noErr : eventLoopTimedOutErr;
}

EventLoopRef GetMainEventLoop() {
    return reinterpret_cast<EventLoopRef>(&sMainLoop);
}

EventLoopRef GetCurrentEventLoop() {
    thread_local LoopMarker threadLoop;
    return IsMainThread() ? GetMainEventLoop() : reinterpret_cast<EventLoopRef>(&threadLoop);
}

EventTargetRef GetApplicationEventTarget() {
    return reinterpret_cast<EventTargetRef>(&sApplicationTarget);
}
