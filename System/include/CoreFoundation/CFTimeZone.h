// CFTimeZone: a named zone with its rules, from the system's tz database (the
// files the C library reads, kept current by the distribution).
#pragma once

#include <CoreFoundation/CFDate.h>

CFTypeID CFTimeZoneGetTypeID();
// The zone the system runs in, as the C library finds it (the TZ variable,
// else /etc/localtime: a zone of the database, a zone file, or a POSIX rule
// such as "CET-1CEST,M3.5.0,M10.5.0/3"; UTC when it is none of them), kept
// until CFTimeZoneResetSystem.
CFTimeZoneRef CFTimeZoneCopySystem();
void CFTimeZoneResetSystem();
// The zone the program uses by default: the system zone.
CFTimeZoneRef CFTimeZoneCopyDefault();
// Null for a name the database does not know, and for anything but a
// database name (a path, say). "GMT" and "UTC" always work.
CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef alloc, CFStringRef name, Boolean tryAbbrev);
CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
// The zone's offset from GMT at the instant, daylight saving included.
CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);
// The first instant after the given one at which the zone's offset from GMT
// changes: a change of clocks for summer time, or of the zone's standard
// offset; 0 when none follows.
CFAbsoluteTime CFTimeZoneGetNextDaylightSavingTimeTransition(CFTimeZoneRef tz, CFAbsoluteTime at);
