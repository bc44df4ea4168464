/*
 * Both output operators ignore their text and return the same formatter, so chained calls compile
 * and have no effect.
 */
#include "Platform/DebugFormat.h"

namespace VantPlatform {

DebugFormat::operator const std::string&() const {
    static const std::string blank;
    return blank;
}

const DebugFormat& operator<<(const DebugFormat& format, const std::string&) {
    return format;
}

const DebugFormat& operator<<(const DebugFormat& format, const MacFramework::String&) {
    return format;
}

} // namespace VantPlatform
