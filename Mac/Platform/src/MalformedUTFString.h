// Whole-string conversions between UTF-8 bytes and wide strings (one code
// point per wchar_t), and the exception they throw on malformed input.
#pragma once

#include <exception>
#include <string>

namespace Vantrell {

class MalformedUTFString : public std::exception {
public:
    const char* what() const noexcept override;
};

// The UTF-8 bytes as code points. A truncated or illegal sequence, an
// encoded surrogate or an overlong form throws MalformedUTFString.
std::wstring utf8_to_wstring(const std::string& text);

// The code points as UTF-8. A surrogate value throws MalformedUTFString; a
// value beyond U+10FFFF is written as U+FFFD.
std::string wstring_to_utf8(const std::wstring& text);

} // namespace Vantrell
