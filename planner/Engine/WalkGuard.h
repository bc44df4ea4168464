// Ends a walk along the tasks' own links (next, previous, parent, next
// section, or a mix of them) when it comes round to a task it has passed:
// links read from a damaged file, or left so by a declined repair, can form
// a ring, which a walk would otherwise go round for ever.
#pragma once

#include "Engine/WishRecord.h"

#include <cstdint>

// One task of the walk is remembered, moved on after 1, 2, 4, 8... steps
// (Brent's way of finding a cycle): a step costs a comparison and a count,
// and a walk that comes round ends within a few times the steps it took to
// come round. Tasks are told apart by ID, which stays with a task while a
// storage frees its record and loads it again.
class WalkGuard {
public:
    // Whether the walk goes on to the task: false for an empty handle, and
    // for a task the walk has come round to.
    bool Continues(const Wish& wish) { return wish && Continues(*wish); }
    bool Continues(const WishRecord& wish) {
        const WishID id = wish.GetWishID();
        if (id == mKept) {
            return false;
        }
        if (++mSteps == mNextKeep) {
            mKept = id;
            mSteps = 0;
            mNextKeep *= 2;
        }
        return true;
    }

private:
    WishID mKept = 0;
    std::uint64_t mSteps = 0;
    std::uint64_t mNextKeep = 1;
};
