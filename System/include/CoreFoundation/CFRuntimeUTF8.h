// The UTF-8 bytes of one code point, for the stand-ins that write UTF-8
// themselves (the CoreFoundation types' descriptions, file names) rather
// than through ICU. A value above U+10FFFF cannot be encoded and becomes
// U+FFFD; the caller decides what a surrogate value means.
#pragma once

#include <string>

namespace CFRuntime {

inline void AppendUTF8(std::string& bytes, char32_t c) {
    if (c > 0x10FFFF) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace CFRuntime
