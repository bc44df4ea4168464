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
