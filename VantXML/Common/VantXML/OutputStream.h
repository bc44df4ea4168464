// A sink of bytes for the XML writer.
#pragma once

#include <cstdint>

namespace VantXML {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void WriteData(const char* data, std::uint32_t length) = 0;
};

// Writes the C string's bytes, without its zero byte.
OutputStream& operator<<(OutputStream& output, const char* text);

} // namespace VantXML
