// Scope owners of Memory Manager handles: every exit path, exceptions
// included, disposes of the handle the object owns.
#pragma once

#include <CoreServices/MacMemory.h>

#include <cstdint>

class StHandleBlock {
public:
    // Holds the handle and owns it when it is not null.
    explicit StHandleBlock(Handle h);
    // Owns the handle only when owned is true and the handle is not null.
    StHandleBlock(Handle h, bool owned);
    // Allocates size bytes, from temporary memory when the heap has none and
    // useTemporaryMemory is set. When both fail: throws the Memory Manager's
    // error with throwOnFailure, else holds a null handle.
    StHandleBlock(std::int32_t size, bool throwOnFailure, bool useTemporaryMemory);
    // A new copy of the other's handle, owned; a copy failure is thrown.
    StHandleBlock(const StHandleBlock& other);
    // Copies first (a failure is thrown and leaves the object unchanged),
    // then disposes of the old handle.
    StHandleBlock& operator=(const StHandleBlock& other);
    ~StHandleBlock();

    Handle Get() const { return mHandle; }
    operator Handle() const { return mHandle; }

    // Whether the Resource Manager knows the handle as a resource.
    bool IsAResource() const;
    // A new copy that the caller owns (null for null); a failure is thrown.
    Handle GetCopy() const;
    // Gives up ownership and returns the handle.
    Handle Release();
    // Disposes of the held handle unless it is h, then holds h and owns it
    // when it is not null.
    void Adopt(Handle h);
    // Releases an owned resource or disposes of an owned handle; then holds
    // nothing.
    void Dispose();

protected:
    StHandleBlock() = default;

    Handle mHandle = nullptr;
    bool mOwned = false;
};

// A handle allocated in temporary memory.
class StTempHandle : public StHandleBlock {
public:
    // Throws the allocation's error when throwOnFailure is set; else holds
    // a null handle when the allocation fails.
    StTempHandle(std::int32_t size, bool throwOnFailure);
};
