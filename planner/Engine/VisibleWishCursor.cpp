/*
 * Walks the outline row by row, stopping only at wishes that the display level, the collapsed
 * state and the maximum level let through. GetDisplayStatus judges a single wish; InternalNext
 * uses it to skip hidden sections going forward, and ShownRowFor uses it to climb out of hidden or
 * collapsed ones going back. The visibility callbacks use the same steps to move the cursor off
 * rows that vanish. mIndex is the row number, or -1 when it is not known.
 */
#include "Engine/VisibleWishCursor.h"

#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Engine/WishVisibility.h"

#include <limits>

VisibleWishCursor::VisibleWishCursor(Context& context, int maxLevel, WishVisibility& visibility,
                                     DisplayLevel displayLevel)
    : WishCursor(context.GetWishDataChannel())
    , WishVisibilityMonitor(visibility)
    , mContext(context)
    , mMaxLevel(maxLevel)
    , mVisibility(visibility)
    , mDisplayLevel(displayLevel) {
    // Must come after the members are set, since the step reads the levels and the visibility.
    InternalNext();
}

VisibleWishCursor::VisibleWishCursor(const VisibleWishCursor& other)
    : WishCursor(other)
    , WishVisibilityMonitor(other.mVisibility)
    , mContext(other.mContext)
    , mMaxLevel(other.mMaxLevel)
    , mVisibility(other.mVisibility)
    , mDisplayLevel(other.mDisplayLevel) {}

VisibleWishCursor::~VisibleWishCursor() = default;

std::unique_ptr<WishCursor> VisibleWishCursor::Clone() const {
    return std::make_unique<VisibleWishCursor>(*this);
}

bool VisibleWishCursor::DisplayCollapsed(const Wish& wish) const {
    // A wish at the maximum level counts as collapsed, so with a limit of 2 the level 2 wishes are
    // rows and their children are not.
    return mVisibility.GetWishBulletType(wish) == kBulletCollapsed || wish->GetLevel() >= mMaxLevel;
}

// Looks at the wish alone, not at its parents; callers that need to know whether it is really a
// row must check those too, as Contains does.
VisibleWishCursor::DisplayStatus VisibleWishCursor::GetDisplayStatus(const Wish& wish) const {
    const RecordExistence existence = wish->GetRecordExistence();
    switch (mDisplayLevel) {
    case kShowArchived:
        if (existence == kRecordDeleted) {
            return kNotShown;
        }
        break;
    case kHideArchived:
        if (existence == kRecordDeleted || existence == kRecordArchived) {
            return kNotShown;
        }
        break;
    case kHideDone:
        if (existence == kRecordDeleted || existence == kRecordArchived) {
            return kNotShown;
        }
        // A done wish stays while something below it is unchecked, because hiding it would hide
        // its whole section.
        if (wish->IsDone() && !wish->HasUncheckedDescendents()) {
            return kNotShown;
        }
        break;
    default:
        break;
    }
    return DisplayCollapsed(wish) ? kShownCollapsed : kShown;
}

void VisibleWishCursor::InternalNext() {
    Wish wish = GetWish();
    if (wish) {
        // Only an expanded row is entered; from a collapsed or hidden one the walk goes past the
        // whole section.
        wish = GetDisplayStatus(wish) == kShown ? wish->Next() : wish->NextSection();
        if (mIndex != -1) {
            ++mIndex;
        }
    } else {
        // With no current wish the walk starts over from the top, so a step past the last row
        // wraps to the first.
        wish = mContext.FindFirstWish();
        mIndex = 0;
    }
    OutlineWalk shown(wish);
    while (shown && GetDisplayStatus(*shown) == kNotShown) {
        shown.MoveTo(shown->NextSection());
    }
    SetCurrent(shown ? *shown : Wish());
}

// Finds the row that stands for a wish by testing it and its parents down to, but not including,
// floorLevel. A collapsed parent replaces the result, and the climb goes on because a higher one
// may be collapsed too. The result is empty when nothing shown precedes a hidden start.
Wish VisibleWishCursor::ShownRowFor(Wish start, int floorLevel) const {
    Wish result = start;
    for (OutlineWalk examined(result); examined && examined->GetLevel() > floorLevel;) {
        switch (GetDisplayStatus(*examined)) {
        case kShownCollapsed:
            result = *examined;
            examined.MoveTo(examined->Parent());
            break;
        case kNotShown:
            // The wish before a hidden one may lie deep in another section, so its own parents are
            // examined from there.
            result = examined->Prev();
            examined.MoveTo(result);
            break;
        default:
            examined.MoveTo(examined->Parent());
            break;
        }
    }
    return result;
}

void VisibleWishCursor::InternalPrev() {
    const Wish current = GetWish();
    // Parents above the current wish's level are shared with the wish before it and need no new
    // test. From level 2 the floor is 1, so a previous wish at level 4 is checked at levels 4, 3
    // and 2.
    const int floor = current ? current->GetLevel() - 1 : 0;
    SetCurrent(ShownRowFor(current ? current->Prev() : mContext.FindLastExistingWish(), floor));
}

void VisibleWishCursor::Next() {
    InternalNext();
}

void VisibleWishCursor::Prev() {
    InternalPrev();
    if (!GetWish()) {
        mIndex = -1;
    } else if (mIndex > 0) {
        // Also right from past the end: after three rows the index is 3, and stepping back gives
        // 2.
        --mIndex;
    }
}

void VisibleWishCursor::Goto(WishID id) {
    SetCurrent(mContext.FindWish(id));
    mIndex = -1;
    if (GetWish()) {
        BackUpToVisibleWish();
    }
}

void VisibleWishCursor::BackUpToVisibleWish() {
    // The lowest possible floor makes every parent count, as nothing is known yet about the ones
    // above.
    const Wish result = ShownRowFor(GetWish(), std::numeric_limits<int>::min());
    if (!(result == GetWish())) {
        SetCurrent(result);
        mIndex = -1;
    }
}

void VisibleWishCursor::GotoFirst() {
    SetCurrent(Wish());
    InternalNext();
    mIndex = 0;
}

bool VisibleWishCursor::Contains(Wish wish) const {
    for (OutlineWalk examined(wish); examined; examined.MoveTo(examined->Parent())) {
        const DisplayStatus status = GetDisplayStatus(*examined);
        // A collapsed wish is itself a row; only a collapsed parent hides it.
        if (status == kNotShown || (status == kShownCollapsed && !(*examined == wish))) {
            return false;
        }
    }
    return static_cast<bool>(wish);
}

void VisibleWishCursor::SetMaxLevel(int maxLevel) {
    mMaxLevel = maxLevel;
    // Climbs to the nearest parent within the limit: from level 5 with a limit of 3 it stops at
    // level 3.
    for (OutlineWalk w(GetWish()); w && w->GetLevel() > mMaxLevel; w.MoveTo(GetWish())) {
        SetCurrent(w->Parent());
        mIndex = -1;
    }
}

void VisibleWishCursor::SetDisplayLevel(DisplayLevel level) {
    if (level == mDisplayLevel) {
        return;
    }
    mDisplayLevel = level;
    BackUpToVisibleWish();
    // Nothing shown was left at or above the old place, so the cursor goes to the first row.
    if (!GetWish()) {
        InternalNext();
    }
    BroadcastCursorChanged();
}

// Unlike InternalNext, this enters a collapsed wish, so HasVisibleChildren can tell whether
// expanding it would show anything.
Wish VisibleWishCursor::InternalExpandedNext(const Wish& wish) const {
    OutlineWalk next(GetDisplayStatus(wish) == kNotShown ? wish->NextSection() : wish->Next());
    while (next && GetDisplayStatus(*next) == kNotShown) {
        next.MoveTo(next->NextSection());
    }
    return next ? *next : Wish();
}

bool VisibleWishCursor::HasVisibleChildren(WishRecord* wish) const {
    const Wish self(wish);
    const Wish next = InternalExpandedNext(self);
    // A deeper level means the next wish is still inside this section; hidden children have
    // already been skipped.
    return next && next->GetLevel() > wish->GetLevel();
}

void VisibleWishCursor::ImportedWishes() {
    mIndex = -1;
    BroadcastCursorChanged();
}

void VisibleWishCursor::ExpandedWishes() {
    mIndex = -1;
    BroadcastCursorChanged();
}

void VisibleWishCursor::CollapsedWishes() {
    mIndex = -1;
    if (GetWish() && GetWish()->GetLevel() > 1) {
        BackUpToVisibleWish();
    }
    BroadcastCursorChanged();
}

void VisibleWishCursor::MovedWishSection(Wish wish) {
    mIndex = -1;
    // Only wishes inside the moved section have new parents, which may be collapsed or hidden.
    if (GetWish() && GetWish()->IsInSection(wish)) {
        BackUpToVisibleWish();
    }
    BroadcastCursorChanged();
}

void VisibleWishCursor::ChangingWishSectionExistence(Wish wish, RecordExistence from,
                                                     RecordExistence) {
    if (from != kRecordExists || !GetWish() || !GetWish()->IsInSection(wish)) {
        return;
    }
    // Starting from the top of the section makes the step back leave it entirely, whichever wish
    // inside was current.
    SetCurrent(wish);
    mIndex = -1;
    InternalPrev();
    if (!GetWish()) {
        // No row lies above, so the cursor steps forward from the section's last wish; starting at
        // its top could land inside it again.
        SetCurrent(wish->LastWishInSection());
        mIndex = -1;
        InternalNext();
    }
}

void VisibleWishCursor::ChangedWishSectionExistence(Wish, RecordExistence from,
                                                    RecordExistence to) {
    if (from == kRecordExists || to == kRecordExists) {
        // Rows above the cursor may have come or gone, so the old number no longer holds.
        mIndex = -1;
        BroadcastCursorChanged();
    }
}
