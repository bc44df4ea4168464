// Locks a Memory Manager handle for the lifetime of the scope, unless it was
// locked already: a handle that was locked stays locked.
#pragma once

#include <CoreServices/MacMemory.h>

class StHandleLocker {
public:
    explicit StHandleLocker(Handle h);
    ~StHandleLocker();
    StHandleLocker(const StHandleLocker&) = delete;
    StHandleLocker& operator=(const StHandleLocker&) = delete;

    // Undoes this object's lock on its handle, then takes h and locks it
    // when it was not locked; a Memory Manager error reading its state is
    // thrown.
    void Adopt(Handle h);
    // Unlocks the handle when this object locked it (a later unlock is
    // harmless).
    void RestoreLockState();
    // Unlocks when this object locked it, then returns the handle and
    // forgets it.
    Handle Release();

private:
    Handle mHandle = nullptr;
    bool mLocked = false;
};
