// The special folders (documents, application data, caches, preferences,
// the temporary folder...) as the Folder Manager finds them, given as a URL
// or as a path for code that works with CoreFoundation objects.
#pragma once

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <MacTypes.h>

namespace MacFramework {

// The folder of the type in the domain (kUserDomain, kOnAppropriateDisk...),
// made when missing if asked to: a directory URL the caller owns, or null
// when the Folder Manager cannot give the folder.
[[nodiscard]] CFURLRef CreateURLForFolder(short domain, OSType folderType, bool create);
// The same folder's POSIX path (no trailing slash), owned by the caller, or
// null.
[[nodiscard]] CFStringRef CreateStringForFolder(short domain, OSType folderType, bool create);

} // namespace MacFramework
