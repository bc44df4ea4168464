// What the other types of the stand-in need of a CFTimeZone's rules.
// Private to System/CoreFoundation.
#pragma once

#include <CoreFoundation/CFTimeZone.h>

#include <string>

namespace CFRuntime {

// The zone's identifier in the tz database, as ICU's calls take it.
const std::u16string& ZoneIdentifier(CFTimeZoneRef tz, const char* function);

// The zone's offset from GMT at a wall-clock time of the zone, given as
// seconds since 2001-01-01 00:00:00 read as if it were GMT. A skipped time
// takes the offset from before the change, a repeated one its first offset.
CFTimeInterval SecondsFromGMTAtWallClock(CFTimeZoneRef tz, CFAbsoluteTime wallClock);

} // namespace CFRuntime
