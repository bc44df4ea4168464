// The time-zone database's name for a zone as Windows names it ("W. Europe
// Standard Time" is "Europe/Berlin"), which calendar files written on
// Windows carry; the name then goes to CFTimeZoneCreateWithName.
#pragma once

#include <CoreFoundation/CFBase.h>

// The zone's name for the zone's own territory (the Windows name's usual
// zone), owned by the caller; null for a name Windows does not use.
CFStringRef CFTimeZoneCopyNameForWindowsID(CFStringRef windowsID);
