// CFDateFormatter: instants to text in a locale's conventions and a time
// zone, in a date and a time style or with a Unicode date pattern such as
// "yyyy-MM-dd HH:mm" (the syntax of Unicode Technical Standard #35).
#pragma once

#include <CoreFoundation/CFDate.h>

using CFDateFormatterStyle = CFIndex;
inline constexpr CFDateFormatterStyle kCFDateFormatterNoStyle = 0;
inline constexpr CFDateFormatterStyle kCFDateFormatterShortStyle = 1;
inline constexpr CFDateFormatterStyle kCFDateFormatterMediumStyle = 2;
inline constexpr CFDateFormatterStyle kCFDateFormatterLongStyle = 3;
inline constexpr CFDateFormatterStyle kCFDateFormatterFullStyle = 4;

// The property key of the zone the formatter shows times in (a
// CFTimeZoneRef); a new formatter uses the default zone.
extern const CFStringRef kCFDateFormatterTimeZone;

CFTypeID CFDateFormatterGetTypeID();
// Null for a null locale or an unknown style. With no style for both the
// date and the time the format is empty until a pattern is set.
CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef alloc, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle);
void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString);
// Valid until the format is set again.
CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter);
// Keys other than kCFDateFormatterTimeZone, and values of another type, are
// ignored.
void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value);
// Null for an instant too far out to be a finite number of milliseconds.
CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef alloc,
                                                        CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at);
CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef alloc, CFDateFormatterRef formatter,
                                                CFDateRef date);
