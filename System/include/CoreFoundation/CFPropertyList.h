// Property lists: strings, numbers, booleans, dates, data, arrays and
// dictionaries with string keys, as the XML property-list format. Calendar
// dates are written as plain dates.
#pragma once

#include <CoreFoundation/CFBase.h>

using CFPropertyListMutabilityOptions = CFOptionFlags;
enum : CFPropertyListMutabilityOptions {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};

using CFPropertyListFormat = CFIndex;
enum : CFPropertyListFormat { kCFPropertyListXMLFormat_v1_0 = 100 };

// Reads XML property-list bytes. Mutable containers make every array and
// dictionary mutable (leaves stay immutable). Bad input gives null and,
// when errorString is not null, a description the caller owns. The
// document may not declare entities nor load anything from outside; it
// may be at most 16 MiB and nest at most 128 containers deep.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString);
// The list as XML bytes (UTF-8, no document type declaration); null when it
// holds something a property list cannot (a dictionary key that is not a
// string, a null value). A character XML cannot carry is written as U+FFFD.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);
// Whether the list holds only property-list types.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
