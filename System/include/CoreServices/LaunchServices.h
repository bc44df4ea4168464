// Launch Services: how the desktop presents an item.
#pragma once

#include <CoreServices/Files.h>

// The name shown for the item: its file name (extensions are never hidden
// on this system); "/" for the root folder.
OSStatus LSCopyDisplayNameForRef(const FSRef* inRef, CFStringRef* outDisplayName);

// What LSCopyItemAttribute can tell of an item.
using LSRolesMask = OptionBits;
enum : LSRolesMask { kLSRolesAll = 0xFFFFFFFF };
// The item's content type (a CFString, <CoreServices/UTType.h>): a folder
// is "public.folder", a file's type comes from the content-type provider.
extern const CFStringRef kLSItemContentType;
// A new value (the caller's to release) of the attribute for the item. The
// roles are not used. kLSDataUnavailableErr when the type cannot be told
// (no provider, or the provider cannot tell), paramErr for another
// attribute, a File Manager error for a missing item.
OSStatus LSCopyItemAttribute(const FSRef* inItem, LSRolesMask inRoles, CFStringRef inAttributeName,
                             CFTypeRef* outValue);
