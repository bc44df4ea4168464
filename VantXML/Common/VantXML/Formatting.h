// Bounded formatting that always terminates its buffer.
#pragma once

#include <cstdint>

namespace VantXML {

// Formats with at most size - 1 bytes and always stores a zero byte at
// buffer[size - 1]; returns what vsnprintf returned. The C library's locale
// applies, so numbers meant for files are formatted elsewhere.
int snprintf(char* buffer, std::uint32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace VantXML
