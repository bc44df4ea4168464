// Decoding UTF-8 one character at a time, shared by the text coercions and
// the script runner's output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AppleEventsUTF8 {

// The result of DecodeAt when the bytes at the position begin a character
// that the end of the text cuts off.
constexpr int kCutOff = -1;

// Decodes the character at s[i]: its length in bytes with *c set, 0 when
// the bytes there are no valid UTF-8 character (a bad lead or continuation
// byte, an overlong form, a surrogate or a value past U+10FFFF), or
// kCutOff.
inline int DecodeAt(const std::uint8_t* s, std::size_t size, std::size_t i, char32_t* c) {
    const char32_t lead = s[i];
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length && i + k < size; ++k) {
        const char32_t next = s[i + k];
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (i + length > size) {
        return kCutOff;
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *c = value;
    return static_cast<int>(length);
}

// Appends the character as one UTF-16 unit or a surrogate pair.
template <typename Units>
void AppendUTF16(char32_t c, Units& out) {
    using Unit = typename Units::value_type;
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<Unit>(0xD800 + (c >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<Unit>(c));
    }
}

} // namespace AppleEventsUTF8
