// The HotSync user library: the HotSync users of this computer, their names,
// IDs and folders, and their sync preferences. Its calls are exported with C
// linkage by libHotSyncLib.so, which the program loads as the code fragment
// "HotSyncLib.PPC" (see System/HotSync/README.md for the users folder).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <MacErrors.h>
#include <MacTypes.h>

struct FSSpec;

// The users file cannot be read as a list of users: every call that reads
// it answers this.
inline constexpr OSStatus kUmUsersFileDamagedErr = -1330;

// The library's version numbers (UmGetLibVersion).
inline constexpr UInt16 kUmLibMajorVersion = 3;
inline constexpr UInt16 kUmLibMinorVersion = 0;

extern "C" {

// Every call answers noErr or an error and leaves its results untouched on
// an error: paramErr for an index beyond the users or a null result, fnfErr
// for an unknown user ID or name, kUmUsersFileDamagedErr, or the file
// system's error.
OSStatus UmGetUserCount(UInt16* count);
OSStatus UmGetLibVersion(UInt16* major, UInt16* minor);
OSStatus UmGetUserID(UInt16 index, UInt32* userID);
// The name belongs to the library and is not released by the caller.
OSStatus UmGetUserName(UInt16 index, CFStringRef* name);
OSStatus UmGetUserNameByID(UInt32 userID, CFStringRef* name);
// The user's "Files to Install" folder, made when missing.
OSStatus UmGetFilesToInstallFolderSpec(UInt32 userID, FSSpec* folder);
// The user's folder as a folder URL, which the caller releases.
OSStatus UmCopyUserDirectory(UInt32 userID, CFURLRef* folder);
OSStatus UmGetIDFromName(CFStringRef name, UInt32* userID);
// A preference never set reads as 0.
OSStatus UmGetUserPermSyncPreferences(UInt32 userID, UInt32 key, UInt16* value);
OSStatus UmSetUserPermSyncPreferences(UInt32 userID, UInt32 key, UInt16 value);
OSStatus UmGetUserTempSyncPreferences(UInt32 userID, UInt32 key, UInt16* value);
OSStatus UmSetUserTempSyncPreferences(UInt32 userID, UInt32 key, UInt16 value);

} // extern "C"
