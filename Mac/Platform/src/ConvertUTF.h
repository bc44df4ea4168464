// Conversions between UTF-8, UTF-16 and UTF-32 buffers. Each routine
// converts from *sourceStart up to sourceEnd into *targetStart up to
// targetEnd, advances both start pointers past what it converted, and
// converts a character whole or not at all. Beside them, the one codec of
// single UTF-16 characters that the code above the stand-ins shares.
#pragma once

#include <cstdint>

namespace Vantrell {

using UTF32 = std::uint32_t;
using UTF16 = std::uint16_t;
using UTF8 = std::uint8_t;

inline constexpr UTF32 kReplacementCharacter = 0xFFFD;
inline constexpr UTF32 kMaximumLegalCharacter = 0x10FFFF;

constexpr bool IsHighSurrogate(UTF32 c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(UTF32 c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool IsSurrogate(UTF32 c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The character of a high surrogate followed by a low one.
constexpr UTF32 CombineSurrogates(UTF32 high, UTF32 low) {
    return ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

// Writes the UTF-16 of c into units and answers how many units it took:
// two, a surrogate pair, above U+FFFF. A value above U+10FFFF cannot be
// encoded and becomes U+FFFD. A surrogate value is written as its own unit,
// so that UTF-16 holding a lone surrogate goes out and comes back unchanged.
constexpr int EncodeUTF16(UTF32 c, UTF16 units[2]) {
    if (c > kMaximumLegalCharacter) {
        c = kReplacementCharacter;
    }
    if (c <= 0xFFFF) {
        units[0] = static_cast<UTF16>(c);
        return 1;
    }
    c -= 0x10000;
    units[0] = static_cast<UTF16>(0xD800 + (c >> 10));
    units[1] = static_cast<UTF16>(0xDC00 + (c & 0x3FF));
    return 2;
}

// Appends the UTF-16 of c, as EncodeUTF16 writes it, to a container of units.
template <typename Units>
void AppendUTF16(Units& units, UTF32 c) {
    UTF16 encoded[2] = {};
    const int count = EncodeUTF16(c, encoded);
    for (int i = 0; i < count; ++i) {
        units.push_back(static_cast<typename Units::value_type>(encoded[i]));
    }
}

// The character that starts at position (before end), a surrogate pair
// joined and any other unit, a lone surrogate too, as its own value;
// position moves past it.
template <typename Unit>
constexpr UTF32 DecodeUTF16(const Unit*& position, const Unit* end) {
    const UTF32 c = *position++;
    if (IsHighSurrogate(c) && position != end && IsLowSurrogate(*position)) {
        return CombineSurrogates(c, *position++);
    }
    return c;
}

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
