// Which ICU converter stands for each text-encoding value, with the
// encoding's display name and preferred Internet name. This is the one such
// table of the stand-ins: CFString's conversions and the Text Encoding
// Converter both use it. A value missing from the table (an encoding or
// variant for which ICU has no matching converter) is unavailable.
#pragma once

#include <CoreFoundation/CFString.h>

#include <span>

namespace CFStringEncodingTable {

struct Entry {
    UInt32 base;
    UInt32 variant;
    UInt32 format;
    const char* converterName;
    const char* displayName;
    const char* internetName; // null when another entry is preferred for the name
};

// The packed value (base | variant << 16 | format << 26).
constexpr UInt32 EncodingOf(const Entry& entry) {
    return (entry.base & 0xFFFF) | ((entry.variant & 0x3FF) << 16) | ((entry.format & 0x3F) << 26);
}

// Every entry, preferred entries first where several share one converter.
std::span<const Entry> Entries();

// The entry of an encoding value, or null. An entry whose ICU converter
// cannot be opened here counts as missing.
const Entry* Find(UInt32 encoding);

// The entry an Internet charset name names: first the preferred names
// (ignoring ASCII case), then ICU's aliases of the converters. Null when none
// matches.
const Entry* FindByInternetName(const char* name);

// The canonical ICU converter name for the encoding value, or null when ICU
// has no converter for it (the encoding is then unavailable).
const char* ICUConverterName(CFStringEncoding encoding);

} // namespace CFStringEncodingTable
