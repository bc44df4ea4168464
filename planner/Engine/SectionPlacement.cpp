#include "Engine/SectionPlacement.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

Wish PlacementAnchor(const Wish& wish, const Wish& previous, int level) {
    if (!previous) {
        return previous;
    }
    Wish anchor = previous;
    for (OutlineWalk next(previous->Next()); next;) {
        if (*next == wish) {
            // The section leaves from here: what follows it decides.
            Wish last = wish->LastWishInSection();
            next.MoveTo(last ? last->Next() : Wish());
            continue;
        }
        if (next->GetLevel() <= level) {
            break;
        }
        anchor = *next;
        next.MoveTo(next->Next());
    }
    return anchor;
}

void PlaceSectionAfter(const Wish& wish, const Wish& previous, int level) {
    wish->PlaceAfter(PlacementAnchor(wish, previous, level), level);
}

void SectionPlacement::Save(const Wish& head) {
    // The nearest task before it that exists: a deleted one there is
    // destroyed, and leaves the outline, when the action that deleted it is
    // committed, which may come before the redo that puts the section back.
    OutlineWalk previous(head->Prev());
    while (previous && previous->GetRecordExistence() != kRecordExists) {
        previous.MoveTo(previous->Prev());
    }
    mPrevious = previous ? *previous : Wish();
    mLevel = head->GetLevel();
}

namespace {

// Whether the head follows the anchor with only deleted tasks between: tasks
// placed there after the head was (an import after the same task), since
// undone, lie deleted where they were, and their redo brings them back
// there. The head stays after them, as it was.
bool FollowsPastDeleted(const Wish& head, const Wish& anchor) {
    for (OutlineWalk previous(head->Prev()); previous; previous.MoveTo(previous->Prev())) {
        if (*previous == anchor) {
            return true;
        }
        if (previous->GetRecordExistence() == kRecordExists) {
            return false;
        }
    }
    return !anchor;
}

} // namespace

void SectionPlacement::PutBack(const Wish& head) const {
    const Wish anchor = PlacementAnchor(head, mPrevious, mLevel);
    if (head->GetLevel() != mLevel || !FollowsPastDeleted(head, anchor)) {
        head->PlaceAfter(anchor, mLevel);
    }
}
