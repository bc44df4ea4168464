// CFData and CFMutableData: a run of bytes.
#pragma once

#include <CoreFoundation/CFBase.h>

CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
CFDataRef CFDataCreateCopy(CFAllocatorRef alloc, CFDataRef data);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
// Copies the range, cut to the data's length.
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
// New bytes are zero.
void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);
