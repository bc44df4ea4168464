// Launch Services' display names: the file name as it is.
#include "FileReferences.h"

#include <CoreServices/LaunchServices.h>

#include <CoreFoundation/CFString.h>

// Clears the output before the lookup can fail, so errors leave null there. The name passes
// through an HFSUniStr255, which holds at most 255 UTF-16 units. The caller must release the
// returned string.
OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName) {
    if (outDisplayName == nullptr) {
        return paramErr;
    }
    *outDisplayName = nullptr;
    std::string path;
    struct stat status {};
    if (OSErr error = SystemFiles::Locate(inRef, path, status); error != noErr) {
        return error;
    }
    HFSUniStr255 name;
    SystemFiles::NameFromUTF8(SystemFiles::LastComponent(path), &name);
    *outDisplayName = CFStringCreateWithCharacters(nullptr, name.unicode, name.length);
    return *outDisplayName != nullptr ? OSStatus{noErr} : OSStatus{-108};
}
