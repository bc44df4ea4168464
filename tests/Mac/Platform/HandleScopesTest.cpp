// Scope owners and lockers of Memory Manager handles.
#include "Platform/StHandleBlock.h"
#include "Platform/StHandleLocker.h"

#include "Platform/ErrorCodeException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Follows handles through the scope classes and asks the Memory Manager itself, through the two
// probes here, whether a handle is locked or still allocated. StHandleBlock is checked for
// ownership across copying, assignment, release and borrowing, and StHandleLocker for putting back
// the lock state it found.
bool IsLocked(Handle h) {
    return (HGetState(h) & (1 << kHandleLockedBit)) != 0;
}
// The size is asked for only to set the error. MemError reports on the latest Memory Manager call,
// so no other call may come between.
bool IsLive(Handle h) {
    GetHandleSize(h);
    return MemError() == noErr;
}
} // namespace

TEST(HandleScopes, BlocksOwnCopyAndDispose) {
    Handle kept = nullptr;
    {
        StHandleBlock block(16, true, false);
        ASSERT_NE(block.Get(), nullptr);
        std::memcpy(*block.Get(), "0123456789abcdef", 16);
        EXPECT_FALSE(block.IsAResource());

        StHandleBlock copy(block);
        EXPECT_NE(copy.Get(), block.Get());
        EXPECT_EQ(std::memcmp(*copy.Get(), "0123456789abcdef", 16), 0);
        // It starts with a handle of its own, so that the assignment has something to dispose of.
        StHandleBlock assigned(NewHandle(1));
        Handle old = assigned.Get();
        assigned = block;
        EXPECT_FALSE(IsLive(old));
        EXPECT_EQ(GetHandleSize(assigned.Get()), 16);

        kept = copy.Release();
        Handle owned = block.Get();
        block.Adopt(owned); // the handle it holds: kept, still owned
        EXPECT_TRUE(IsLive(owned));
        StHandleBlock borrowed(kept, false);
    }
    EXPECT_TRUE(IsLive(kept)); // released, and only borrowed since
    StHandleBlock adopt(kept);
    adopt.Dispose();
    EXPECT_FALSE(IsLive(kept));
    EXPECT_EQ(adopt.Get(), nullptr);
}

TEST(HandleScopes, AllocationFailures) {
    // The second argument chooses how failure shows: false leaves a null handle, true throws.
    StHandleBlock quiet(0x7FFFFFFF, false, true);
    EXPECT_EQ(quiet.Get(), nullptr);
    try {
        StHandleBlock loud(0x7FFFFFFF, true, true);
        FAIL() << "an impossible handle was allocated";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
    EXPECT_THROW(StTempHandle(-1, true), ErrorCodeException);
    StTempHandle temporary(8, true);
    EXPECT_EQ(GetHandleSize(temporary.Get()), 8);
}

TEST(HandleScopes, LockersRestoreTheLockState) {
    StHandleBlock block(4, true, false);
    {
        StHandleLocker lock(block.Get());
        EXPECT_TRUE(IsLocked(block.Get()));
        // Growing from 4 bytes to 1048576 would need the block to move.
        SetHandleSize(block.Get(), 1 << 20); // a locked block does not move
        EXPECT_EQ(MemError(), memLockedErr);
    }
    EXPECT_FALSE(IsLocked(block.Get()));

    HLock(block.Get());
    {
        StHandleLocker lock(block.Get());
        // The state is restored here and the destructor still runs afterwards; neither may unlock
        // a handle that was locked beforehand.
        lock.RestoreLockState();
        EXPECT_TRUE(IsLocked(block.Get())); // it was locked before
    }
    EXPECT_TRUE(IsLocked(block.Get()));
    HUnlock(block.Get());

    StHandleLocker lock(block.Get());
    EXPECT_EQ(lock.Release(), block.Get());
    EXPECT_FALSE(IsLocked(block.Get()));
    Handle disposed = NewHandle(1);
    DisposeHandle(disposed);
    EXPECT_THROW(lock.Adopt(disposed), ErrorCodeException);
}
