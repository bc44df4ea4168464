// Converts UTF-16 to byte strings in one encoding, without a limit or
// within a number of bytes (a field's size).
#pragma once

#include "Platform/TextConverter.h"

namespace Vantrell {

class FromUnicode : public TextConverter {
public:
    explicit FromUnicode(std::uint32_t to);

    // The UTF-16 input is passed as its bytes, two per unit.
    std::string Convert(const unsigned char* bytes, std::uint32_t byteLength);
    // At most maxLength bytes of whole characters; truncated tells whether
    // anything was left out.
    std::string Convert(const unsigned char* bytes, std::uint32_t byteLength,
                        std::uint32_t maxLength, bool& truncated);
    // Up to the terminating zero unit.
    std::string operator()(const unsigned short* text);
    std::string operator()(const UTF16String& text);
    std::string operator()(const UTF16String& text, std::uint32_t maxLength, bool& truncated);
};

} // namespace Vantrell
