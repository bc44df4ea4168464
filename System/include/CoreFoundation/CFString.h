// CFString and CFMutableString: text stored as UTF-16 code units. Lengths,
// indexes and ranges count UTF-16 units; a character above U+FFFF is a
// surrogate pair of two units.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdarg>

// Text-encoding values: base | variant << 16 | format << 26, the same numbers
// the Text Encoding Converter uses.
using CFStringEncoding = UInt32;
inline constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
inline constexpr CFStringEncoding kCFStringEncodingMacGreek = 0x6;
inline constexpr CFStringEncoding kCFStringEncodingMacCyrillic = 0x7;
inline constexpr CFStringEncoding kCFStringEncodingMacCentralEurRoman = 0x1D;
inline constexpr CFStringEncoding kCFStringEncodingMacTurkish = 0x23;
inline constexpr CFStringEncoding kCFStringEncodingUnicode = 0x100;
inline constexpr CFStringEncoding kCFStringEncodingUTF16 = 0x100;
inline constexpr CFStringEncoding kCFStringEncodingISOLatin1 = 0x201;
inline constexpr CFStringEncoding kCFStringEncodingISOLatinCyrillic = 0x205;
inline constexpr CFStringEncoding kCFStringEncodingISOLatinHebrew = 0x208;
inline constexpr CFStringEncoding kCFStringEncodingDOSCyrillic = 0x413;
inline constexpr CFStringEncoding kCFStringEncodingDOSRussian = 0x41B;
inline constexpr CFStringEncoding kCFStringEncodingDOSJapanese = 0x420;
inline constexpr CFStringEncoding kCFStringEncodingWindowsLatin1 = 0x500;
inline constexpr CFStringEncoding kCFStringEncodingWindowsCyrillic = 0x502;
inline constexpr CFStringEncoding kCFStringEncodingWindowsHebrew = 0x505;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x600;
inline constexpr CFStringEncoding kCFStringEncodingGB_2312_80 = 0x630;
inline constexpr CFStringEncoding kCFStringEncodingKOI8_R = 0xA02;
inline constexpr CFStringEncoding kCFStringEncodingHZ_GB_2312 = 0xA05;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFStringEncoding kCFStringEncodingUTF32 = 0x0C000100;
inline constexpr CFStringEncoding kCFStringEncodingUTF16BE = 0x10000100;
inline constexpr CFStringEncoding kCFStringEncodingUTF16LE = 0x14000100;
inline constexpr CFStringEncoding kCFStringEncodingUTF32BE = 0x18000100;
inline constexpr CFStringEncoding kCFStringEncodingUTF32LE = 0x1C000100;
inline constexpr CFStringEncoding kCFStringEncodingInvalidId = 0xFFFFFFFFU;

using CFStringCompareFlags = CFOptionFlags;
inline constexpr CFStringCompareFlags kCFCompareCaseInsensitive = 1;
inline constexpr CFStringCompareFlags kCFCompareBackwards = 4;
inline constexpr CFStringCompareFlags kCFCompareAnchored = 8;

// A uniqued string made once from an ASCII or UTF-8 literal and never freed.
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
CFStringRef __CFStringMakeConstantString(const char* cStr);

CFTypeID CFStringGetTypeID();

// The system's encoding: UTF-8, the encoding of file names and the locale.
CFStringEncoding CFStringGetSystemEncoding();
// The smallest encoding that holds every character of the string: the
// first of Mac Roman, Mac Central European, Mac Turkish, Mac Greek and Mac
// Cyrillic that does (Mac Roman for an empty or ASCII string), else UTF-16
// (kCFStringEncodingUnicode), as for CJK text and emoji.
CFStringEncoding CFStringGetSmallestEncoding(CFStringRef str);
// Whether bytes in the encoding can be converted at all.
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);

// Creation. Bytes that are not valid in the encoding give null. The generic
// UTF-16 and UTF-32 encodings read a byte-order mark (and drop it); without
// one the bytes are in the machine's order.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                           CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                         CFIndex numChars);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
// An immutable string with the same text; for an immutable string, the
// string itself with another reference.
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);

// printf-style formatting with "%@" for any CoreFoundation object (its
// description), "%s" for a C string in the system encoding, "%S" for a
// zero-terminated UTF-16 string, "%C" for one UTF-16 unit, and positional
// arguments ("%2$@"). Format options are not supported and must be null.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc,
                                                 CFDictionaryRef formatOptions, CFStringRef format,
                                                 va_list arguments);

// Access.
CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex index);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// The UTF-16 storage itself, valid until the string changes or is freed.
const UniChar* CFStringGetCharactersPtr(CFStringRef str);
// Whether the character takes a surrogate pair (U+10000 to U+10FFFF), which
// goes into surrogates[0] and [1]; any other value goes into surrogates[0]
// alone, as U+FFFD when it is beyond U+10FFFF.
Boolean CFStringGetSurrogatePairForLongCharacter(UTF32Char character, UniChar* surrogates);
// Strings are stored as UTF-16 only, so there is never a C string to point at:
// always null, and callers convert with CFStringGetBytes or CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);
// The whole text, zero-terminated; false when it does not fit or a character
// has no form in the encoding.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// Converts whole characters of the range, in order, until the buffer is full
// or a character cannot be converted. A character the encoding lacks becomes
// lossByte, or stops the conversion when lossByte is 0. A null buffer only
// measures. Returns the number of UTF-16 units converted; usedBufLen gets
// the bytes produced. An external representation starts with a byte-order
// mark for the UTF-16 and UTF-32 encodings.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);

// File-system names are plain UTF-8 here, without decomposition.
CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef str);
Boolean CFStringGetFileSystemRepresentation(CFStringRef str, char* buffer, CFIndex maxBufLen);

// Comparison and search by UTF-16 units; case-insensitive comparison folds
// case as Unicode defines it.
CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2,
                                   CFStringCompareFlags options);
CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2,
                                              CFRange rangeToCompare, CFStringCompareFlags options);
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result);
CFRange CFStringFind(CFStringRef str, CFStringRef stringToFind, CFStringCompareFlags options);

// Mutable strings. The maximum length is accepted and not enforced. Ranges
// outside the string are cut to it.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                             CFStringRef str);
void CFStringAppend(CFMutableStringRef str, CFStringRef appendedString);
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars);
// Bytes the encoding cannot decode append nothing.
void CFStringAppendCString(CFMutableStringRef str, const char* cStr, CFStringEncoding encoding);
void CFStringAppendPascalString(CFMutableStringRef str, ConstStr255Param pStr,
                                CFStringEncoding encoding);
void CFStringInsert(CFMutableStringRef str, CFIndex index, CFStringRef insertedStr);
void CFStringDelete(CFMutableStringRef str, CFRange range);
void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
