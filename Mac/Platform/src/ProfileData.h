// Placeholder data of a profiler that this system does not have; kept because
// the logging interface names it.
#pragma once

#include <cstdint>

namespace Vantrell::Profiler {

struct ProfileData {
    std::int32_t mFirst = 0;
    std::int32_t mSecond = 0;
};

} // namespace Vantrell::Profiler
