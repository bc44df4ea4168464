// Fixed-size slots for the records of one class in one data set, carved
// from large aligned slabs: records read together lie together in memory,
// opening a data set costs one allocation per slab instead of one per
// record, and a record destroyed while the program runs leaves its slot on
// a free list for the next record.
//
// Records are reference counted and may outlive their data set (a script's
// object, an undo step or a view still holding one). So the data set does
// not free the slabs itself: it abandons them, each slab goes back as soon
// as no slot in it is in use, and the object goes with its last slab, which
// at a data set's teardown is when its indexes let go of their records.
//
// Slabs come from the process's SlabPool, which keeps the slabs a data set
// gives back for the next one: opening a document again then touches
// memory that is already in place.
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
    // Tells how many records of the class the owner is about to hold in
    // all, so that the slabs' list is sized once and a data set that will
    // fill whole chunks asks for them in huge pages from its first slab.
    void Reserve(std::size_t records);
    // Puts a slot of any RecordSlabs back on its free list; once the owner
    // has abandoned its slabs, gives the slot's slab back to the pool when
    // this was its last slot in use.
    static void Free(void* slot) noexcept;
    // The owner lets go: the slabs with no slot in use go back to the pool
    // now, the others with the Free of their last slot. The object must not
    // be used after.
    void Abandon() noexcept;

    std::size_t GetSlotSize() const { return mSlotSize; }
    std::size_t CountInUse() const { return mInUse; }
    std::size_t CountSlabs() const { return mSlabs.size(); }

    // 32 KiB: over a hundred records per slab, little waste for a data set
    // of a handful of tasks.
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
    // Every slab taken from the pool; once abandoned, only the count of
    // those still held matters.
    std::vector<void*> mSlabs;
    std::size_t mSlabsHeld = 0;
    FreeSlot* mFree = nullptr;
    // The unused rest of the newest slab.
    char* mNext = nullptr;
    char* mEnd = nullptr;
    std::size_t mInUse = 0;
    // The records the owner said it would hold, 0 without a word.
    std::size_t mExpected = 0;
    bool mAbandoned = false;
};
