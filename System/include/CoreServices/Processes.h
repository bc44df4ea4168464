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

// The calling program's serial number: its process ID as the low word.
OSErr GetCurrentProcess(ProcessSerialNumber* PSN);
// Whether the two serial numbers name one process ({0, kCurrentProcess}
// names the calling one).
OSErr SameProcess(const ProcessSerialNumber* PSN1, const ProcessSerialNumber* PSN2,
                  Boolean* result);

// The front process is known only from the windowing system (System/Carbon/Qt
// answers these): the calling program is in front while its application is
// active there. GetFrontProcess gives {0, kNoProcess} and procNotFound when
// another program is in front. SetFrontProcess of the calling program
// activates its front window; no other program can be brought forward
// (procNotFound).
OSErr GetFrontProcess(ProcessSerialNumber* PSN);
OSErr SetFrontProcess(const ProcessSerialNumber* PSN);

// What GetProcessInformation tells of a process: its type ('APPL') and
// signature (the creator code of its bundle's CFBundleSignature, four '?'
// when it has none). processInfoLength must be the record's size; the name
// and file are not told (processName may be null).
struct ProcessInfoRec {
    UInt32 processInfoLength;
    StringPtr processName;
    ProcessSerialNumber processNumber;
    UInt32 processType;
    OSType processSignature;
};
// Only the calling process is told of (by its serial number or
// {0, kCurrentProcess}); procNotFound for another.
OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info);
