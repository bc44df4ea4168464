/*
 * Keeps a handle together with a flag that says whether this object must free it. Constructors and
 * Adopt set the pair, Release clears only the flag, and Dispose, which the destructor calls, frees
 * according to both. Copies go through GetCopy, so two objects do not come to own one handle by
 * copying.
 */
#include "Platform/StHandleBlock.h"

#include "Platform/ErrorCodeException.h"

#include <CoreServices/Resources.h>
#include <MacErrors.h>

#include <cstring>

namespace {
// Throws memFullErr when the Memory Manager left noErr although the operation failed, so the
// exception carries a real error code.
void ThrowMemoryError(OSErr error, std::source_location where = std::source_location::current()) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown,
                            error != noErr ? error : OSErr{memFullErr}, where);
}
} // namespace

StHandleBlock::StHandleBlock(Handle h)
    : mHandle(h)
    , mOwned(h != nullptr) {}

StHandleBlock::StHandleBlock(Handle h, bool owned)
    : mHandle(h)
    , mOwned(owned && h != nullptr) {}

StHandleBlock::StHandleBlock(std::int32_t size, bool throwOnFailure, bool useTemporaryMemory) {
    mHandle = NewHandle(size);
    // MemError reports on the latest Memory Manager call, so it is read before anything else can
    // change it. TempNewHandle below replaces the value with its own result.
    OSErr error = MemError();
    if (mHandle == nullptr && useTemporaryMemory) {
        mHandle = TempNewHandle(size, &error);
    }
    if (mHandle == nullptr && throwOnFailure) {
        ThrowMemoryError(error);
    }
    mOwned = mHandle != nullptr;
}

StHandleBlock::StHandleBlock(const StHandleBlock& other)
    : mHandle(other.GetCopy())
    , mOwned(mHandle != nullptr) {}

StHandleBlock& StHandleBlock::operator=(const StHandleBlock& other) {
    if (this == &other) {
        return *this;
    }
    Handle copy = other.GetCopy();
    if (mHandle != copy) {
        Dispose();
    }
    mHandle = copy;
    mOwned = copy != nullptr;
    return *this;
}

StHandleBlock::~StHandleBlock() {
    Dispose();
}

bool StHandleBlock::IsAResource() const {
    if (mHandle == nullptr) {
        return false;
    }
    // Called only for its effect on ResError: the Resource Manager sets resNotFound for a handle
    // that is not a resource.
    HomeResFile(mHandle);
    return ResError() != resNotFound;
}

Handle StHandleBlock::GetCopy() const {
    if (mHandle == nullptr) {
        return nullptr;
    }
    // HandToHand overwrites the variable it is given with the new handle, so it works on a local
    // and mHandle keeps the original.
    Handle copy = mHandle;
    if (OSErr error = HandToHand(&copy); error != noErr) {
        ThrowMemoryError(error);
    }
    return copy;
}

Handle StHandleBlock::Release() {
    // The handle is still held and Get still returns it, but Dispose will now forget it without
    // freeing it.
    mOwned = false;
    return mHandle;
}

void StHandleBlock::Adopt(Handle h) {
    // Adopting the handle already held must not free it; this is also how ownership given up by
    // Release is taken back.
    if (h != mHandle) {
        Dispose();
    }
    mHandle = h;
    mOwned = h != nullptr;
}

void StHandleBlock::Dispose() {
    if (mOwned && mHandle != nullptr) {
        // A resource handle belongs to a resource map, so it goes back through the Resource
        // Manager; DisposeHandle is for plain handles.
        if (IsAResource()) {
            ReleaseResource(mHandle);
        } else {
            DisposeHandle(mHandle);
        }
    }
    mHandle = nullptr;
    mOwned = false;
}

StTempHandle::StTempHandle(std::int32_t size, bool throwOnFailure) {
    OSErr error = noErr;
    mHandle = TempNewHandle(size, &error);
    if (mHandle == nullptr && throwOnFailure && error != noErr) {
        ThrowMemoryError(error);
    }
    mOwned = mHandle != nullptr;
}
