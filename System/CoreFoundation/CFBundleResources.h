// A bundle over any resources folder, for tests that bring their own strings
// tables. Private to the stand-in and its tests.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <string>

namespace CFBundleResources {

// A new bundle (owned by the caller) whose resources are in the folder.
CFBundleRef CreateWithFolder(const std::string& folder);

// Reads a strings table ("key" = "value"; lines, with comments and
// backslash escapes, in UTF-8 or in UTF-16 with a byte-order mark) into
// key/value pairs. Reading stops at the first malformed entry, keeping the
// entries before it.
void ParseStringsTable(const std::string& bytes,
                       void (*add)(void* context, std::u16string key, std::u16string value),
                       void* context);

} // namespace CFBundleResources
