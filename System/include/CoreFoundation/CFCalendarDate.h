// CFCalendarDate: an instant together with the time zone it is shown in, as
// a CoreFoundation object that dictionaries and arrays can hold. A property
// list stores it as a plain date (the instant alone).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>

CFTypeID CFCalendarDateGetTypeID();
// The zone is retained; null means the default zone.
CFCalendarDateRef CFCalendarDateCreate(CFAllocatorRef alloc, CFAbsoluteTime at, CFTimeZoneRef tz);
CFAbsoluteTime CFCalendarDateGetAbsoluteTime(CFCalendarDateRef date);
CFTimeZoneRef CFCalendarDateGetTimeZone(CFCalendarDateRef date);
