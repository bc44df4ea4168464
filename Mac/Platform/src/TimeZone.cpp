/*
 * Wraps CoreFoundation zones in an owning holder. Each factory gets its zone from a Copy or Create
 * call, which hands over a reference, so the constructor adopts it without retaining.
 */
#include "Platform/TimeZone.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTimeZone.h>

namespace Vantrell {

TimeZone::TimeZone(CFTimeZoneRef zone)
    : mZone(zone) {}

TimeZone TimeZone::Default() {
    return TimeZone(CFTimeZoneCopyDefault());
}

TimeZone TimeZone::System() {
    return TimeZone(CFTimeZoneCopySystem());
}

TimeZone TimeZone::GMT() {
    CFTimeZoneRef zone = CFTimeZoneCreateWithName(nullptr, CFSTR("GMT"), true);
    return TimeZone(zone ? zone : CFTimeZoneCreateWithName(nullptr, CFSTR("UTC"), true));
}

} // namespace Vantrell
