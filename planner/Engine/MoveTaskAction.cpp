/*
 * Moves a task, together with its section, to another place or level in the list so that the move
 * can be undone. The CanDo of each direction tells whether the move is possible and works out the
 * task to follow and the new level; Target hands these to the MoveTaskAction constructor, which
 * records the old place. Do, Undo and Redo then place the section and save or restore state around
 * it. Target drops CanDo's result, so CanDo must have returned true before an action is made.
 */
#include "Engine/MoveTaskAction.h"

#include "Engine/SectionPlacement.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"

#include <algorithm>
#include <utility>

namespace {
// Where the keyboard move sends the task; asked once, at construction.
template <typename Move>
std::pair<Wish, int> Target(const Wish& wish) {
    Wish newPrevious;
    int newLevel = 0;
    Move::CanDo(wish, newPrevious, newLevel);
    return {newPrevious, newLevel};
}
} // namespace

MoveTaskAction::MoveTaskAction(Context&, Wish wish, Wish newPrevious, int newLevel)
    : MoveTaskAction(std::move(wish), std::move(newPrevious), newLevel) {}

// The old place is read here, not in Do, so the wish must not be null and must not move between
// construction and Do.
MoveTaskAction::MoveTaskAction(Wish wish, Wish newPrevious, int newLevel)
    : mWish(std::move(wish))
    , mOldPrevious(mWish->Prev())
    , mOldLevel(mWish->GetLevel())
    , mNewPrevious(std::move(newPrevious))
    , mNewLevel(newLevel) {}

void MoveTaskAction::Do() {
    // Saved before the placement, while Parent() still gives the old parent.
    mBefore.Save(mWish->Parent());
    mBefore.Add(mNewPrevious);
    mBefore.AddTask(mWish);
    PlaceSectionAfter(mWish, mNewPrevious, mNewLevel);
    // Starting from a copy of mBefore makes the redo state cover the same tasks.
    mAfterDo = mBefore;
    mAfterDo.Resave();
}

void MoveTaskAction::Undo() {
    PlaceSectionAfter(mWish, mOldPrevious, mOldLevel);
    // Comes after the placement, so that the saved state has the last word over what placing
    // changed.
    mBefore.Restore();
}

void MoveTaskAction::Redo() {
    PlaceSectionAfter(mWish, mNewPrevious, mNewLevel);
    mAfterDo.Restore();
}

// The wish is copied, not moved: Target reads it in the other arguments, and their evaluation
// order is not fixed.
MoveTaskUpAction::MoveTaskUpAction(Wish wish)
    : MoveTaskAction(wish, Target<MoveTaskUpAction>(wish).first,
                     Target<MoveTaskUpAction>(wish).second) {}

bool MoveTaskUpAction::CanDo(const Wish& wish) {
    Wish newPrevious;
    int newLevel = 0;
    return CanDo(wish, newPrevious, newLevel);
}

bool MoveTaskUpAction::CanDo(const Wish& wish, Wish& newPrevious, int& newLevel) {
    DebugBlock block('Wish', "");
    if (!wish) {
        return false;
    }
    Wish p = wish->PrevExisting();
    if (!p) {
        return false;
    }
    // May be null with the move still possible: the task then goes to the top, at level 1.
    newPrevious = p->PrevExisting();
    newLevel = std::max<int>(p->GetLevel(), wish->GetLevel());
    // A task of level 3 passing one of level 2 to follow one of level 1 gets min(3, 2) = 2.
    newLevel = newPrevious ? std::min(newLevel, newPrevious->GetLevel() + 1) : 1;
    return true;
}

MoveTaskDownAction::MoveTaskDownAction(Wish wish)
    : MoveTaskAction(wish, Target<MoveTaskDownAction>(wish).first,
                     Target<MoveTaskDownAction>(wish).second) {}

bool MoveTaskDownAction::CanDo(const Wish& wish) {
    Wish newPrevious;
    int newLevel = 0;
    return CanDo(wish, newPrevious, newLevel);
}

bool MoveTaskDownAction::CanDo(const Wish& wish, Wish& newPrevious, int& newLevel) {
    if (!wish) {
        return false;
    }
    newPrevious = wish->NextExistingSection();
    if (!newPrevious) {
        return false;
    }
    newLevel = std::min<int>(newPrevious->GetLevel() + 1, wish->GetLevel());
    if (Wish n = newPrevious->NextExisting()) {
        // Takes the level of the task it lands before, which would otherwise become its subtask:
        // level 2 landing before level 3 becomes 3.
        newLevel = std::max<int>(n->GetLevel(), newLevel);
    }
    return true;
}

MoveTaskLeftAction::MoveTaskLeftAction(Wish wish)
    : MoveTaskAction(wish, Target<MoveTaskLeftAction>(wish).first,
                     Target<MoveTaskLeftAction>(wish).second) {}

bool MoveTaskLeftAction::CanDo(const Wish& wish) {
    Wish newPrevious;
    int newLevel = 0;
    return CanDo(wish, newPrevious, newLevel);
}

bool MoveTaskLeftAction::CanDo(const Wish& wish, Wish& newPrevious, int& newLevel) {
    if (!wish || wish->GetLevel() == 1) {
        return false;
    }
    newPrevious = wish->Prev();
    if (!newPrevious) {
        return false;
    }
    newLevel = wish->GetLevel() - 1;
    // With siblings after it, the task leaves its parent's section after
    // them.
    Wish nextSection = wish->NextSection();
    // At level 3 with a level 3 sibling next, 3 > 2 holds; staying in place would turn that
    // sibling into a subtask.
    if (nextSection && nextSection->GetLevel() > newLevel) {
        if (Wish parent = wish->Parent()) {
            newPrevious = parent->LastWishInSection();
        }
    }
    return true;
}

MoveTaskRightAction::MoveTaskRightAction(Wish wish)
    : MoveTaskAction(wish, Target<MoveTaskRightAction>(wish).first,
                     Target<MoveTaskRightAction>(wish).second) {}

bool MoveTaskRightAction::CanDo(const Wish& wish) {
    Wish newPrevious;
    int newLevel = 0;
    return CanDo(wish, newPrevious, newLevel);
}

bool MoveTaskRightAction::CanDo(const Wish& wish, Wish& newPrevious, int& newLevel) {
    DebugBlock block('Wish', "");
    if (!wish) {
        return false;
    }
    newPrevious = wish->PrevExisting();
    if (!newPrevious) {
        return false;
    }
    newLevel = std::min<int>(newPrevious->GetLevel() + 1, wish->GetLevel() + 1);
    if (Wish n = wish->NextExistingSection()) {
        newLevel = std::max<int>(n->GetLevel(), newLevel);
    }
    // No task may go below level 8.
    if (newLevel + wish->LevelsInSection() > 9) {
        // A section counting one level may reach level 8 (8 + 1 = 9), one counting two only level
        // 7.
        return false;
    }
    // After a task of level 1, a task of level 2 gets min(2, 3) = 2, no gain, so it cannot move.
    return newLevel > wish->GetLevel();
}
