// The Memory Manager's relocatable blocks: a handle is a pointer to a master
// pointer to the block's bytes. Each handle knows its size and its state
// (locked). Handles are plain heap blocks; a locked handle's block never
// moves. A handle larger than 256 MB is refused with memFullErr.
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

using Ptr = char*;
using Handle = Ptr*;
using Size = SInt32;

// Handle state bits (HGetState, HSetState).
enum : SInt8 {
    kHandleIsResourceBit = 5,
    kHandlePurgeableBit = 6,
    kHandleLockedBit = 7,
};

// The error of the calling thread's last Memory Manager call.
OSErr MemError();

// A new handle of size bytes (uninitialised, or zeros), or null.
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
// A handle from temporary memory (the same heap here); *resultCode, which
// may be null, receives the error.
Handle TempNewHandle(Size logicalSize, OSErr* resultCode);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// Grows or shrinks the block, keeping its bytes; a locked block that must
// move to grow is refused with memLockedErr.
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
// Replaces *theHndl by a new copy of its handle.
OSErr HandToHand(Handle* theHndl);
// A new handle holding a copy of the bytes.
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, SInt32 size);
