// Process serial numbers, and the Process Manager's list of running
// programs. The programs listed are ours that listen for Apple events
// (AETransport.h); a serial number's low word is the program's process ID.
#pragma once

#include <CoreFoundation/CFBase.h>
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

enum : UInt32 { kProcessDictionaryIncludeAllInformationMask = 0xFFFFFFFF };

// Advances *pPSN to the next running program ({0, kNoProcess} gives the
// first), in the order of their bundle identifiers. At the end of the list,
// or for a serial number of no listed program, *pPSN becomes
// {0, kNoProcess} and the answer is procNotFound.
OSErr GetNextProcess(ProcessSerialNumber* pPSN);

// A new dictionary of the program's information: its bundle identifier
// (kCFBundleIdentifierKey) and its process ID ("pid", a number). Null when
// no listed program has that serial number.
CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* PSN,
                                                 UInt32 infoToReturn);
