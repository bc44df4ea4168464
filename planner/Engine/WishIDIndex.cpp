#include "Engine/WishIDIndex.h"

#include "Engine/Wish.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <utility>

namespace {
constexpr std::size_t kFirstCapacity = 16;
// Below this many records SlotsByID sorts them as they are.
constexpr std::size_t kSortedDirectly = 64;
} // namespace

WishIDIndex::WishIDIndex(const WishIDIndex& other)
    : mSlots(other.mSlots)
    , mMask(other.mMask)
    , mCount(other.mCount)
    // A copy (a checkpoint's) keeps no list of its own.
    , mInIDOrder(mCount == 0) {
    for (const Slot& slot : mSlots) {
        if (slot.mID != 0) {
            RefcountedAddReference(slot.mRecord);
        }
    }
}

WishIDIndex::WishIDIndex(WishIDIndex&& other) noexcept
    : mSlots(std::move(other.mSlots))
    , mMask(std::exchange(other.mMask, 0))
    , mCount(std::exchange(other.mCount, 0))
    , mRecordsInIDOrder(std::move(other.mRecordsInIDOrder))
    , mLastIDInOrder(other.mLastIDInOrder)
    , mInIDOrder(std::exchange(other.mInIDOrder, true)) {
    other.mSlots.clear();
    other.mRecordsInIDOrder.clear();
}

WishIDIndex& WishIDIndex::operator=(const WishIDIndex& other) {
    if (this != &other) {
        WishIDIndex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

WishIDIndex& WishIDIndex::operator=(WishIDIndex&& other) noexcept {
    if (this != &other) {
        SlotTable old = std::move(mSlots);
        mSlots = std::move(other.mSlots);
        other.mSlots.clear();
        mMask = std::exchange(other.mMask, 0);
        mCount = std::exchange(other.mCount, 0);
        mRecordsInIDOrder = std::move(other.mRecordsInIDOrder);
        other.mRecordsInIDOrder.clear();
        mLastIDInOrder = other.mLastIDInOrder;
        mInIDOrder = std::exchange(other.mInIDOrder, true);
        Release(old);
    }
    return *this;
}

WishIDIndex::~WishIDIndex() {
    Release(mSlots);
}

void WishIDIndex::Release(SlotTable& slots) {
    SlotTable released = std::move(slots);
    slots.clear();
    // Slots are in hash order, which scatters over memory: released in
    // address order, the records (destroyed at a data set's teardown) are
    // visited the way they were laid out.
    std::vector<WishRecord*> records;
    records.reserve(released.size() / 2);
    for (const Slot& slot : released) {
        if (slot.mID != 0) {
            records.push_back(slot.mRecord);
        }
    }
    released = SlotTable();
    std::sort(records.begin(), records.end(), std::less<WishRecord*>());
    for (WishRecord* record : records) {
        RefcountedRemoveReference(record);
    }
}

std::vector<Wish> WishIDIndex::SortedByID() const {
    std::vector<Wish> records;
    records.reserve(mCount);
    for (std::uint32_t slot : SlotsByID()) {
        records.emplace_back(mSlots[slot].mRecord);
    }
    return records;
}

std::vector<std::uint32_t> WishIDIndex::SlotsByID() const {
    OrderScratch scratch;
    SlotsByID(scratch);
    return std::move(scratch.mSlots);
}

const std::vector<std::uint32_t>& WishIDIndex::SlotsByID(OrderScratch& scratch) const {
    using Held = OrderScratch::Held;
    auto byID = [](const Held& a, const Held& b) { return a.mID < b.mID; };
    std::vector<std::uint32_t>& slots = scratch.mSlots;
    const std::size_t buckets = mCount < kSortedDirectly ? 0 : std::bit_ceil(mCount);
    // A scratch kept by a caller follows the index's size, with room for
    // some growth, but never holds on to much more than it needs.
    if (scratch.mPlacedCapacity < mCount || scratch.mPlacedCapacity > 2 * mCount) {
        std::vector<std::uint32_t>().swap(slots);
        scratch.Reallocate(mCount + mCount / 8);
    }
    if (scratch.mBucketEnds.capacity() > 2 * buckets) {
        decltype(scratch.mBucketEnds)().swap(scratch.mBucketEnds);
    }
    slots.clear();
    slots.reserve(mCount);
    if (mCount == 0) {
        return slots;
    }
    Held* const placed = scratch.mPlaced;
    if (buckets == 0) {
        std::size_t held = 0;
        for (std::size_t at = 0; at < mSlots.size(); ++at) {
            if (mSlots[at].mID != 0) {
                placed[held++] = Held{mSlots[at].mID, static_cast<std::uint32_t>(at)};
            }
        }
        std::sort(placed, placed + held, byID);
        for (std::size_t i = 0; i < held; ++i) {
            slots.push_back(placed[i].mSlot);
        }
        return slots;
    }
    WishID low = UINT64_MAX;
    WishID high = 0;
    for (const Slot& slot : mSlots) {
        if (slot.mID != 0) {
            low = std::min(low, slot.mID);
            high = std::max(high, slot.mID);
        }
    }
    // IDs are drawn at random, or are consecutive: either way they spread
    // over their range, so one pass that places each by its leading bits
    // within the range leaves about one per bucket, and sorting each bucket
    // finishes the order. IDs bunched together only make some buckets
    // larger; their sort still puts them right. The table is read again
    // for each pass rather than copied: reading it in order is cheaper than
    // writing and reading a copy.
    const int bucketBits = std::countr_zero(buckets);
    const int spanBits = static_cast<int>(std::bit_width(high - low));
    const int shift = spanBits > bucketBits ? spanBits - bucketBits : 0;
    auto& ends = scratch.mBucketEnds;
    ends.assign(buckets, 0);
    for (const Slot& slot : mSlots) {
        if (slot.mID != 0) {
            ++ends[(slot.mID - low) >> shift];
        }
    }
    // Each bucket's start; placing the records moves it to the bucket's end.
    std::uint32_t start = 0;
    for (std::uint32_t& end : ends) {
        start += std::exchange(end, start);
    }
    for (std::size_t at = 0; at < mSlots.size(); ++at) {
        const WishID id = mSlots[at].mID;
        if (id != 0) {
            placed[ends[(id - low) >> shift]++] = Held{id, static_cast<std::uint32_t>(at)};
        }
    }
    std::uint32_t begin = 0;
    for (const std::uint32_t end : ends) {
        if (end - begin > 1) {
            std::sort(placed + begin, placed + end, byID);
        }
        begin = end;
    }
    for (std::size_t i = 0; i < mCount; ++i) {
        slots.push_back(placed[i].mSlot);
    }
    return slots;
}

void WishIDIndex::OrderScratch::Reallocate(std::size_t capacity) {
    FreeHugePageBlock(mPlaced, mPlacedCapacity * sizeof(Held));
    mPlaced = nullptr;
    mPlacedCapacity = 0;
    if (capacity > 0) {
        mPlaced = static_cast<Held*>(AllocateHugePageBlock(capacity * sizeof(Held)));
        mPlacedCapacity = capacity;
    }
}

void WishIDIndex::Enter(WishID id, WishRecord* record) {
    if (2 * (mCount + 1) > mSlots.size()) {
        Grow();
    }
    std::size_t at = Home(id);
    while (mSlots[at].mID != 0 && mSlots[at].mID != id) {
        at = (at + 1) & mMask;
    }
    WishRecord* replaced = mSlots[at].mID == 0 ? nullptr : mSlots[at].mRecord;
    if (mInIDOrder) {
        // Before anything changes: a failure to grow the list leaves the
        // index as it was.
        if (replaced == nullptr && (mRecordsInIDOrder.empty() || mLastIDInOrder < id)) {
            mRecordsInIDOrder.push_back(record);
            mLastIDInOrder = id;
        } else {
            DropIDOrder();
        }
    }
    RefcountedAddReference(record);
    if (replaced == nullptr) {
        ++mCount;
    }
    mSlots[at] = Slot{id, record};
    if (replaced != nullptr) {
        RefcountedRemoveReference(replaced);
    }
}

void WishIDIndex::Remove(WishID id) {
    if (mCount == 0 || id == 0) {
        return;
    }
    std::size_t hole = Home(id);
    while (mSlots[hole].mID != id) {
        if (mSlots[hole].mID == 0) {
            return;
        }
        hole = (hole + 1) & mMask;
    }
    WishRecord* const removed = mSlots[hole].mRecord;
    DropIDOrder();
    // Backward-shift deletion: each later slot of the run whose home does
    // not lie between the hole and itself moves into the hole, so that no
    // lookup meets an empty slot before the record it looks for.
    for (std::size_t at = (hole + 1) & mMask; mSlots[at].mID != 0; at = (at + 1) & mMask) {
        const std::size_t home = Home(mSlots[at].mID);
        const bool homeInGap = hole <= at ? hole < home && home <= at : hole < home || home <= at;
        if (!homeInGap) {
            mSlots[hole] = mSlots[at];
            hole = at;
        }
    }
    mSlots[hole] = Slot{};
    --mCount;
    // Last, when the index is whole again: this may destroy the record.
    RefcountedRemoveReference(removed);
}

void WishIDIndex::Clear() {
    mMask = 0;
    mCount = 0;
    mRecordsInIDOrder.clear();
    mInIDOrder = true;
    Release(mSlots);
}

void WishIDIndex::DropIDOrder() const {
    mInIDOrder = false;
    std::vector<WishRecord*>().swap(mRecordsInIDOrder);
}

bool WishIDIndex::TakeInIDOrder(std::vector<WishRecord*>& records) const {
    if (!mInIDOrder || mCount == 0) {
        return false;
    }
    records = std::move(mRecordsInIDOrder);
    DropIDOrder();
    return true;
}

void WishIDIndex::Reserve(std::size_t count) {
    if (count == 0) {
        return;
    }
    std::size_t capacity = mSlots.empty() ? kFirstCapacity : mSlots.size();
    while (2 * count > capacity) {
        capacity *= 2;
    }
    if (capacity > mSlots.size()) {
        Rehash(capacity);
    }
    if (mInIDOrder) {
        mRecordsInIDOrder.reserve(count);
    }
}

void WishIDIndex::Grow() {
    Rehash(mSlots.empty() ? kFirstCapacity : 2 * mSlots.size());
}

void WishIDIndex::Rehash(std::size_t capacity) {
    SlotTable old = std::move(mSlots);
    mSlots.assign(capacity, Slot{});
    mMask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.mID != 0) {
            std::size_t at = Home(slot.mID);
            while (mSlots[at].mID != 0) {
                at = (at + 1) & mMask;
            }
            mSlots[at] = slot;
        }
    }
}
