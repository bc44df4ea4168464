// A plug-in's own bundle: the folder that holds the plug-in's shared
// library, with the plug-in's Info.plist and resources beside it.
#pragma once

#include <CoreFoundation/CFBase.h>

namespace MissingSync {

// The folder of the loaded library that holds the code at the address (a
// folder URL the caller releases); null when no loaded library holds it.
CFURLRef CopyFolderOfLibraryContaining(const void* address);

} // namespace MissingSync
