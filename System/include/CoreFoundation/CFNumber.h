// CFNumber, an integer or floating-point value with its kind, and CFBoolean.
#pragma once

#include <CoreFoundation/CFBase.h>

using CFNumberType = CFIndex;
inline constexpr CFNumberType kCFNumberSInt8Type = 1;
inline constexpr CFNumberType kCFNumberSInt16Type = 2;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberFloat32Type = 5;
inline constexpr CFNumberType kCFNumberFloat64Type = 6;
inline constexpr CFNumberType kCFNumberCharType = 7;
inline constexpr CFNumberType kCFNumberShortType = 8;
inline constexpr CFNumberType kCFNumberIntType = 9;
inline constexpr CFNumberType kCFNumberLongType = 10;
inline constexpr CFNumberType kCFNumberLongLongType = 11;
inline constexpr CFNumberType kCFNumberFloatType = 12;
inline constexpr CFNumberType kCFNumberDoubleType = 13;
inline constexpr CFNumberType kCFNumberCFIndexType = 14;
inline constexpr CFNumberType kCFNumberMaxType = 14;

CFTypeID CFNumberGetTypeID();
// Null for an unknown type or a null value pointer.
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType theType, const void* valuePtr);
// The type the number was made with.
CFNumberType CFNumberGetType(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Stores the value converted to the type. Returns false when the conversion
// loses something (a fraction, range or precision); the converted value is
// stored all the same, out-of-range floating values saturated.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void* context);

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
CFTypeID CFBooleanGetTypeID();
Boolean CFBooleanGetValue(CFBooleanRef boolean);
