// The inside of an HIObject, which windows and views extend.
#pragma once

#include <Carbon/HIObject.h>

#include <atomic>

struct OpaqueHIObjectRef {
    explicit OpaqueHIObjectRef(EventTargetRef container);
    virtual ~OpaqueHIObjectRef();
    OpaqueHIObjectRef(const OpaqueHIObjectRef&) = delete;
    OpaqueHIObjectRef& operator=(const OpaqueHIObjectRef&) = delete;

    std::atomic<ItemCount> references{1};
    EventTargetRef target;
};

struct OpaqueWindowPtr : OpaqueHIObjectRef {
    using OpaqueHIObjectRef::OpaqueHIObjectRef;
};

struct OpaqueControlRef : OpaqueHIObjectRef {
    using OpaqueHIObjectRef::OpaqueHIObjectRef;
};
