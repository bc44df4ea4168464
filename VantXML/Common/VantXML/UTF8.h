// Strict decoding of one UTF-8 character, shared by the XML reader and
// writer: only the shortest form of a Unicode scalar value is a character.
#pragma once

#include <cstddef>

namespace VantXML {

enum class UTF8Status {
    kCharacter,  // a whole character: code and length hold it
    kIncomplete, // the bytes end inside a character that is valid so far
    kInvalid,    // not the shortest form of a scalar value
};

// Reads the character that starts at text (text < end).
inline UTF8Status DecodeUTF8(const unsigned char* text, const unsigned char* end, char32_t& code,
                             std::size_t& length) {
    const unsigned char lead = *text;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        length = 1;
        return UTF8Status::kCharacter;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return UTF8Status::kInvalid;
    }
    const std::size_t available = static_cast<std::size_t>(end - text);
    for (std::size_t i = 1; i < length && i < available; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return UTF8Status::kInvalid;
        }
        code = (code << 6) | (text[i] & 0x3F);
    }
    if (available < length) {
        return UTF8Status::kIncomplete;
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return UTF8Status::kInvalid;
    }
    return UTF8Status::kCharacter;
}

} // namespace VantXML
