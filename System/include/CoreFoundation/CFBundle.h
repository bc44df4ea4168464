// CFBundle: the program's resources folder and its localized strings tables.
// The main bundle is the installed resources folder (share/merrow beside the
// program's bin folder) or, for a program run from the build tree, the
// source tree's resources folder.
#pragma once

#include <CoreFoundation/CFBase.h>

CFTypeID CFBundleGetTypeID();
CFBundleRef CFBundleGetMainBundle();
// The translation of the key in the table ("Localizable" for null) of the
// user's language, else of English. Without one: the value, or the key when
// the value is null or empty. A missing table is no error.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName);

// The URL of the bundle's resources folder (a folder URL).
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// The URL of the resource name.type (name alone when type is null or
// empty) in subDirName (null: the top) of the bundle, looked for in the
// folder itself, then in the user's language's and English .lproj folders;
// null when it is not there or the name or folder would leave the bundle.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName);
