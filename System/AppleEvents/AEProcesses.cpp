// The Process Manager's list of running programs: ours that listen for
// Apple events, found by connecting to each socket in the socket folder.
#include "AESockets.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/Processes.h>
#include <MacErrors.h>

#include <unistd.h>

namespace {

// The process ID a serial number names; 0 for none.
pid_t ProcessID(const ProcessSerialNumber& psn) {
    if (psn.highLongOfPSN != 0) {
        // The serial numbers made here carry the whole process ID in the low word, so one with a
        // high word set names no process.
        return 0;
    }
    if (psn.lowLongOfPSN == kCurrentProcess) {
        return ::getpid();
    }
    return static_cast<pid_t>(psn.lowLongOfPSN);
}

} // namespace

// The list is rebuilt on each call, so the serial number is the only cursor. It follows the order
// of identifiers, not of process IDs: with listeners 410 and 388 in that order, kNoProcess gives
// 410, 410 gives 388, and 388 gives procNotFound.
OSErr GetNextProcess(ProcessSerialNumber* pPSN) {
    if (pPSN == nullptr) {
        return paramErr;
    }
    const auto programs = AESockets::LivePrograms();
    std::size_t next = 0;
    if (pPSN->highLongOfPSN != 0 || pPSN->lowLongOfPSN != kNoProcess) {
        const pid_t current = ProcessID(*pPSN);
        // Starting past the end makes a program that quit between two calls end the walk instead
        // of restarting it.
        next = programs.size();
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (current != 0 && programs[i].pid == current) {
                next = i + 1;
                break;
            }
        }
    }
    if (next >= programs.size()) {
        *pPSN = {0, kNoProcess};
        return procNotFound;
    }
    *pPSN = {0, static_cast<UInt32>(programs[next].pid)};
    return noErr;
}

// The caller owns the dictionary. A process that runs but does not listen gives null, like one
// that does not exist.
CFDictionaryRef ProcessInformationCopyDictionary(const ProcessSerialNumber* PSN, UInt32) {
    if (PSN == nullptr) {
        return nullptr;
    }
    const pid_t pid = ProcessID(*PSN);
    for (const auto& program : AESockets::LivePrograms()) {
        if (pid == 0 || program.pid != pid) {
            continue;
        }
        CFMutableDictionaryRef info = CFDictionaryCreateMutable(
            nullptr, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFStringRef identifier =
            CFStringCreateWithCString(nullptr, program.identifier.c_str(), kCFStringEncodingUTF8);
        const SInt32 number = program.pid;
        CFNumberRef pidNumber = CFNumberCreate(nullptr, kCFNumberSInt32Type, &number);
        CFDictionarySetValue(info, kCFBundleIdentifierKey, identifier);
        CFDictionarySetValue(info, CFSTR("pid"), pidNumber);
        // The dictionary's callbacks retained both values, so the local references end here.
        CFRelease(identifier);
        CFRelease(pidNumber);
        return info;
    }
    return nullptr;
}

OSErr GetCurrentProcess(ProcessSerialNumber* PSN) {
    if (PSN == nullptr) {
        return paramErr;
    }
    *PSN = {0, static_cast<UInt32>(::getpid())};
    return noErr;
}

// Comparing process IDs makes kCurrentProcess equal to the number GetCurrentProcess gives. A
// number that names no process equals nothing, not even itself.
OSErr SameProcess(const ProcessSerialNumber* PSN1, const ProcessSerialNumber* PSN2,
                  Boolean* result) {
    if (PSN1 == nullptr || PSN2 == nullptr || result == nullptr) {
        return paramErr;
    }
    const pid_t first = ProcessID(*PSN1);
    *result = first != 0 && first == ProcessID(*PSN2);
    return noErr;
}
