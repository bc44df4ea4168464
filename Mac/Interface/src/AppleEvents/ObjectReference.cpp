#include "Interface/AppleEvents/ObjectReference.h"

#include "Interface/AppleEvents/AEObject.h"
#include "Platform/ThrowIfError.h"

namespace AppleEventWrappers {

ObjectReference::ObjectReference(Object* object)
    : mObject(object) {
    if (mObject != nullptr) {
        mObject->AddTokenReference();
    }
}

ObjectReference::ObjectReference(const ObjectReference& other)
    : ObjectReference(other.mObject) {}

ObjectReference& ObjectReference::operator=(Object* object) {
    if (object == mObject) {
        return *this;
    }
    // The new reference first, so that an object reached only through the
    // old one is not deleted before it is held again.
    if (object != nullptr) {
        object->AddTokenReference();
    }
    Object* old = mObject;
    mObject = object;
    if (old != nullptr) {
        old->RemoveTokenReference();
    }
    return *this;
}

ObjectReference& ObjectReference::operator=(const ObjectReference& other) {
    return *this = other.mObject;
}

ObjectReference::~ObjectReference() {
    if (mObject != nullptr) {
        mObject->RemoveTokenReference();
    }
}

Object* ObjectReference::operator->() const {
    if (mObject == nullptr) {
        ThrowIfError(errAENoSuchObject);
    }
    return mObject;
}

} // namespace AppleEventWrappers
