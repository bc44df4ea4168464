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
