/*
 * Steps through the priority list's entries and shows only those that pass one test of priority,
 * done state and place. The iterator holds the place in the list and the current task is the one
 * found there, so the moving methods set both together. A change in the place filter sends the
 * cursor back to the first passing entry and is then broadcast.
 */
#include "Engine/AlarmCursor.h"

#include "Engine/Context.h"
#include "Engine/WishRecord.h"

namespace Vantrell::Merrow {

AlarmCursor::AlarmCursor(PriorityList& list, PlaceID place, Time windowStart, Time windowEnd)
    : WishCursor(list.GetContext().GetWishDataChannel())
    , mList(list)
    , mIterator(list.PrioritiesBegin())
    , mFilter(list.GetContext(), place, false, windowStart, windowEnd) {
    mFilter.AddMonitor(this);
    GotoFirst();
}

AlarmCursor::~AlarmCursor() = default;

bool AlarmCursor::IsCursorValid() const {
    return GetWish() && !mIterator.IsAtEnd();
}

std::unique_ptr<WishCursor> AlarmCursor::Clone() const {
    return std::make_unique<AlarmCursor>(mList, mFilter.GetPlace(), mFilter.GetWindowStart(),
                                         mFilter.GetWindowEnd());
}

bool AlarmCursor::PassesTest(const PriorityList::PriorityPair& entry, Wish& wish) const {
    // A priority that is not a number fails too.
    if (!(entry.first >= mMinimumPriority)) {
        return false;
    }
    wish = mList.GetContext().FindWish(entry.second);
    if (!wish || wish->IsDone()) {
        return false;
    }
    return mFilter.Passes(wish->GetPlaceID());
}

void AlarmCursor::SeekForward() {
    // The entry at the present position is tested first, so Next has to step off the current one
    // before it calls this.
    for (; !mIterator.IsAtEnd(); ++mIterator) {
        Wish wish;
        if (PassesTest(*mIterator, wish)) {
            SetCurrent(wish);
            return;
        }
    }
    SetCurrent(Wish());
}

void AlarmCursor::GotoFirst() {
    mIterator = mList.PrioritiesBegin();
    mIndex = 0;
    SeekForward();
}

void AlarmCursor::Next() {
    if (mIterator.IsAtEnd()) {
        return;
    }
    ++mIterator;
    if (mIndex >= 0) {
        ++mIndex;
    }
    SeekForward();
}

void AlarmCursor::Prev() {
    const PriorityList::PriorityIterator begin = mList.PrioritiesBegin();
    while (!(mIterator == begin)) {
        --mIterator;
        Wish wish;
        if (mIterator.IsValid() && PassesTest(*mIterator, wish)) {
            SetCurrent(wish);
            if (mIndex > 0) {
                --mIndex;
            }
            return;
        }
    }
    // No earlier entry passed: the iterator now stands at the beginning, and the cursor is invalid
    // because it has no task.
    SetCurrent(Wish());
}

void AlarmCursor::Goto(WishID id) {
    // When no passing entry has this ID, the cursor stays where it was.
    for (auto it = mList.PrioritiesBegin(), end = mList.PrioritiesEnd(); !(it == end); ++it) {
        Wish wish;
        if (it->second == id && PassesTest(*it, wish)) {
            mIterator = it;
            SetCurrent(wish);
            mIndex = -1;
            return;
        }
    }
}

bool AlarmCursor::Contains(Wish wish) const {
    if (!wish) {
        return false;
    }
    const WishID id = wish->GetWishID();
    for (auto it = mList.PrioritiesBegin(), end = mList.PrioritiesEnd(); !(it == end); ++it) {
        if (it->second == id) {
            Wish found;
            return PassesTest(*it, found);
        }
    }
    return false;
}

void AlarmCursor::IncludedPlaceFilterChanged() {
    GotoFirst();
    BroadcastCursorChanged();
}

} // namespace Vantrell::Merrow
