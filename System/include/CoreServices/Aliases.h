// The Alias Manager: persistent references to files that survive a rename.
//
// An alias record is this system's own byte record, documented in
// System/CoreServices/README.md: the target's path, device, inode and birth
// time, an optional path relative to another item, and the target's name.
// It is resolved by its path first (whatever now holds that path), then by
// its relative path, then by the recorded identity: in the recorded folder,
// in the user's trash of its volume, and in a bounded search of the folders
// around the old one and of the home folder. A record this system did not
// make resolves as fnfErr.
#pragma once

#include <CoreServices/Files.h>
#include <CoreServices/MacMemory.h>

struct AliasRecord; // opaque: the record's bytes
using AliasPtr = AliasRecord*;
using AliasHandle = AliasPtr*;

// Mount flags; this system mounts nothing and shows nothing, so both ways
// behave alike.
enum : UInt32 { kResolveAliasFileNoUI = 0x00000001 };

// A new alias to the target, relative to fromFile (a file: relative to its
// folder; a folder: relative to it) when fromFile is not null.
OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* inAlias);

// A new alias to the item of that name in the folder, which need not exist
// yet: until it does, only its path finds it. *isDirectory, which may be
// null, tells whether an item already there is a folder.
OSErr FSNewAliasMinimalUnicode(const FSRef* targetParentRef, UniCharCount targetNameLength,
                               const UniChar* targetName, AliasHandle* inAlias,
                               Boolean* isDirectory);

// Resolves the alias; when the item was found somewhere other than the
// record says (or is another file now at the recorded path), the record is
// brought up to date and *wasChanged set. fromFile, when not null, is the
// item a relative path counts from.
OSErr FSResolveAliasWithMountFlags(const FSRef* fromFile, AliasHandle inAlias, FSRef* target,
                                   Boolean* wasChanged, UInt32 mountFlags);

using FSAliasInfoBitmap = UInt32;
struct FSAliasInfo; // no alias information beyond the names is kept

// The target's name and its folder's path as recorded, without resolving.
// Every out parameter may be null; *whichInfo is set to 0 (no FSAliasInfo
// fields) and volumeName to the empty name.
OSStatus FSCopyAliasInfo(AliasHandle inAlias, HFSUniStr255* targetName, HFSUniStr255* volumeName,
                         CFStringRef* pathString, FSAliasInfoBitmap* whichInfo, FSAliasInfo* info);

// If theRef names an alias file (a symbolic link), makes it name the item
// the link points to (following chains of links when resolveAliasChains is
// set), and says so in *wasAliased. A link to nothing gives fnfErr.
OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains,
                                       Boolean* targetIsFolder, Boolean* wasAliased,
                                       UInt32 mountFlags);
