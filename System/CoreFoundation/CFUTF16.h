// Joining and splitting UTF-16 surrogate pairs: the one codec of single
// characters that the CoreFoundation stand-in uses. A value above U+10FFFF
// cannot be encoded and becomes U+FFFD; a surrogate value is stored as its
// own unit, as CFString stores whatever UTF-16 it is given. Private to
// System/CoreFoundation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CFUTF16 {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kMaximumCharacter = 0x10FFFF;

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The character of a high surrogate followed by a low one.
constexpr char32_t Combine(char32_t high, char32_t low) {
    return ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

// Writes the UTF-16 of c into units and answers how many units it took: two,
// a surrogate pair, above U+FFFF.
constexpr int Encode(char32_t c, char16_t units[2]) {
    if (c > kMaximumCharacter) {
        c = kReplacementCharacter;
    }
    if (c <= 0xFFFF) {
        units[0] = static_cast<char16_t>(c);
        return 1;
    }
    c -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

inline void Append(std::u16string& units, char32_t c) {
    char16_t encoded[2] = {};
    units.append(encoded, static_cast<std::size_t>(Encode(c, encoded)));
}

// How many units the character at index takes: two for a surrogate pair.
constexpr std::size_t LengthAt(std::u16string_view units, std::size_t index) {
    return IsHighSurrogate(units[index]) && index + 1 < units.size() &&
                   IsLowSurrogate(units[index + 1])
               ? 2
               : 1;
}

// The character at index, a surrogate pair joined and a lone surrogate as
// its own value; index moves past it.
constexpr char32_t Decode(std::u16string_view units, std::size_t& index) {
    const std::size_t length = LengthAt(units, index);
    const char32_t c =
        length == 2 ? Combine(units[index], units[index + 1]) : char32_t{units[index]};
    index += length;
    return c;
}

} // namespace CFUTF16
