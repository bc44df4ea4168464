// Flags for the exchange file's element writers.
#pragma once

#include <cstdint>

namespace Vantrell::Merrow {

using XMLOutputFlags = std::uint32_t;
// The element heads what is written: values a child would inherit from its
// parent are written in full.
inline constexpr XMLOutputFlags kXMLOutputHead = 1;

} // namespace Vantrell::Merrow
