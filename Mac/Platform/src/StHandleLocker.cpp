/*
 * Locks a handle and remembers whether it did so itself. Handle locks do not nest, so unlocking
 * one that was already locked would end the lock of whoever set it.
 */
#include "Platform/StHandleLocker.h"

#include "Platform/ErrorCodeException.h"

StHandleLocker::StHandleLocker(Handle h) {
    Adopt(h);
}

StHandleLocker::~StHandleLocker() {
    RestoreLockState();
}

void StHandleLocker::Adopt(Handle h) {
    RestoreLockState();
    // Cleared before the state is read, so that an exception leaves no handle to unlock again.
    mLocked = false;
    mHandle = nullptr;
    if (h == nullptr) {
        return;
    }
    const SInt8 state = HGetState(h);
    if (OSErr error = MemError(); error != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, error, __FILE__, __LINE__);
    }
    mHandle = h;
    if ((state & (1 << kHandleLockedBit)) == 0) {
        HLock(h);
        mLocked = true;
    }
}

void StHandleLocker::RestoreLockState() {
    if (mLocked && mHandle != nullptr) {
        HUnlock(mHandle);
    }
}

Handle StHandleLocker::Release() {
    RestoreLockState();
    Handle h = mHandle;
    mHandle = nullptr;
    mLocked = false;
    return h;
}
