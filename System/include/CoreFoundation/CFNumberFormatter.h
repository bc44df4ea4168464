// CFNumberFormatter: numbers to text and back in a locale's conventions, in a
// style or with an ICU number pattern such as "#,##0.00".
#pragma once

#include <CoreFoundation/CFBase.h>

using CFNumberFormatterStyle = CFIndex;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterNoStyle = 0;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterDecimalStyle = 1;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterCurrencyStyle = 2;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterPercentStyle = 3;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterScientificStyle = 4;
inline constexpr CFNumberFormatterStyle kCFNumberFormatterSpellOutStyle = 5;

using CFNumberFormatterOptionFlags = CFOptionFlags;
inline constexpr CFNumberFormatterOptionFlags kCFNumberFormatterParseIntegersOnly = 1;

CFTypeID CFNumberFormatterGetTypeID();
// Null for a null locale or an unknown style.
CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef alloc, CFLocaleRef locale,
                                             CFNumberFormatterStyle style);
// A pattern that does not parse leaves the formatter as it was.
void CFNumberFormatterSetFormat(CFNumberFormatterRef formatter, CFStringRef formatString);
CFStringRef CFNumberFormatterGetFormat(CFNumberFormatterRef formatter);
CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef alloc,
                                                    CFNumberFormatterRef formatter,
                                                    CFNumberRef number);
// Parses the range of the string (the whole string for a null range, which
// must then parse to its end) and sets the range to what was parsed. Null
// when the text is not a number. Integers-only parsing gives a 64-bit
// integer, otherwise a double.
CFNumberRef CFNumberFormatterCreateNumberFromString(CFAllocatorRef alloc,
                                                    CFNumberFormatterRef formatter,
                                                    CFStringRef string, CFRange* rangep,
                                                    CFOptionFlags options);
