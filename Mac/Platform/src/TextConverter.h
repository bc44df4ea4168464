// An open Text Encoding Converter between two encodings, and the two
// converters the system uses: to UTF-16 (ToUnicode) and from it
// (FromUnicode). Converter errors are thrown as ErrorCodeException (type 0,
// the status).
#pragma once

#include <cstdint>
#include <string>

struct OpaqueTECObjectRef;

namespace Vantrell {

using UTF16String = std::basic_string<unsigned short>;

class TextConverter {
public:
    TextConverter(std::uint32_t from, std::uint32_t to);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // The encodings of the system script and of the current script.
    static std::uint32_t GetSystemEncoding();
    static std::uint32_t GetPortEncoding();

protected:
    OpaqueTECObjectRef* mConverter;
};

} // namespace Vantrell
