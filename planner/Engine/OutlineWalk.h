// The one way to walk along the tasks' own links (next, previous, parent,
// next section, or a mix of them): a walker stands on one task, is moved on
// by the walk's own step, and ends when a link leads to no task or round to
// a task the walk has passed (WalkGuard). Links read from a file may go
// round, and a walk that steps by itself would go round for ever.
//
//   for (OutlineWalk w(context.FindFirstWish()); w; w.MoveTo(w->Next())) {...}
//
// OutlineWalk walks records; LinkWalk walks positions in a table of the
// tasks (or IDs), where the value of a link to no task is given.
#pragma once

#include "Engine/WalkGuard.h"
#include "Engine/WishRecord.h"

#include <utility>

class OutlineWalk {
public:
    // A walk whose steps someone else takes (a list's cursor): it stands on
    // no task until its first MoveTo.
    OutlineWalk() = default;
    explicit OutlineWalk(Wish start) { MoveTo(std::move(start)); }

    // Whether the walk stands on a task: false from the step that led to no
    // task or back round, and ever after.
    explicit operator bool() const { return mGoing; }
    // The task the walk stands on; where it ended, the task the last step
    // led to (an empty handle, or the task it came round to).
    const Wish& operator*() const { return mAt; }
    WishRecord* operator->() const { return mAt.Get(); }
    // Whether the walk ended where a link led back round to a task it had
    // passed.
    bool CameRound() const { return !mGoing && mAt; }

    void MoveTo(Wish next) {
        mAt = std::move(next);
        mGoing = mGoing && mGuard.Continues(mAt);
    }
    // MoveTo, then whether the walk goes on: for a walk whose steps a list's
    // cursor takes.
    bool StepsTo(Wish next) {
        MoveTo(std::move(next));
        return mGoing;
    }

private:
    Wish mAt;
    WalkGuard mGuard;
    bool mGoing = true;
};

template <typename Position>
class LinkWalk {
public:
    // `none` is the position of a link to no task: it ends the walk.
    LinkWalk(Position start, Position none)
        : mNone(none) {
        MoveTo(start);
    }

    explicit operator bool() const { return mGoing; }
    Position operator*() const { return mAt; }

    void MoveTo(Position next) {
        mAt = next;
        mGoing = mGoing && next != mNone && mGuard.Continues(next);
    }

private:
    Position mAt{};
    Position mNone;
    BasicWalkGuard<Position> mGuard;
    bool mGoing = true;
};
