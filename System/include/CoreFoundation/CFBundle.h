// CFBundle: the program's resources folder and its localized strings tables.
// The main bundle is the installed resources folder (share/merrow beside the
// program's bin folder) or, for a program run from the build tree, the
// source tree's resources folder. Any other bundle is a folder holding an
// Info.plist (a helper's is resources/Helpers/<program>).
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

// The Info.plist keys of the bundle's identifier, version and name.
#define kCFBundleIdentifierKey CFSTR("CFBundleIdentifier")
#define kCFBundleVersionKey CFSTR("CFBundleVersion")
#define kCFBundleNameKey CFSTR("CFBundleName")

// The bundle of the folder at the URL, or null when the folder has no
// readable Info.plist. The bundle is known to
// CFBundleGetBundleWithIdentifier while it lives.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// The main bundle or a living bundle with the identifier; null when none.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// The Info.plist's CFBundleIdentifier; null when it has none.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// The Info.plist's contents (an empty dictionary when it has none).
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// CFBundleVersion "major.minor.bug" with an optional stage and build
// ("1.2.3b4") packed as a 'vers' resource packs it: major in BCD, minor and
// bug as nibbles, the stage (0x20 development, 0x40 alpha, 0x60 beta, 0x80
// release) and the build number. 0 when the text is not of that form.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
// The bundle's SharedSupport folder. The main bundle's is the folder of the
// programs installed with the application (the build tree's program folder
// for a program run from there), where its helpers are.
CFURLRef CFBundleCopySharedSupportURL(CFBundleRef bundle);
