// A source of bytes for the XML reader.
#pragma once

#include <cstdint>

namespace VantXML {

class InputStream {
public:
    virtual ~InputStream() = default;
    // Copies up to length bytes into buffer; returns how many, 0 at the end.
    virtual std::uint32_t ReadUpTo(char* buffer, std::uint32_t length) = 0;
    // Goes back to the first byte.
    virtual void Restart() = 0;
    // True when no byte is left.
    virtual bool EndOfFile() = 0;
};

} // namespace VantXML
