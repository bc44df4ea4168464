// CFTimeZone: a named zone with its rules (from the tz database, through ICU).
#pragma once

#include <CoreFoundation/CFDate.h>

CFTypeID CFTimeZoneGetTypeID();
// The zone the system runs in (the TZ variable or /etc/localtime), kept
// until CFTimeZoneResetSystem.
CFTimeZoneRef CFTimeZoneCopySystem();
void CFTimeZoneResetSystem();
// The zone the program uses by default: the system zone.
CFTimeZoneRef CFTimeZoneCopyDefault();
// Null for a name the database does not know. "GMT" and "UTC" always work.
CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef alloc, CFStringRef name, Boolean tryAbbrev);
CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
// The zone's offset from GMT at the instant, daylight saving included.
CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);
