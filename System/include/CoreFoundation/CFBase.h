// The CoreFoundation object model: opaque references to every object type,
// retain and release, type identifiers, equality, hashing and descriptions.
//
// Ownership follows the usual rule: a function whose name contains Create or
// Copy hands the caller one reference, which the caller releases; a Get
// function hands out a reference the caller does not own. Constant strings
// (CFSTR), the two booleans and kCFNull are never freed.
#pragma once

#include <MacTypes.h>

using CFIndex = SInt32;
using CFTypeID = UInt32;
using CFOptionFlags = UInt32;
using CFHashCode = UInt32;

using CFTypeRef = const void*;
using CFAllocatorRef = const struct __CFAllocator*;
using CFStringRef = const struct __CFString*;
using CFMutableStringRef = struct __CFString*;
using CFNumberRef = const struct __CFNumber*;
using CFBooleanRef = const struct __CFBoolean*;
using CFNullRef = const struct __CFNull*;
using CFDataRef = const struct __CFData*;
using CFMutableDataRef = struct __CFData*;
using CFArrayRef = const struct __CFArray*;
using CFMutableArrayRef = struct __CFArray*;
using CFDictionaryRef = const struct __CFDictionary*;
using CFMutableDictionaryRef = struct __CFDictionary*;
using CFCalendarDateRef = const struct __CFCalendarDate*;
using CFPropertyListRef = CFTypeRef;
using CFDateRef = const struct __CFDate*;
using CFTimeZoneRef = const struct __CFTimeZone*;
using CFLocaleRef = const struct __CFLocale*;
using CFNumberFormatterRef = struct __CFNumberFormatter*;
using CFDateFormatterRef = struct __CFDateFormatter*;
using CFBundleRef = struct __CFBundle*;
using CFURLRef = const struct __CFURL*;

// Allocators are accepted and ignored: every object comes from the C++ heap.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange {
    CFIndex location;
    CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    return CFRange{location, length};
}

inline constexpr CFIndex kCFNotFound = -1;

using CFComparisonResult = CFIndex;
inline constexpr CFComparisonResult kCFCompareLessThan = -1;
inline constexpr CFComparisonResult kCFCompareEqualTo = 0;
inline constexpr CFComparisonResult kCFCompareGreaterThan = 1;

// Adds a reference and returns the object; a null object is a fault.
CFTypeRef CFRetain(CFTypeRef object);
// Drops a reference; the object is freed when none is left.
void CFRelease(CFTypeRef object);
// The number of references; a very large number for objects never freed.
CFIndex CFGetRetainCount(CFTypeRef object);

CFTypeID CFGetTypeID(CFTypeRef object);
// True when both are the same object or are of one type and equal by value.
Boolean CFEqual(CFTypeRef object1, CFTypeRef object2);
// Equal objects have equal hashes.
CFHashCode CFHash(CFTypeRef object);
// A readable text of the object, as "%@" prints it: a string is itself, a
// number its value.
CFStringRef CFCopyDescription(CFTypeRef object);

// The null object that collections hold where there is no value.
extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID();
