// The File Manager: file references, catalog information, names, creating,
// renaming and deleting items, folder listings, safe replacement, and the
// forks of open files. A file's data fork is the file itself; there is no
// resource fork here. Finder information (type, creator, flags) does not
// exist on this system: it reads as zeros, except that a symbolic link
// carries the alias flag, and writing it is accepted and ignored.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/TextCommon.h>
#include <MacErrors.h>
#include <MacTypes.h>

// Names an existing file or folder. Opaque to callers: make one with
// FSPathMakeRef and hand it to the File Manager calls. It holds the item's
// absolute path and its device and inode. The path names the item while it
// holds one; when nothing is left at the path, the calls look for the same
// device and inode in the path's folder, so a reference follows a rename
// within its folder. Two references name the same item when the items they
// find have the same device and inode (FSCompareFSRefs).
struct FSRef {
    UInt64 device;
    UInt64 node;
    char path[4096];
};

// A file or fork name in UTF-16.
struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

using FSIORefNum = SInt16;

// Fork access: the low bits choose reading and writing, the deny bits are
// accepted and not enforced. fsCurPerm opens for reading and writing when
// the file allows it, else for reading.
enum : SInt8 {
    fsCurPerm = 0x00,
    fsRdPerm = 0x01,
    fsWrPerm = 0x02,
    fsRdWrPerm = 0x03,
    fsRdWrShPerm = 0x04,
    fsRdDenyPerm = 0x10,
    fsWrDenyPerm = 0x20,
};

// Where a fork operation's offset counts from.
enum : UInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3,
};

// Makes a reference to the existing item at a UTF-8 path (relative paths
// start in the working folder); *isDirectory may be null.
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);

// The name of the data fork: the empty name.
OSErr FSGetDataForkName(HFSUniStr255* dataForkName);

// Opens the named fork of a file; only the data fork exists.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
                 SInt8 permissions, FSIORefNum* forkRefNum);

// Reads up to requestCount bytes at the given position and moves the mark
// past them; eofErr when the end came first (*actualCount says how many
// bytes were read). actualCount may be null.
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount);

// Writes all bytes at the given position, growing the fork when it writes
// past the end, and moves the mark past them. actualCount may be null.
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount);

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
// Sets the fork's length; the mark stays within the new length.
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// Writes the fork's data through to the disk (fsync).
OSErr FSFlushFork(FSIORefNum forkRefNum);

// ---- References, paths and catalog information ----

using FSVolumeRefNum = SInt16;
using FSCatalogInfoBitmap = UInt32;

enum : UInt32 {
    kFSPathMakeRefDefaultOptions = 0,
    // The reference names a symbolic link at the end of the path itself
    // rather than what it points to.
    kFSPathMakeRefDoNotFollowLeafSymlink = 0x01,
};

// Like FSPathMakeRef, whose references name what a final symbolic link
// points to; with kFSPathMakeRefDoNotFollowLeafSymlink the link itself.
OSStatus FSPathMakeRefWithOptions(const UInt8* path, OptionBits options, FSRef* ref,
                                  Boolean* isDirectory);

// The item's UTF-8 path, zero-terminated; pathTooLongErr when it does not
// fit in maxPathSize bytes.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);

// noErr when both references name the same item, errFSRefsDifferent (or
// diffVolErr on another device) when not; the error of a missing item.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);

enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000008,
    kFSCatInfoParentDirID = 0x00000010,
    kFSCatInfoNodeID = 0x00000020,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoGettableInfo = 0x0003FFFF,
};

enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

// The node ID of a volume's root folder.
enum : UInt32 { fsRtDirID = 2 };

// Finder flags: kIsAlias marks an alias file (a symbolic link here).
enum : UInt16 { kIsAlias = 0x8000 };

// The classic 16-byte Finder information of a file.
struct FInfo {
    OSType fdType;
    OSType fdCreator;
    UInt16 fdFlags;
    struct {
        SInt16 v;
        SInt16 h;
    } fdLocation;
    SInt16 fdFldr;
};

// The owner, group and POSIX mode of an item.
struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt8 reserved1;
    UInt8 userAccess;
    UInt16 mode;
    UInt32 reserved2;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    FSPermissionInfo permissions;
    UInt8 finderInfo[16];
    UInt64 dataLogicalSize;
};

// Names an item that may not exist: its volume, folder ID and name, and (on
// this system) its whole path, which is what FSpMakeFSRef goes by.
struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    Str63 name; // UTF-8, cut to whole characters
    char path[4096];
};

// Reads what whichInfo asks for (volumes are numbered -1, -2, ... by device
// in the order first seen; node IDs are inode numbers folded to 32 bits, and
// a volume's root is fsRtDirID), and the item's name, FSSpec and parent
// folder; any of the out parameters may be null. A volume's root has no
// parent: parentRef then gives dirNFErr.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
// Writes the permissions' mode bits (chmod); Finder information is accepted
// and ignored; other fields are not settable and are ignored.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo);

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);

// ---- Items in folders ----
//
// Names are UTF-16 and name one item: an empty name, ".", "..", or a name
// holding "/" or a NUL gives bdNamErr, and a name longer than 255 UTF-8
// bytes errFSNameTooLong. The text-encoding hints are accepted and ignored
// (names are UTF-8 on disk).

// The item of that name in the folder; the name's final symbolic link is
// not followed.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);
// Creates an empty file (dupFNErr when the name is taken). The catalog
// information is ignored; newRef and newSpec may be null.
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                          FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID);
// Renames within the folder; dupFNErr when the new name is taken.
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding textEncodingHint, FSRef* newRef);
// Deletes a file or an empty folder (fBsyErr when it is not empty). A
// reference to a symbolic link deletes the link, never what it points to.
OSErr FSDeleteObject(const FSRef* ref);
// Swaps the two files' contents in one step; each name keeps its place.
OSErr FSExchangeObjects(const FSRef* sourceRef, const FSRef* destRef);

enum : OptionBits { kFSReplaceObjectDefaultOptions = 0 };

// Puts the replacement in the original's place, so that the original's name
// holds the replacement's contents, safely: the replacement's data is
// written through to the disk, it takes the original's permission bits, it
// is renamed over the original in one step, and the folder is written
// through. Until the rename the original is untouched; after it the old
// contents are gone and the replacement's name is free. Both must be files
// in one folder. newName must be null (the original's name is kept);
// temporaryName and temporaryDirectory must be null (no temporary is
// needed). resultObject, which may be null, names the replaced item.
OSStatus FSReplaceObject(const FSRef* originalObject, const FSRef* replacementObject,
                         CFStringRef newName, CFStringRef temporaryName,
                         const FSRef* temporaryDirectory, OptionBits flags, FSRef* resultObject);

// ---- Folder listings ----

using FSIterator = struct OpaqueFSIterator*;
using FSIteratorFlags = OptionBits;
enum : FSIteratorFlags { kFSIterateFlat = 0, kFSIterateSubtree = 1 };

// Lists the folder's own items (only kFSIterateFlat), in name order, as
// they were when the iterator was opened.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
// The next items, up to maximumObjects; errFSNoMoreItems when none is left.
// An item removed since the listing was made is skipped. containerChanged,
// catalogInfos, refs, specs and names may be null.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names);

// ---- File URLs ----
//
// On this system these live with the File Manager, which backs them.

// The item a file URL names; false when it is no file URL or names nothing.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);
// The file URL of the item (a folder's ends in "/"); null when it is gone.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef);
