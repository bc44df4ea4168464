// Ends a walk along the tasks' own links (next, previous, parent, next
// section, or a mix of them) when it comes round to a task it has passed:
// links read from a damaged file, or left so by a declined repair, can form
// a ring, which a walk would otherwise go round for ever. Walks take their
// steps through OutlineWalk and LinkWalk (Engine/OutlineWalk.h), which own
// one of these.
#pragma once

#include "Engine/WishRecord.h"

#include <cstdint>

// One task of the walk is remembered, moved on after 1, 2, 4, 8... steps
// (Brent's way of finding a cycle): a step costs a comparison and a count,
// and a walk that comes round ends within a few times the steps it took to
// come round. Key tells the tasks apart: a task's ID, which stays with a task
// while a storage frees its record and loads it again, or its position in a
// table of the tasks.
template <typename Key>
class BasicWalkGuard {
public:
    // Whether the walk goes on to the task: false for a task the walk has
    // come round to.
    bool Continues(Key key) {
        if (mKeeping && key == mKept) {
            return false;
        }
        if (++mSteps == mNextKeep) {
            mKept = key;
            mKeeping = true;
            mSteps = 0;
            mNextKeep *= 2;
        }
        return true;
    }

private:
    Key mKept{};
    bool mKeeping = false;
    std::uint64_t mSteps = 0;
    std::uint64_t mNextKeep = 1;
};

class WalkGuard {
public:
    // Whether the walk goes on to the task: false for an empty handle, and
    // for a task the walk has come round to.
    bool Continues(const Wish& wish) { return wish && Continues(*wish); }
    bool Continues(const WishRecord& wish) { return mGuard.Continues(wish.GetWishID()); }

private:
    BasicWalkGuard<WishID> mGuard;
};
