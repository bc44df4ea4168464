// HIObject: the toolbox object that has an event target. Windows and views
// are HIObjects; the base class has nothing but its target.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFBase.h>

typedef struct OpaqueHIObjectRef* HIObjectRef;

EventTargetRef HIObjectGetEventTarget(HIObjectRef object);
// The object's class ID, retained for the caller: kHIViewClassID for a
// plain view, the kind's own ID for the standard kinds, "HIWindow" and
// "HIObject" for windows and bare objects; null for no object.
CFStringRef HIObjectCopyClassID(HIObjectRef object);
// The same for a view (an HIViewRef).
CFStringRef HIObjectCopyClassID(struct OpaqueControlRef* view);

namespace Carbon {

// A new object of the base class holding one reference for the caller, with
// a target whose commands go on to the container.
HIObjectRef CreateHIObject(EventTargetRef container);
void RetainHIObject(HIObjectRef object);
// The object is freed, and its target disposed, with the last reference.
void ReleaseHIObject(HIObjectRef object);

} // namespace Carbon
