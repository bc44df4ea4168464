// Conversion between UTF-16 units and bytes in a text encoding: the Unicode
// forms directly, every other encoding through its ICU converter. Private to
// System/CoreFoundation.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <string>

namespace CFStringEncodingConverter {

bool IsAvailable(CFStringEncoding encoding);

// The units of the bytes; false when the encoding is unavailable or the bytes
// are not valid in it (including a character cut off at the end).
bool Decode(const UInt8* bytes, std::size_t count, CFStringEncoding encoding,
            std::u16string& units);

struct EncodeResult {
    CFIndex unitsConverted = 0;
    CFIndex bytesUsed = 0;
};

// What CFStringGetBytes does: whole characters in order, a surrogate pair
// being one character; a character that the encoding lacks (or a lone
// surrogate) becomes the loss byte or, for a loss byte of 0, ends the
// conversion; conversion also ends before a character whose bytes would not
// fit in the buffer. A null buffer measures the whole range. Stateful
// encodings always end in their initial state within the bytes used.
EncodeResult Encode(const char16_t* units, CFIndex count, CFStringEncoding encoding, UInt8 lossByte,
                    bool externalRepresentation, UInt8* buffer, CFIndex maxBufLen);

} // namespace CFStringEncodingConverter
