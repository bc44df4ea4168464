// The Folder Manager: the special folders, found on this system in the XDG
// base and user directories and the user's home.
#pragma once

#include <CoreServices/Files.h>

// Domains, and the special volume numbers that stand for one.
enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763,
    kClassicDomain = -32762,
};

enum : Boolean {
    kDontCreateFolder = 0,
    kCreateFolder = 1,
};

enum : OSType {
    kApplicationSupportFolderType = 'asup',
    kCachedDataFolderType = 'cach',
    kDesktopFolderType = 'desk',
    kDocumentsFolderType = 'docs',
    kPreferencesFolderType = 'pref',
    kSharedUserDataFolderType = 'sdat',
    kSoundFolderType = 'snd ',
    kSystemPreferencesFolderType = 'sprf',
    kTemporaryFolderType = 'temp',
    kTrashFolderType = 'trsh',
    kVolumeRootFolderType = 'root',
};

// The special folder of that type:
//   'asup' the user's (any volume, the user domain or the appropriate disk)
//          application data, $XDG_DATA_HOME (~/.local/share); the local and
//          system domains' is the first of $XDG_DATA_DIRS (/usr/local/share)
//   'cach' the user's cached data, $XDG_CACHE_HOME (~/.cache)
//   'pref' the user's $XDG_CONFIG_HOME/Merrow (~/.config/Merrow); the local
//          and system domains' is the first of $XDG_CONFIG_DIRS (/etc/xdg)
//   'sprf' the first of $XDG_CONFIG_DIRS
//   'sdat' $XDG_DATA_HOME: there is no folder every user may write to
//   'snd ' the sounds folder of the XDG data folders: the system domain's
//          in the last of $XDG_DATA_DIRS (/usr/share/sounds), the local
//          domain's in the first (/usr/local/share/sounds), the user's in
//          $XDG_DATA_HOME; none in the network and Classic domains
//   'desk', 'docs' the XDG desktop and documents folders (user-dirs.dirs in
//          $XDG_CONFIG_HOME, else ~/Desktop and ~/Documents)
//   'temp' a private folder (mode 0700, owned by the user) in $TMPDIR (/tmp)
//   'trsh' the freedesktop trash's files folder, $XDG_DATA_HOME/Trash/files;
//          for a volume (-1, -2...), the user's trash of that file system
//          (the home trash when $XDG_DATA_HOME is on it, else the trash at
//          its mount point); nsvErr for a volume number never given
//   'root' the root folder "/"
// Relative values of the XDG variables are ignored, as the XDG rules say.
// A missing folder is created (mode 0700, with missing parents) when
// createFolder is set, else fnfErr; an unknown type gives fnfErr. A 'temp'
// folder that another user owns or others may enter gives afpAccessDenied.
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);
