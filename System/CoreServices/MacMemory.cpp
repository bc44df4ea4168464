// Memory Manager handles over the C++ heap. A handle points at the master
// pointer, the first member of its block record; a process-wide table of
// live handles lets every call refuse a handle that was never made or is
// already disposed of, instead of touching freed memory.
#include <CoreServices/MacMemory.h>

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// 256 MiB, or 268435456 bytes; larger requests get memFullErr before anything is allocated.
constexpr Size kLargestHandle = 256 * 1024 * 1024;

// capacity is the storage allocated and size the part in use, which never exceeds it. state holds
// the lock and purgeable bits.
struct Block {
    Ptr master = nullptr; // first: the handle is its address
    Size size = 0;
    Size capacity = 0;
    SInt8 state = 0;
};

// One value per thread, so a failure on another thread does not show in this thread's MemError.
thread_local OSErr tMemError = noErr;

struct HandleTable {
    std::mutex mutex;
    std::unordered_set<Block*> live;
};

HandleTable& Table() {
    static auto* table = new HandleTable; // outlives static destructors
    return *table;
}

// The handle's block, or null (with MemError set) for a handle that is not
// live.
Block* Find(Handle h) {
    if (h == nullptr) {
        tMemError = nilHandleErr;
        return nullptr;
    }
    Block* block = reinterpret_cast<Block*>(h);
    HandleTable& table = Table();
    // The address is only compared, not followed, until the table knows it. The lock covers the
    // lookup alone, so no other thread may dispose of or resize the handle while the block is in
    // use.
    std::lock_guard lock(table.mutex);
    if (table.live.count(block) == 0) {
        tMemError = memWZErr;
        return nullptr;
    }
    tMemError = noErr;
    return block;
}

Handle Allocate(Size byteCount, bool clear) {
    if (byteCount < 0 || byteCount > kLargestHandle) {
        tMemError = memFullErr;
        return nullptr;
    }
    auto* block = new (std::nothrow) Block;
    // An empty handle still gets one byte, so its master pointer points at real storage.
    Ptr bytes = new (std::nothrow) char[byteCount > 0 ? byteCount : 1];
    if (block == nullptr || bytes == nullptr) {
        delete block;
        delete[] bytes;
        tMemError = memFullErr;
        return nullptr;
    }
    if (clear) {
        std::memset(bytes, 0, static_cast<std::size_t>(byteCount > 0 ? byteCount : 1));
    }
    block->master = bytes;
    block->size = byteCount;
    block->capacity = byteCount;
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        // If the table cannot grow, the new block is given back; a handle outside the table would
        // be refused by later calls.
        try {
            table.live.insert(block);
        } catch (const std::bad_alloc&) {
            delete[] bytes;
            delete block;
            tMemError = memFullErr;
            return nullptr;
        }
    }
    tMemError = noErr;
    return &block->master;
}

} // namespace

OSErr MemError() {
    return tMemError;
}

Handle NewHandle(Size byteCount) {
    return Allocate(byteCount, false);
}

Handle NewHandleClear(Size byteCount) {
    return Allocate(byteCount, true);
}

Handle TempNewHandle(Size logicalSize, OSErr* resultCode) {
    Handle h = Allocate(logicalSize, false);
    if (resultCode != nullptr) {
        *resultCode = tMemError;
    }
    return h;
}

void DisposeHandle(Handle h) {
    if (h == nullptr) {
        tMemError = noErr; // disposing of nothing is harmless
        return;
    }
    Block* block = reinterpret_cast<Block*>(h);
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        // Erasing under the lock both checks and claims the handle: of two threads disposing of
        // it, one gets memWZErr. The memory is freed only after that. A locked handle is disposed
        // of too.
        if (table.live.erase(block) == 0) {
            tMemError = memWZErr;
            return;
        }
    }
    delete[] block->master;
    delete block;
    tMemError = noErr;
}

Size GetHandleSize(Handle h) {
    Block* block = Find(h);
    // 0 can mean an empty handle or a refused one; MemError tells them apart.
    return block != nullptr ? block->size : 0;
}

// Shrinking keeps the storage: from 100 to 40 and then to 90 nothing moves, since capacity is
// still 100, so this works on a locked handle. Growing to 150 moves the bytes: pointers taken from
// *h before become invalid, while h itself stays good.
void SetHandleSize(Handle h, Size newSize) {
    Block* block = Find(h);
    if (block == nullptr) {
        return;
    }
    if (newSize < 0 || newSize > kLargestHandle) {
        tMemError = memFullErr;
        return;
    }
    if (newSize > block->capacity) {
        if (block->state & (1 << kHandleLockedBit)) {
            tMemError = memLockedErr; // the block would have to move
            return;
        }
        Ptr bytes = new (std::nothrow) char[newSize];
        if (bytes == nullptr) {
            tMemError = memFullErr;
            return;
        }
        // Copies only the bytes in use; the added ones are not cleared.
        std::memcpy(bytes, block->master, static_cast<std::size_t>(block->size));
        delete[] block->master;
        block->master = bytes;
        block->capacity = newSize;
    }
    block->size = newSize;
}

void HLock(Handle h) {
    if (Block* block = Find(h)) {
        block->state = static_cast<SInt8>(block->state | (1 << kHandleLockedBit));
    }
}

void HUnlock(Handle h) {
    if (Block* block = Find(h)) {
        block->state = static_cast<SInt8>(block->state & ~(1 << kHandleLockedBit));
    }
}

SInt8 HGetState(Handle h) {
    Block* block = Find(h);
    return block != nullptr ? block->state : SInt8{0};
}

void HSetState(Handle h, SInt8 flags) {
    if (Block* block = Find(h)) {
        block->state =
            static_cast<SInt8>(flags & ((1 << kHandleLockedBit) | (1 << kHandlePurgeableBit)));
    }
}

// Replaces *theHndl by a copy of its block. The original stays live and still has to be disposed
// of. The copy starts unlocked, and on failure *theHndl is unchanged.
OSErr HandToHand(Handle* theHndl) {
    if (theHndl == nullptr) {
        return tMemError = nilHandleErr;
    }
    Block* block = Find(*theHndl);
    if (block == nullptr) {
        return tMemError;
    }
    Handle copy = Allocate(block->size, false);
    if (copy == nullptr) {
        return tMemError;
    }
    std::memcpy(*copy, block->master, static_cast<std::size_t>(block->size));
    *theHndl = copy;
    return tMemError = noErr;
}

// A negative size is refused by Allocate with memFullErr; a null source with size 0 gives an empty
// handle.
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, SInt32 size) {
    if (dstHndl == nullptr || (srcPtr == nullptr && size > 0)) {
        return tMemError = nilHandleErr;
    }
    Handle h = Allocate(size, false);
    if (h == nullptr) {
        return tMemError;
    }
    if (size > 0) {
        std::memcpy(*h, srcPtr, static_cast<std::size_t>(size));
    }
    *dstHndl = h;
    return tMemError = noErr;
}
