// The version of the system the program runs on, as Gestalt reports it
// (0x1050 for 10.5.0).
#pragma once

#include <cstdint>

namespace MacFramework {

// Asks the system once per process and keeps the answer.
std::int32_t MacOSSystemVersion();

} // namespace MacFramework
