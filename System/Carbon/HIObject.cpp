// The HIObject base: a reference count and an event target.
#include <Carbon/Controls.h>
#include <Carbon/HIObject.h>
#include <Carbon/MacWindows.h>

#include "HIObjectInternal.h"

OpaqueHIObjectRef::OpaqueHIObjectRef(EventTargetRef container)
    : target(Carbon::CreateEventTarget(container)) {}

OpaqueHIObjectRef::~OpaqueHIObjectRef() {
    Carbon::DisposeEventTarget(target);
}

EventTargetRef HIObjectGetEventTarget(HIObjectRef object) {
    return object ? object->target : nullptr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) {
    return window ? window->target : nullptr;
}

EventTargetRef GetControlEventTarget(ControlRef control) {
    return control ? control->target : nullptr;
}

HIObjectRef Carbon::CreateHIObject(EventTargetRef container) {
    return new OpaqueHIObjectRef(container);
}

void Carbon::RetainHIObject(HIObjectRef object) {
    if (object) {
        object->references.fetch_add(1);
    }
}

void Carbon::ReleaseHIObject(HIObjectRef object) {
    if (object && object->references.fetch_sub(1) == 1) {
        delete object;
    }
}
