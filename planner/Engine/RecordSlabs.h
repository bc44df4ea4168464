// Fixed-size slots for the records of one class in one data set, carved
// from large aligned slabs: records read together lie together in memory,
// opening a data set costs one allocation per slab instead of one per
// record, and a record destroyed while the program runs leaves its slot on
// a free list for the next record.
//
// Records are reference counted and may outlive their data set (a script's
// object, an undo step or a view still holding one). So the data set does
// not free the slabs itself: it abandons them, and they go, all at once,
// when the last slot in use is freed, which at a data set's teardown is
// when its indexes let go of their records.
//
// A slot finds its slabs through the header at the start of its slab, so a
// record needs no pointer of its own for it.
#pragma once

#include <cstddef>
#include <vector>

class RecordSlabs {
public:
    // Slots of the size (rounded up to 16 bytes) for records of one class.
    explicit RecordSlabs(std::size_t slotSize);
    RecordSlabs(const RecordSlabs&) = delete;
    RecordSlabs& operator=(const RecordSlabs&) = delete;

    // A slot of the size given at construction; bad_alloc for a larger
    // size or when memory runs out.
    void* Allocate(std::size_t size);
    // Puts a slot of any RecordSlabs back on its free list; frees the slabs
    // when they are abandoned and this was the last slot in use.
    static void Free(void* slot) noexcept;
    // The owner lets go: the slabs are freed now when no slot is in use,
    // else by the Free of the last one. The object must not be used after.
    void Abandon() noexcept;

    std::size_t GetSlotSize() const { return mSlotSize; }
    std::size_t CountInUse() const { return mInUse; }
    std::size_t CountSlabs() const { return mSlabs.size(); }

    // 32 KiB: over a hundred records per slab, little waste for a data set
    // of a handful of tasks, and below the size (64 KiB) whose free makes
    // glibc consolidate its fast bins and trim the heap, which freeing a
    // data set's slabs would do once per slab.
    static constexpr std::size_t kSlabBytes = 32 * 1024;

private:
    struct SlabHeader;
    struct FreeSlot {
        FreeSlot* mNext;
    };

    ~RecordSlabs();
    void AddSlab();
    void Release(void* slot) noexcept;

    std::size_t mSlotSize;
    std::vector<void*> mSlabs;
    FreeSlot* mFree = nullptr;
    // The unused rest of the newest slab.
    char* mNext = nullptr;
    char* mEnd = nullptr;
    std::size_t mInUse = 0;
    bool mAbandoned = false;
};
