#include "Engine/WishIDIndex.h"

#include <utility>

namespace {
constexpr std::size_t kFirstCapacity = 16;
} // namespace

void WishIDIndex::Enter(WishID id, WishRecord* record) {
    if (2 * (mCount + 1) > mSlots.size()) {
        Grow();
    }
    std::size_t at = Home(id);
    while (mSlots[at].mID != 0 && mSlots[at].mID != id) {
        at = (at + 1) & mMask;
    }
    if (mSlots[at].mID == 0) {
        ++mCount;
    }
    mSlots[at] = Slot{id, record};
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
}

void WishIDIndex::Clear() {
    mSlots.clear();
    mMask = 0;
    mCount = 0;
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
