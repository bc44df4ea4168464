// Which ICU converter stands for each text-encoding value. This is the one
// such table of the stand-ins: CFString's conversions use it, and so can any
// other stand-in that converts text by encoding value.
#pragma once

#include <CoreFoundation/CFString.h>

namespace CFStringEncodingTable {

// The canonical ICU converter name for the encoding value, or null when ICU
// has no converter for it (the encoding is then unavailable).
const char* ICUConverterName(CFStringEncoding encoding);

} // namespace CFStringEncodingTable
