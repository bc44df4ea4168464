// What the other types of the stand-in need of a CFTimeZone's ICU rules.
// Private to System/CoreFoundation.
#pragma once

#include <CoreFoundation/CFTimeZone.h>

#include <unicode/timezone.h>

namespace CFRuntime {

// A copy of the zone's rules, owned by the caller.
icu::TimeZone* CloneICUTimeZone(CFTimeZoneRef tz, const char* function);

// The zone's offset from GMT at a wall-clock time of the zone, given as
// seconds since 2001-01-01 00:00:00 read as if it were GMT. A skipped time
// takes the offset from before the change, a repeated one its first offset.
CFTimeInterval SecondsFromGMTAtWallClock(CFTimeZoneRef tz, CFAbsoluteTime wallClock);

} // namespace CFRuntime
