// What the File Manager calls share: finding the item a reference names,
// making references, file names in UTF-16 and UTF-8, volume numbers and the
// fault-injection hook. Private to System/CoreServices.
#pragma once

#include <CoreServices/Files.h>

#include <string>
#include <sys/stat.h>

namespace SystemFiles {

// The item's current path and status (lstat: a symbolic link is itself):
// the recorded path while something is there, else the entry of the
// recorded folder with the recorded device and inode; fnfErr when neither.
OSErr Locate(const FSRef* ref, std::string& path, struct stat& status);
// The entry of the folder with the device and inode; fnfErr when none.
OSErr FindInFolder(const std::string& folder, UInt64 device, UInt64 node, std::string& path,
                   struct stat& status);

// A reference to the item at an absolute path that names it as it is (no
// symbolic link to follow in the folders above it).
OSErr MakeRef(const std::string& path, const struct stat& status, FSRef* ref);

// Resolves the folders of a path (and the final link when followLeaf) and
// makes a reference to the item.
OSErr MakeRefFromPath(const char* path, bool followLeaf, FSRef* ref, struct stat* status);

// A name for one item: bdNamErr for "", ".", "..", a "/" or a NUL, or text
// that is not whole UTF-16; errFSNameTooLong beyond 255 UTF-8 bytes.
OSErr NameToUTF8(UniCharCount length, const UniChar* name, std::string& utf8);
// The name in UTF-16; bytes that are not UTF-8 become U+FFFD.
void NameFromUTF8(const std::string& utf8, HFSUniStr255* name);

std::string ParentPath(const std::string& path);
std::string LastComponent(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

// -1, -2, ... for each device, in the order first seen.
FSVolumeRefNum VolumeOf(dev_t device);
// The device a volume number was given to; false for a number never given.
bool DeviceOfVolume(FSVolumeRefNum volume, dev_t& device);

// The user's home folder: $HOME when it is absolute, else the password
// database's, else "/".
std::string HomeFolder();

// The user's freedesktop trash ("files" inside it) for items of the device:
// $XDG_DATA_HOME/Trash when that folder is on the device, else on the
// device's mount point .Trash/<uid> when .Trash is a real folder with the
// sticky bit, else .Trash-<uid>. fnfErr when the device is not mounted.
// Only the path: whether the folder exists is the caller's question.
OSErr TrashFolderOfDevice(dev_t device, std::string& path);
// The item with the device and inode anywhere inside the folder (links are
// not followed, other devices not entered); fnfErr when there is none.
OSErr FindInTree(const std::string& folder, UInt64 device, UInt64 node, std::string& path,
                 struct stat& status);
UInt32 NodeIDOf(const std::string& path, const struct stat& status);

void FillCatalogInfo(const std::string& path, const struct stat& status,
                     FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info);
void FillSpec(const std::string& path, const struct stat& status, FSSpec* spec);

// Counts one change of the file system; the error the fault hook makes it
// fail with, or noErr.
OSErr CountChange();

// An errno value as a File Manager code.
OSErr LastError();

} // namespace SystemFiles
