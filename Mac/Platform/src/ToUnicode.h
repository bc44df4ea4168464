// Converts byte strings in one encoding to UTF-16.
#pragma once

#include "Platform/TextConverter.h"

namespace Vantrell {

class ToUnicode : public TextConverter {
public:
    explicit ToUnicode(std::uint32_t from);

    UTF16String Convert(const unsigned char* bytes, std::uint32_t length);
    // A length byte followed by that many bytes.
    UTF16String operator()(const unsigned char* pascalString);
    UTF16String operator()(const char* bytes, std::uint32_t length);
    // Up to the terminating zero byte.
    UTF16String operator()(const char* text);
    UTF16String operator()(const std::string& bytes);
};

} // namespace Vantrell
