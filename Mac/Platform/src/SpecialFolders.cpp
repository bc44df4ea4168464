/*
 * Finds a folder as an FSRef, makes a URL of it, and takes the path from that URL. Both functions
 * answer a failed lookup with null and hand a created reference to the caller.
 */
#include "Platform/SpecialFolders.h"

#include "Platform/RetainedCFTypeRef.h"

#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>

namespace MacFramework {

CFURLRef CreateURLForFolder(short domain, OSType folderType, bool create) {
    FSRef folder{};
    if (FSFindFolder(domain, folderType, create, &folder) != noErr) {
        return nullptr;
    }
    return CFURLCreateFromFSRef(kCFAllocatorDefault, &folder);
}

CFStringRef CreateStringForFolder(short domain, OSType folderType, bool create) {
    // The URL is only a step towards the path, so a scope owner releases it on both returns.
    const RetainedCFTypeRef<CFURLRef> url(CreateURLForFolder(domain, folderType, create));
    if (!url) {
        return nullptr;
    }
    return CFURLCopyFileSystemPath(url.Get(), kCFURLPOSIXPathStyle);
}

} // namespace MacFramework
