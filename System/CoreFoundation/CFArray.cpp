// CFArray and CFMutableArray over a vector of values and the array's
// callbacks.
#include "CFRuntime.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFArray.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// Implements immutable and mutable arrays as one object type: a vector of raw pointers, a set of
// callbacks and a mutability flag. Functions that are given an array first pass it through From or
// FromMutable, which check its type and, for changes, the flag. Values enter through Append and
// leave through RemoveAll, which keeps the retain and release callbacks paired.
const void* RetainValue(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void ReleaseValue(CFAllocatorRef, const void* value) {
    CFRelease(value);
}
Boolean EqualValues(const void* value1, const void* value2) {
    return CFEqual(value1, value2);
}
} // namespace

// The wrappers above exist because these callbacks take an allocator first, which CFRetain and
// CFRelease do not.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainValue, ReleaseValue, CFCopyDescription,
                                                EqualValues};

struct __CFArray : CFRuntime::Object {
    // Null callbacks become an all-null set: values are then stored without a retain and compared
    // by address.
    __CFArray(const CFArrayCallBacks* callBacks, bool isMutable)
        : Object(CFRuntime::kArrayTypeID)
        , mCallBacks(callBacks ? *callBacks : CFArrayCallBacks{})
        , mMutable(isMutable) {}

    ~__CFArray() override { RemoveAll(); }

    // Keeps the pointer that retain returns, not the argument, so a callback may substitute
    // another object.
    void Append(const void* value) {
        mValues.push_back(mCallBacks.retain ? mCallBacks.retain(nullptr, value) : value);
    }

    void RemoveAll() {
        if (mCallBacks.release) {
            for (const void* value : mValues) {
                mCallBacks.release(nullptr, value);
            }
        }
        mValues.clear();
    }

    bool ValuesEqual(const void* a, const void* b) const {
        return mCallBacks.equal ? mCallBacks.equal(a, b) : a == b;
    }

    // The cast is unchecked, so the caller must know that other is an array. Values are compared
    // with this array's callbacks, not the other's.
    bool Equal(const Object& other) const override {
        const auto& array = static_cast<const __CFArray&>(other);
        if (mValues.size() != array.mValues.size()) {
            return false;
        }
        for (std::size_t i = 0; i < mValues.size(); ++i) {
            if (!ValuesEqual(mValues[i], array.mValues[i])) {
                return false;
            }
        }
        return true;
    }

    // Equal arrays have equal counts, so they hash alike. The callbacks offer no hash for a value,
    // so two different arrays of three values both give 3.
    CFHashCode Hash() const override { return static_cast<CFHashCode>(mValues.size()); }

    // One value per line between parentheses.
    std::u16string Description() const override {
        std::u16string text = u"(";
        for (std::size_t i = 0; i < mValues.size(); ++i) {
            text += i ? u",\n    " : u"\n    ";
            if (mCallBacks.copyDescription) {
                CFStringRef description = mCallBacks.copyDescription(mValues[i]);
                text += __CFString::From(description, "CFCopyDescription")->mUnits;
                // The callback hands over a reference, which is dropped once its text has been
                // appended.
                CFRelease(description);
            } else {
                text += CFRuntime::FromUTF8(
                    std::to_string(reinterpret_cast<std::uintptr_t>(mValues[i])));
            }
        }
        return text + (mValues.empty() ? u")" : u"\n)");
    }

    const CFArrayCallBacks mCallBacks;
    // Append and RemoveAll don't look at this flag; FromMutable does. That lets the create
    // functions fill an immutable array.
    const bool mMutable;
    std::vector<const void*> mValues;
};

namespace {
const __CFArray* From(CFArrayRef array, const char* function) {
    return CFRuntime::Checked<const __CFArray>(array, CFRuntime::kArrayTypeID, function);
}

__CFArray* FromMutable(CFMutableArrayRef array, const char* function) {
    __CFArray* object = CFRuntime::Checked<__CFArray>(array, CFRuntime::kArrayTypeID, function);
    if (!object->mMutable) {
        CFRuntime::Fatal(function, "the array is not mutable");
    }
    return object;
}

// Fits a range to size elements. The location is clamped first, so the upper bound for the length
// can't be negative. With size 3, {2, 5} becomes {2, 1}, and {-2, 2} becomes {0, 2}: a negative
// start does not shorten the length.
CFRange Clamp(CFRange range, std::size_t size) {
    auto count = static_cast<CFIndex>(size);
    CFIndex location = std::clamp<CFIndex>(range.location, 0, count);
    return CFRange{location, std::clamp<CFIndex>(range.length, 0, count - location)};
}
} // namespace

CFTypeID CFArrayGetTypeID() {
    return CFRuntime::kArrayTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
    // Null values are accepted only with a count of zero, which gives an empty array.
    if (numValues < 0 || (!values && numValues > 0)) {
        return nullptr;
    }
    auto* array = new __CFArray(callBacks, false);
    for (CFIndex i = 0; i < numValues; ++i) {
        array->Append(values[i]);
    }
    return array;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef theArray) {
    const __CFArray* source = From(theArray, "CFArrayCreateCopy");
    // Reusing the source's callbacks makes the copy retain each value for itself. The copy is
    // immutable even when the source is not.
    auto* array = new __CFArray(&source->mCallBacks, false);
    for (const void* value : source->mValues) {
        array->Append(value);
    }
    return array;
}

// The capacity argument is ignored; the vector grows as needed.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
    return new __CFArray(callBacks, true);
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    return static_cast<CFIndex>(From(theArray, "CFArrayGetCount")->mValues.size());
}

// The value is returned without an extra retain. Null can mean a bad index or a stored null.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    const __CFArray* array = From(theArray, "CFArrayGetValueAtIndex");
    if (idx < 0 || static_cast<std::size_t>(idx) >= array->mValues.size()) {
        return nullptr;
    }
    return array->mValues[idx];
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
    const __CFArray* array = From(theArray, "CFArrayContainsValue");
    CFRange clamped = Clamp(range, array->mValues.size());
    for (CFIndex i = clamped.location; i < clamped.location + clamped.length; ++i) {
        const void* element = array->mValues[i];
        // Identity is tested first, so a null finds a stored null and the equal callback never
        // receives one.
        if (element == value || (value && element && array->ValuesEqual(element, value))) {
            return true;
        }
    }
    return false;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
    FromMutable(theArray, "CFArrayAppendValue")->Append(value);
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
    __CFArray* array = FromMutable(theArray, "CFArrayAppendArray");
    // Copy first: the other array may be this one.
    const std::vector<const void*> values = From(otherArray, "CFArrayAppendArray")->mValues;
    // Clamped to the copy's size, so appending a two-value array to itself ends with four values.
    CFRange clamped = Clamp(otherRange, values.size());
    for (CFIndex i = clamped.location; i < clamped.location + clamped.length; ++i) {
        array->Append(values[i]);
    }
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
    FromMutable(theArray, "CFArrayRemoveAllValues")->RemoveAll();
}
