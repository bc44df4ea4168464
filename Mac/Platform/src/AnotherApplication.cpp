/*
 * Walks the running processes and compares each one's bundle identifier with the wanted one.
 */
#include "Platform/AnotherApplication.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

namespace AnotherApplication {

ProcessSerialNumber FindPSN(CFStringRef bundleIdentifier) {
    // Starting from kNoProcess makes the first GetNextProcess return the first process; each call
    // then advances psn until an error ends the loop.
    ProcessSerialNumber psn = {0, kNoProcess};
    if (bundleIdentifier == nullptr) {
        return psn;
    }
    while (GetNextProcess(&psn) == noErr) {
        CFDictionaryRef info =
            ProcessInformationCopyDictionary(&psn, kProcessDictionaryIncludeAllInformationMask);
        if (info == nullptr) {
            continue; // a program that ended meanwhile
        }
        const void* identifier = CFDictionaryGetValue(info, kCFBundleIdentifierKey);
        const bool found = identifier != nullptr && CFEqual(identifier, bundleIdentifier);
        // The dictionary owns the identifier, so the comparison comes before the release.
        CFRelease(info);
        if (found) {
            return psn;
        }
    }
    return {0, kNoProcess};
}

} // namespace AnotherApplication
