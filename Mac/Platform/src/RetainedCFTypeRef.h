// Holds a CoreFoundation object reference that the holder has retained.
#pragma once

#include <CoreFoundation/CFBase.h>

class RetainedCFTypeRef {
public:
    // Adopts the reference (the caller's retain passes to the holder).
    explicit RetainedCFTypeRef(CFTypeRef object = nullptr);
    RetainedCFTypeRef(const RetainedCFTypeRef& other);
    // Nothing for the same object; otherwise retains the new object before
    // releasing the old one.
    RetainedCFTypeRef& operator=(const RetainedCFTypeRef& other);
    ~RetainedCFTypeRef();

    CFTypeRef Get() const { return mObject; }

private:
    CFTypeRef mObject;
};
