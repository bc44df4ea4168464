/*
 * Wraps CoreFoundation arrays so that callers read typed values out of them. Both array classes
 * convert themselves to the raw reference and pass it to one element check; a typed getter casts
 * the element and writes the output only after that check succeeds. The mutable array is filled by
 * assignment or by appending, and becomes an immutable array through a copy.
 */
#include "Platform/CFArray.h"

#include "Platform/CFData.h"
#include "Platform/CFDate.h"
#include "Platform/String.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

namespace Vantrell {
namespace {
// The element at the index when it is a non-null object of the type.
CFTypeRef ElementOfType(CFArrayRef array, std::int32_t index, CFTypeID type) {
    // The null test has to come first, because CFArrayGetCount needs a real array, and the bounds
    // test because CoreFoundation leaves an index outside the array undefined.
    if (!array || index < 0 || index >= CFArrayGetCount(array)) {
        return nullptr;
    }
    CFTypeRef element = CFArrayGetValueAtIndex(array, index);
    // An array made with other callbacks can hold null, which CFGetTypeID does not accept.
    return element && CFGetTypeID(element) == type ? element : nullptr;
}

bool GetString(CFArrayRef array, std::int32_t index, MacFramework::String& value) {
    CFTypeRef element = ElementOfType(array, index, CFStringGetTypeID());
    if (!element) {
        return false;
    }
    value = MacFramework::String::Retain(static_cast<CFStringRef>(element));
    return true;
}

CFArrayRef CreateArray(CFStringRef string) {
    const void* values[] = {string};
    // For a null string the count is 0, so the null slot in values is not read.
    return CFArrayCreate(nullptr, values, string ? 1 : 0, &kCFTypeArrayCallBacks);
}
} // namespace

CFArray::CFArray()
    : mArray(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)) {}

CFArray::CFArray(CFStringRef string)
    : mArray(CreateArray(string)) {}

CFArray::CFArray(const CFMutableArray& array)
    : mArray(CFArrayCreateCopy(nullptr, array)) {}

CFArray CFArray::Retain(CFArrayRef array) {
    CFArray result;
    result.mArray = RetainedCFTypeRef<CFArrayRef>::Retain(array);
    return result;
}

bool CFArray::Get(std::int32_t index, MacFramework::String& value) const {
    return GetString(*this, index, value);
}

bool CFArray::Get(std::int32_t index, CFDate& value) const {
    CFTypeRef element = ElementOfType(*this, index, CFDateGetTypeID());
    if (!element) {
        return false;
    }
    // CFArrayGetValueAtIndex lends its element without a retain. Taking one here keeps the date
    // alive after the array lets go of it.
    value = CFDate::Retain(static_cast<CFDateRef>(element));
    return true;
}

bool CFArray::Get(std::int32_t index, CFData& value) const {
    CFTypeRef element = ElementOfType(*this, index, CFDataGetTypeID());
    if (!element) {
        return false;
    }
    value = CFData::Retain(static_cast<CFDataRef>(element));
    return true;
}

bool CFArray::Get(std::int32_t index, std::int32_t& value) const {
    CFTypeRef element = ElementOfType(*this, index, CFNumberGetTypeID());
    if (!element) {
        return false;
    }
    SInt32 number = 0;
    // The result is ignored on purpose of the contract: a lossy conversion still stores an
    // approximate number, so an element of 2.5 yields 2 and the getter answers true.
    CFNumberGetValue(static_cast<CFNumberRef>(element), kCFNumberSInt32Type, &number);
    value = number;
    return true;
}

// A capacity of 0 sets no limit on the number of elements.
CFMutableArray::CFMutableArray()
    : mArray(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks)) {}

CFMutableArray& CFMutableArray::operator=(CFArrayRef array) {
    CFMutableArrayRef self = *this;
    // Emptying the array first would lose the elements of the array itself.
    if (!self || array == self) {
        return *this;
    }
    CFArrayRemoveAllValues(self);
    if (array) {
        CFArrayAppendArray(self, array, CFRangeMake(0, CFArrayGetCount(array)));
    }
    return *this;
}

void CFMutableArray::push_back(std::int32_t value) {
    CFMutableArrayRef self = *this;
    if (!self) {
        return;
    }
    SInt32 number = value;
    CFNumberRef element = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
    CFArrayAppendValue(self, element);
    // The array took its own retain when the element was appended, so this gives up the one from
    // CFNumberCreate; without it the number would leak.
    CFRelease(element);
}

bool CFMutableArray::Contains(CFStringRef string) const {
    CFArrayRef self = *this;
    // The search uses the array's equality callback, so a different string object with the same
    // characters is found too.
    return self && string &&
           CFArrayContainsValue(self, CFRangeMake(0, CFArrayGetCount(self)), string);
}

bool CFMutableArray::Get(std::int32_t index, MacFramework::String& value) const {
    return GetString(*this, index, value);
}

} // namespace Vantrell
