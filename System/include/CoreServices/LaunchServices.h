// Launch Services: how the desktop presents an item.
#pragma once

#include <CoreServices/Files.h>

// The name shown for the item: its file name (extensions are never hidden
// on this system); "/" for the root folder.
OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName);
