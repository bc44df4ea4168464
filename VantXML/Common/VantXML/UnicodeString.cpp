// Helpers for zero-terminated UTF-16 text.
#include "VantXML/UnicodeString.h"

namespace VantXML {

std::uint32_t UnicodeStringLength(const unsigned short* text) {
    std::uint32_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

} // namespace VantXML
