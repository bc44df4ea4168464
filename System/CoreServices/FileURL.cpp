// File URLs of File Manager references.
#include "FileReferences.h"

#include <CoreServices/Files.h>

#include <CoreFoundation/CFURL.h>

#include <vector>

// Goes by way of a POSIX path. The buffer is as large as the path an FSRef can hold, so a longer
// path fails here and not in FSPathMakeRef.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
    if (url == nullptr || fsRef == nullptr) {
        return false;
    }
    std::vector<UInt8> path(sizeof fsRef->path);
    if (!CFURLGetFileSystemRepresentation(url, true, path.data(),
                                          static_cast<CFIndex>(path.size()))) {
        return false;
    }
    return FSPathMakeRef(path.data(), fsRef, nullptr) == noErr;
}

// Locate also gives the item's status, which decides whether the URL is marked as a directory. The
// caller owns the returned URL and must release it.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef) {
    std::string path;
    struct stat status {};
    if (SystemFiles::Locate(fsRef, path, status) != noErr) {
        return nullptr;
    }
    return CFURLCreateFromFileSystemRepresentation(
        allocator, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
        S_ISDIR(status.st_mode));
}
