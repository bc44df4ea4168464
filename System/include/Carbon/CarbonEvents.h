// Carbon events: typed parameters on an event, the main event queue that any
// thread may post to, and the event loops. Only the main thread has a queue
// here; it is drained with ReceiveNextEvent by the main thread's loop (a test
// or a program without windows drains it the same way).
#pragma once

#include <CoreFoundation/CFBase.h>

using EventRef = struct OpaqueEventRef*;
using EventQueueRef = struct OpaqueEventQueueRef*;
using EventLoopRef = struct OpaqueEventLoopRef*;
using EventTargetRef = struct OpaqueEventTargetRef*;

// Seconds since the system started.
using EventTime = double;
using EventTimeout = EventTime;
inline constexpr EventTimeout kEventDurationForever = -1.0;
inline constexpr EventTimeout kEventDurationNoWait = 0.0;

using EventParamName = OSType;
using EventParamType = OSType;
using EventAttributes = UInt32;
using EventPriority = SInt16;

inline constexpr EventAttributes kEventAttributeNone = 0;
inline constexpr EventPriority kEventPriorityLow = 0;
inline constexpr EventPriority kEventPriorityStandard = 1;
inline constexpr EventPriority kEventPriorityHigh = 2;
inline constexpr OSType kEventParamPostTarget = 'ptrg';
inline constexpr OSType typeEventTargetRef = 'etrg';
inline constexpr OSType typeWildCard = '****';

inline constexpr OSStatus eventAlreadyPostedErr = -9860;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventLoopTimedOutErr = -9875;

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

EventTime GetCurrentEventTime();

// A new event with one reference, owned by the caller. A time of 0 means now.
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 classID, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);

// Parameters are copied bytes of a declared type.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data);
// A missing parameter answers eventParameterNotFoundErr; a parameter of
// another type than the desired one (unless it is typeWildCard) answers
// errAECoercionFail (-1700). At most bufferSize bytes are copied.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData);

EventQueueRef GetMainEventQueue();
// Any thread may post; the queue keeps a reference to the event until it is
// taken. Posting an event that is already in the queue fails.
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
ItemCount GetNumEventsInQueue(EventQueueRef queue);
// Waits up to the timeout for the first event of the main queue that matches
// one of the types (any event for no types), higher priorities first. A
// pulled event is the caller's to release; one left in the queue is not.
// eventLoopTimedOutErr when none came.
OSStatus ReceiveNextEvent(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout,
                          Boolean pullEvent, EventRef* outEvent);

EventLoopRef GetMainEventLoop();
// The main loop on the program's initial thread, another loop on any other.
EventLoopRef GetCurrentEventLoop();
EventTargetRef GetApplicationEventTarget();
