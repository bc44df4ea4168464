#include "Engine/WishIDIndex.h"

#include "Engine/Wish.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {
constexpr std::size_t kFirstCapacity = 16;
} // namespace

WishIDIndex::WishIDIndex(const WishIDIndex& other)
    : mSlots(other.mSlots)
    , mMask(other.mMask)
    , mCount(other.mCount) {
    for (const Slot& slot : mSlots) {
        if (slot.mID != 0) {
            RefcountedAddReference(slot.mRecord);
        }
    }
}

WishIDIndex::WishIDIndex(WishIDIndex&& other) noexcept
    : mSlots(std::move(other.mSlots))
    , mMask(std::exchange(other.mMask, 0))
    , mCount(std::exchange(other.mCount, 0)) {
    other.mSlots.clear();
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
        std::vector<Slot> old = std::move(mSlots);
        mSlots = std::move(other.mSlots);
        other.mSlots.clear();
        mMask = std::exchange(other.mMask, 0);
        mCount = std::exchange(other.mCount, 0);
        Release(old);
    }
    return *this;
}

WishIDIndex::~WishIDIndex() {
    Release(mSlots);
}

void WishIDIndex::Release(std::vector<Slot>& slots) {
    std::vector<Slot> released = std::move(slots);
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
    released = std::vector<Slot>();
    std::sort(records.begin(), records.end(), std::less<WishRecord*>());
    for (WishRecord* record : records) {
        RefcountedRemoveReference(record);
    }
}

std::vector<Wish> WishIDIndex::SortedByID() const {
    std::vector<Slot> held;
    held.reserve(mCount);
    for (const Slot& slot : mSlots) {
        if (slot.mID != 0) {
            held.push_back(slot);
        }
    }
    std::sort(held.begin(), held.end(), [](const Slot& a, const Slot& b) { return a.mID < b.mID; });
    std::vector<Wish> records;
    records.reserve(held.size());
    for (const Slot& slot : held) {
        records.emplace_back(slot.mRecord);
    }
    return records;
}

void WishIDIndex::Enter(WishID id, WishRecord* record) {
    if (2 * (mCount + 1) > mSlots.size()) {
        Grow();
    }
    std::size_t at = Home(id);
    while (mSlots[at].mID != 0 && mSlots[at].mID != id) {
        at = (at + 1) & mMask;
    }
    RefcountedAddReference(record);
    WishRecord* replaced = mSlots[at].mID == 0 ? nullptr : mSlots[at].mRecord;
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
    Release(mSlots);
}

void WishIDIndex::Grow() {
    std::vector<Slot> old = std::move(mSlots);
    const std::size_t capacity = old.empty() ? kFirstCapacity : 2 * old.size();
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
