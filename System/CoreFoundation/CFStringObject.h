// The object behind CFStringRef and CFMutableStringRef: UTF-16 units.
// Private to System/CoreFoundation.
#pragma once

#include "CFRuntime.h"

#include <CoreFoundation/CFString.h>

#include <string>

struct __CFString : CFRuntime::Object {
    explicit __CFString(std::u16string units, bool isMutable = false)
        : Object(CFRuntime::kStringTypeID)
        , mMutable(isMutable)
        , mUnits(std::move(units)) {}

    bool Equal(const Object& other) const override;
    CFHashCode Hash() const override;
    std::u16string Description() const override { return mUnits; }

    // A new immutable string owned by the caller.
    static CFStringRef Create(std::u16string units);
    static const __CFString* From(CFStringRef ref, const char* function);
    static __CFString* FromMutable(CFMutableStringRef ref, const char* function);

    // First, so that it takes the padding at the end of the base and the
    // object is 56 bytes rather than 64: a data set holds a string or two
    // per record.
    const bool mMutable;
    std::u16string mUnits;
};
