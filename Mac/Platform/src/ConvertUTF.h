// Conversions between UTF-8, UTF-16 and UTF-32 buffers. Each routine
// converts from *sourceStart up to sourceEnd into *targetStart up to
// targetEnd, advances both start pointers past what it converted, and
// converts a character whole or not at all.
#pragma once

#include <cstdint>

namespace Vantrell {

using UTF32 = std::uint32_t;
using UTF16 = std::uint16_t;
using UTF8 = std::uint8_t;

enum ConversionFlags : std::int32_t {
    kStrictConversion = 0,
    // Unpaired surrogates pass through; values beyond Unicode become U+FFFD.
    kLenientConversion = 1,
};

enum ConversionResult : std::int32_t {
    kConversionOK = 0,
    kSourceExhausted = 1, // the input ends inside a character
    kTargetExhausted = 2, // the next character does not fit
    kSourceIllegal = 3,
};

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd,
                                     UTF32** targetStart, UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd,
                                     UTF16** targetStart, UTF16* targetEnd, ConversionFlags flags);

// Whether length bytes (1 to 4) form one legal UTF-8 sequence: no overlong
// form, no encoded surrogate, nothing beyond U+10FFFF.
bool isLegalUTF8(const UTF8* source, int length);
// Whether the sequence starting at source (its length told by its first
// byte) fits before sourceEnd and is legal.
bool isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);

} // namespace Vantrell
