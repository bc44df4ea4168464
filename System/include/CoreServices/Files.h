// The File Manager: file references and the forks of open files. A file's
// data fork is the file itself; there is no resource fork here.
#pragma once

#include <MacTypes.h>

// Names an existing file or folder. Opaque to callers: make one with
// FSPathMakeRef and hand it to the File Manager calls. It holds the item's
// absolute path (symbolic links resolved) and its device and inode.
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

// Status codes of the File Manager.
enum : OSErr {
    dskFulErr = -34,
    ioErr = -36,
    bdNamErr = -37,
    eofErr = -39,
    posErr = -40,
    tmfoErr = -42,
    fnfErr = -43,
    dupFNErr = -48,
    rfNumErr = -51,
    wrPermErr = -61,
    dirNFErr = -120,
    notAFileErr = -1302,
    errFSForkNotFound = -1409,
    errFSNameTooLong = -1410,
    afpAccessDenied = -5000,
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
