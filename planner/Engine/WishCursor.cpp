/*
 * Implements the part of a cursor that does not depend on the list: indexes, counts and jumps are
 * built from the subclass's GotoFirst, Next and Prev. Counting steps a clone, so the cursor itself
 * stays put, while a jump moves the cursor. The row index is cached in mIndex, and jumps depend on
 * the subclass keeping it in step with its moves.
 */
#include "Engine/WishCursor.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

#include <memory>

WishCursor::WishCursor(FocusedChannel<WishMonitor>& channel)
    : WishMonitor(channel) {}

WishCursor::WishCursor(FocusedChannel<WishMonitor>& channel, WishRecord* wish)
    : Wish(wish)
    , WishMonitor(channel) {}

WishCursor::WishCursor(const WishCursor& other)
    : Wish(other)
    , UIChannel<WishCursorMonitor>()
    , WishMonitor(other)
    , mIndex(other.mIndex) {}

WishCursor::~WishCursor() = default;

void WishCursor::RemoveMonitor(Monitor* monitor) {
    UIChannel<WishCursorMonitor>::RemoveMonitor(monitor);
}

bool WishCursor::IsCursorValid() const {
    return static_cast<bool>(GetWish());
}

std::int32_t WishCursor::GetIndex() const {
    if (mIndex < 0) {
        mIndex = ComputeIndex();
    }
    return mIndex;
}

std::int32_t WishCursor::ComputeIndex() const {
    if (!IsCursorValid()) {
        // Off the list the index is the row count, one past the last row: 5 in a list of five.
        return Count();
    }
    // Steps a copy back to the start, so this cursor keeps its position.
    std::unique_ptr<WishCursor> probe(Clone());
    std::int32_t count = 0;
    // A list holds each task once: one met again means links that go round.
    OutlineWalk seen;
    for (probe->Prev(); probe->IsCursorValid(); probe->Prev()) {
        seen.MoveTo(probe->GetWish());
        if (!seen) {
            break;
        }
        ++count;
    }
    return count;
}

void WishCursor::GotoIndex(std::uint16_t index) {
    const std::int32_t target = index;
    if (target == mIndex) {
        return;
    }
    // Starts over from the first row when that is nearer: from row 10, row 3 restarts (3 < 5) and
    // takes three steps forward, while row 7 takes three steps back.
    if (mIndex < 0 || target < mIndex / 2) {
        GotoFirst();
    }
    while (mIndex >= 0 && mIndex < target) {
        if (!IsCursorValid()) {
            return;
        }
        Next();
    }
    while (mIndex > target) {
        Prev();
        if (!IsCursorValid()) {
            return;
        }
    }
}

void WishCursor::GotoLast() {
    const std::uint16_t count = Count();
    // An empty list leaves the cursor where it is, and count - 1 is never formed.
    if (count != 0) {
        GotoIndex(count - 1);
    }
}

std::uint16_t WishCursor::Count() const {
    std::unique_ptr<WishCursor> probe(Clone());
    probe->GotoFirst();
    std::uint16_t count = 0;
    OutlineWalk seen;
    for (; probe->IsCursorValid(); probe->Next()) {
        seen.MoveTo(probe->GetWish());
        if (!seen) {
            break;
        }
        ++count;
    }
    return count;
}
