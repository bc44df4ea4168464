// Vantrell::CFArray and Vantrell::CFMutableArray: owned CoreFoundation
// arrays whose elements are CoreFoundation objects (retained by the array,
// compared with CFEqual). Copies share the array; assignment takes the
// other's array. The typed getters answer false, and leave the output
// alone, for an index outside the array, a null element or an element of
// another type; they never throw.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace MacFramework {
class String;
}

namespace Vantrell {

class CFData;
class CFDate;
class CFMutableArray;

class CFArray {
public:
    // The empty array.
    CFArray();
    // An array of the one string (the empty array for null).
    explicit CFArray(CFStringRef string);
    // An immutable copy of the mutable array's elements.
    explicit CFArray(const CFMutableArray& array);
    // Holds the array with a retain of its own.
    static CFArray Retain(CFArrayRef array);

    bool Get(std::int32_t index, MacFramework::String& value) const;
    bool Get(std::int32_t index, CFDate& value) const;
    bool Get(std::int32_t index, CFData& value) const;
    // A CFNumber as a signed 32-bit value; true for any number, even when the
    // conversion loses precision.
    bool Get(std::int32_t index, std::int32_t& value) const;

    operator CFArrayRef() const { return mArray.Get(); }

private:
    RetainedCFTypeRef<CFArrayRef> mArray;
};

class CFMutableArray {
public:
    // The empty array.
    CFMutableArray();

    // Replaces the elements with those of the array (none for null).
    CFMutableArray& operator=(CFArrayRef array);
    // Appends the value as a signed 32-bit CFNumber.
    void push_back(std::int32_t value);
    // Whether an element is equal to the string.
    bool Contains(CFStringRef string) const;

    bool Get(std::int32_t index, MacFramework::String& value) const;

    // Serves also where an immutable reference is asked for.
    operator CFMutableArrayRef() const { return mArray.Get(); }

private:
    RetainedCFTypeRef<CFMutableArrayRef> mArray;
};

} // namespace Vantrell
