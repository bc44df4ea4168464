// Text inside the XML library is UTF-16, one unsigned short per code unit.
#pragma once

#include <cstdint>
#include <string>

namespace VantXML {

using UnicodeString = std::basic_string<unsigned short>;

// The number of units before the terminating zero unit.
std::uint32_t UnicodeStringLength(const unsigned short* text);

} // namespace VantXML
