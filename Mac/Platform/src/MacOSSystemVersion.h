// The version of the system the program runs on, as Gestalt reports it
// (0x1050 for 10.5.0), and the Carbon interface level. On this system both
// are fixed: 0x1050 and 0x0170.
#pragma once

#include <cstdint>

namespace MacFramework {

// Asks the system once per process and keeps the answer.
std::int32_t MacOSSystemVersion();
// The same for the Carbon version (0x0170 for 1.7.0).
std::int32_t CarbonLibVersion();

} // namespace MacFramework
