// Process serial numbers: how an Apple event names a running program.
#pragma once

#include <MacTypes.h>

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};

// The low word of the serial number that names no process, and of the one
// that names the calling process.
enum : UInt32 {
    kNoProcess = 0,
    kSystemProcess = 1,
    kCurrentProcess = 2,
};
