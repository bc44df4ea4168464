#include "Engine/RecordSlabs.h"

#include "Engine/SlabPool.h"

#include <algorithm>
#include <cstdint>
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
    // The slots of this slab in use.
    std::uint32_t mInUse;
};

namespace {
const std::size_t kHeaderBytes = RoundUp(sizeof(RecordSlabs*) + sizeof(std::uint32_t));

// The slab a slot lies in: slabs are aligned to their size.
template <typename Header>
Header* HeaderOf(const void* slot) {
    const auto address = reinterpret_cast<std::uintptr_t>(slot);
    return reinterpret_cast<Header*>(address & ~(RecordSlabs::kSlabBytes - 1));
}
} // namespace

RecordSlabs::RecordSlabs(std::size_t slotSize)
    : mSlotSize(RoundUp(slotSize < sizeof(FreeSlot) ? sizeof(FreeSlot) : slotSize)) {}

// Only reached once every slab has gone back to the pool.
RecordSlabs::~RecordSlabs() = default;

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
    ++HeaderOf<SlabHeader>(slot)->mInUse;
    ++mInUse;
    return slot;
}

void RecordSlabs::AddSlab() {
    if (kHeaderBytes + mSlotSize > kSlabBytes) {
        throw std::bad_alloc();
    }
    // Room first, so that the slab taken is never lost to a failed
    // push_back; grown geometrically, since a large data set takes
    // hundreds of slabs one by one.
    if (mSlabs.size() == mSlabs.capacity()) {
        mSlabs.reserve(std::max<std::size_t>(16, 2 * mSlabs.capacity()));
    }
    // Huge pages only for a data set that fills chunks: one of a few
    // hundred records would have a whole 2 MiB page cleared for a few
    // dozen kilobytes.
    const std::size_t slotsPerSlab = (kSlabBytes - kHeaderBytes) / mSlotSize;
    const std::size_t expectedSlabs =
        mExpected > mInUse ? mSlabs.size() + (mExpected - mInUse) / slotsPerSlab : 0;
    const bool large = std::max(mSlabs.size(), expectedSlabs) >= SlabPool::kSlabsPerChunk / 2;
    void* slab = SlabPool::Get().Take(large);
    mSlabs.push_back(slab);
    ++mSlabsHeld;
    auto* header = static_cast<SlabHeader*>(slab);
    header->mOwner = this;
    header->mInUse = 0;
    mNext = static_cast<char*>(slab) + kHeaderBytes;
    mEnd = static_cast<char*>(slab) + kSlabBytes;
    SLOT_POISON(mNext, static_cast<std::size_t>(mEnd - mNext));
}

void RecordSlabs::Reserve(std::size_t records) {
    mExpected = records;
    const std::size_t slotsPerSlab = (kSlabBytes - kHeaderBytes) / mSlotSize;
    if (slotsPerSlab > 0 && records > mInUse) {
        mSlabs.reserve(mSlabs.size() + (records - mInUse) / slotsPerSlab + 1);
    }
}

void RecordSlabs::Free(void* slot) noexcept {
    if (slot == nullptr) {
        return;
    }
    HeaderOf<SlabHeader>(slot)->mOwner->Release(slot);
}

void RecordSlabs::Release(void* slot) noexcept {
    --mInUse;
    SLOT_POISON(slot, mSlotSize);
    SlabHeader* header = HeaderOf<SlabHeader>(slot);
    --header->mInUse;
    if (mAbandoned) {
        // Slots are not reused once the owner has gone: a slab only waits
        // for its last record.
        if (header->mInUse == 0) {
            SlabPool::Get().Give(header);
            if (--mSlabsHeld == 0) {
                delete this;
            }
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
    for (void* slab : mSlabs) {
        if (static_cast<SlabHeader*>(slab)->mInUse == 0) {
            SlabPool::Get().Give(slab);
            --mSlabsHeld;
        }
    }
    // The slabs still in use find their way back through their headers.
    mSlabs = {};
    if (mSlabsHeld == 0) {
        delete this;
    }
}
