// The retained CoreFoundation reference.
#include "Platform/RetainedCFTypeRef.h"

RetainedCFTypeRef::RetainedCFTypeRef(CFTypeRef object)
    : mObject(object) {}

RetainedCFTypeRef::RetainedCFTypeRef(const RetainedCFTypeRef& other)
    : mObject(other.mObject) {
    // CFRetain and CFRelease crash on null, so an empty holder skips both.
    if (mObject != nullptr) {
        CFRetain(mObject);
    }
}

RetainedCFTypeRef& RetainedCFTypeRef::operator=(const RetainedCFTypeRef& other) {
    // Each holder already owns a retain on the object, so no count changes.
    if (other.mObject == mObject) {
        return *this;
    }
    if (other.mObject != nullptr) {
        CFRetain(other.mObject);
    }
    CFTypeRef old = mObject;
    // Stored before the release, so code run by the old object's deallocation finds no dangling
    // reference here.
    mObject = other.mObject;
    if (old != nullptr) {
        CFRelease(old);
    }
    return *this;
}

RetainedCFTypeRef::~RetainedCFTypeRef() {
    if (mObject != nullptr) {
        CFRelease(mObject);
    }
}
