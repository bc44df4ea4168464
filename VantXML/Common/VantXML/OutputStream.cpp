// Writing C strings to an output stream.
#include "VantXML/OutputStream.h"

#include <cstring>

namespace VantXML {

OutputStream& operator<<(OutputStream& output, const char* text) {
    output.WriteData(text, static_cast<std::uint32_t>(std::strlen(text)));
    return output;
}

} // namespace VantXML
