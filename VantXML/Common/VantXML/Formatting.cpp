// Bounded formatting.
#include "VantXML/Formatting.h"

#include <cstdarg>
#include <cstdio>

namespace VantXML {

int snprintf(char* buffer, std::uint32_t size, const char* format, ...) {
    if (size == 0) {
        return 0;
    }
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf counts its own zero byte in size - 1, so a size of 8 keeps at most 6 characters,
    // with zeros at 6 and 7.
    const int result = std::vsnprintf(buffer, size - 1, format, arguments);
    va_end(arguments);
    buffer[size - 1] = '\0';
    return result;
}

} // namespace VantXML
