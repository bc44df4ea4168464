// Collecting written bytes.
#include "VantXML/StringOutputStream.h"

namespace VantXML {

void StringOutputStream::WriteData(const char* data, std::uint32_t length) {
    mText.append(data, length);
}

} // namespace VantXML
