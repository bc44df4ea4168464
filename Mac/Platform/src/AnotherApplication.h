// Finding another running program of ours by its bundle identifier.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/Processes.h>

namespace AnotherApplication {

// The serial number of the first running program with the bundle
// identifier; {0, kNoProcess} when none runs.
ProcessSerialNumber FindPSN(CFStringRef bundleIdentifier);

} // namespace AnotherApplication
