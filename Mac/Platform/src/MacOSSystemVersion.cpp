/*
 * Answers two Gestalt queries, each made once by the thread-safe initializer of a local static. A
 * failed query is kept as 0 and not repeated.
 */
#include "Platform/MacOSSystemVersion.h"

#include <CoreServices/Gestalt.h>

namespace MacFramework {

std::int32_t MacOSSystemVersion() {
    static const std::int32_t sVersion = [] {
        SInt32 version = 0;
        return Gestalt(gestaltSystemVersion, &version) == noErr ? version : 0;
    }();
    return sVersion;
}

std::int32_t CarbonLibVersion() {
    static const std::int32_t sVersion = [] {
        SInt32 version = 0;
        return Gestalt(gestaltCarbonVersion, &version) == noErr ? version : 0;
    }();
    return sVersion;
}

} // namespace MacFramework
