#include "Engine/RecordSlabs.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free slot is poisoned, so that the address sanitizer reports a record
// used after its destruction just as it would for one from the heap.
#define SLOT_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SLOT_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define SLOT_POISON(address, size) ((void)(address), (void)(size))
#define SLOT_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {
constexpr std::size_t kAlignment = 16;

std::size_t RoundUp(std::size_t size) {
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}
} // namespace

struct RecordSlabs::SlabHeader {
    RecordSlabs* mOwner;
};

namespace {
const std::size_t kHeaderBytes = RoundUp(sizeof(void*));
} // namespace

RecordSlabs::RecordSlabs(std::size_t slotSize)
    : mSlotSize(RoundUp(slotSize < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotSize)) {}

RecordSlabs::~RecordSlabs() {
    for (void* slab : mSlabs) {
        SLOT_UNPOISON(slab, kSlabBytes);
        std::free(slab);
    }
}

void* RecordSlabs::Allocate(std::size_t size) {
    if (size > mSlotSize || mAbandoned) {
        throw std::bad_alloc();
    }
    void* slot = nullptr;
    if (mFree != nullptr) {
        slot = mFree;
        SLOT_UNPOISON(slot, mSlotSize);
        mFree = mFree->mNext;
    } else {
        if (mNext == nullptr || static_cast<std::size_t>(mEnd - mNext) < mSlotSize) {
            AddSlab();
        }
        slot = mNext;
        SLOT_UNPOISON(slot, mSlotSize);
        mNext += mSlotSize;
    }
    ++mInUse;
    return slot;
}

void RecordSlabs::AddSlab() {
    if (kHeaderBytes + mSlotSize > kSlabBytes) {
        throw std::bad_alloc();
    }
    // Aligned to its size, so that a slot's slab is its address rounded
    // down.
    void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (slab == nullptr) {
        throw std::bad_alloc();
    }
    try {
        mSlabs.push_back(slab);
    } catch (...) {
        std::free(slab);
        throw;
    }
    static_cast<SlabHeader*>(slab)->mOwner = this;
    mNext = static_cast<char*>(slab) + kHeaderBytes;
    mEnd = static_cast<char*>(slab) + kSlabBytes;
    SLOT_POISON(mNext, static_cast<std::size_t>(mEnd - mNext));
}

void RecordSlabs::Free(void* slot) noexcept {
    if (slot == nullptr) {
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(slot);
    auto* header = reinterpret_cast<SlabHeader*>(address & ~(kSlabBytes - 1));
    header->mOwner->Release(slot);
}

void RecordSlabs::Release(void* slot) noexcept {
    --mInUse;
    SLOT_POISON(slot, mSlotSize);
    if (mAbandoned) {
        // Slots are not reused once the owner has gone: the slabs only wait
        // for their last record.
        if (mInUse == 0) {
            delete this;
        }
        return;
    }
    auto* free = static_cast<FreeSlot*>(slot);
    SLOT_UNPOISON(free, sizeof(FreeSlot));
    free->mNext = mFree;
    mFree = free;
    SLOT_POISON(free, sizeof(FreeSlot));
}

void RecordSlabs::Abandon() noexcept {
    mAbandoned = true;
    if (mInUse == 0) {
        delete this;
    }
}
