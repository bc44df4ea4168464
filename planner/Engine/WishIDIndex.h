// The task records of a data set by WishID: an open-addressing hash table
// with linear probing, kept at most half full, whose slots hold the ID and
// the record side by side. A lookup mostly reads one slot, where a node-based
// map reads a bucket and then a node elsewhere in memory, and the whole
// index is one allocation that a checkpoint copies in one piece.
//
// The index is the data set's only container of its records: each slot
// holds a reference, so a record lives at least as long as it is indexed,
// and a copy (a checkpoint's) holds its own references.
#pragma once

#include "Engine/HugePageAllocator.h"
#include "Engine/RecordTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Wish;
class WishRecord;

class WishIDIndex {
public:
    WishIDIndex() = default;
    WishIDIndex(const WishIDIndex& other);
    WishIDIndex(WishIDIndex&& other) noexcept;
    WishIDIndex& operator=(const WishIDIndex& other);
    WishIDIndex& operator=(WishIDIndex&& other) noexcept;
    ~WishIDIndex();

    // Null for an ID the index does not hold (and for 0, which it never
    // holds).
    WishRecord* Find(WishID id) const {
        const std::size_t slot = SlotOf(id);
        return slot == kNoSlot ? nullptr : mSlots[slot].mRecord;
    }
    // Where the ID's record sits in the table: a position below
    // SlotCount(), or kNoSlot for an ID the index does not hold. Positions
    // stay as they are while no record enters or leaves, so that a caller
    // may keep its own facts about the records in an array by position.
    static constexpr std::size_t kNoSlot = SIZE_MAX;
    std::size_t SlotOf(WishID id) const {
        if (mCount == 0 || id == 0) {
            return kNoSlot;
        }
        for (std::size_t at = Home(id);; at = (at + 1) & mMask) {
            const Slot& slot = mSlots[at];
            if (slot.mID == id) {
                return at;
            }
            if (slot.mID == 0) {
                return kNoSlot;
            }
        }
    }
    std::size_t SlotCount() const { return mSlots.size(); }
    // The record at a position that SlotOf or SlotsByID gave.
    WishRecord* RecordAt(std::size_t slot) const { return mSlots[slot].mRecord; }
    // Makes room for this many records in all, so that entering them grows
    // the table no more.
    void Reserve(std::size_t count);
    // Enters the record under the ID, replacing any record held under it.
    // The ID is not 0; the record is not null.
    void Enter(WishID id, WishRecord* record);
    // Forgets the ID; nothing happens for an ID the index does not hold.
    void Remove(WishID id);
    void Clear();
    std::size_t Size() const { return mCount; }
    // Calls function(id, record) for every record held, in the table's
    // order, which follows no ID order; one pass over one array.
    template <typename Function>
    void ForEach(Function&& function) const {
        for (const Slot& slot : mSlots) {
            if (slot.mID != 0) {
                function(slot.mID, slot.mRecord);
            }
        }
    }

    // Every record in ascending ID order, the order of the stored file:
    // sorted on each call, so a caller that walks repeatedly keeps the
    // result.
    std::vector<Wish> SortedByID() const;
    // The positions of the records held, in ascending ID order: what
    // SortedByID gives, without a handle per record.
    std::vector<std::uint32_t> SlotsByID() const;
    // The memory SlotsByID sorts in, kept by a caller that sorts again and
    // again (every save does), so that each sort reuses the pages the last
    // one touched instead of faulting fresh ones. A copy starts empty.
    class OrderScratch {
    public:
        OrderScratch() = default;
        OrderScratch(const OrderScratch&) {}
        OrderScratch& operator=(const OrderScratch&) { return *this; }
        ~OrderScratch() { Reallocate(0); }

    private:
        friend class WishIDIndex;
        struct Held {
            WishID mID;
            std::uint32_t mSlot;
        };
        // Room for this many entries in mPlaced, in a fresh block.
        void Reallocate(std::size_t capacity);

        std::vector<std::uint32_t> mSlots;
        std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> mBucketEnds;
        // Left uninitialized: every sort writes each entry it reads.
        Held* mPlaced = nullptr;
        std::size_t mPlacedCapacity = 0;
    };
    // The same order, sorted in the scratch's memory and held there until
    // the next call. Memory the scratch holds beyond twice what this index
    // needs is given back.
    const std::vector<std::uint32_t>& SlotsByID(OrderScratch& scratch) const;
    // The records in ascending ID order, when every record was entered in
    // that order since the index was last empty (as a file's records are
    // read) and none has been replaced or has left since: handed over in
    // records, so that a later call finds none. False, with records left
    // alone, otherwise. The list costs a pointer per record while it lasts,
    // and the order is kept by the entries themselves, not by sorting.
    bool TakeInIDOrder(std::vector<WishRecord*>& records) const;

private:
    struct Slot {
        WishID mID = 0;
        WishRecord* mRecord = nullptr;
    };
    // A large data set's table spans megabytes, all touched at once when it
    // is filled: huge pages fault it in a few pieces.
    using SlotTable = std::vector<Slot, HugePageAllocator<Slot>>;

    // IDs are mostly drawn at random, but a document may hold small,
    // consecutive ones: the multiply spreads those over the table.
    std::size_t Home(WishID id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 32) & mMask;
    }
    void Grow();
    // Moves every record into a table of the capacity (a power of two).
    void Rehash(std::size_t capacity);
    // Drops every reference the slots hold, after the slots themselves are
    // gone, so that a record destroyed by it meets a consistent index.
    static void Release(SlotTable& slots);
    // Gives up the list of records in ID order for good (until Clear).
    void DropIDOrder() const;

    SlotTable mSlots;
    std::size_t mMask = 0;
    std::size_t mCount = 0;
    // While mInIDOrder is set, mRecordsInIDOrder holds every record held,
    // in the ascending order of their IDs.
    mutable std::vector<WishRecord*> mRecordsInIDOrder;
    // The ID the last of them was entered under.
    WishID mLastIDInOrder = 0;
    mutable bool mInIDOrder = true;
};
