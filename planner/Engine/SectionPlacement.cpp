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
    mPrevious = head->Prev();
    mLevel = head->GetLevel();
}

void SectionPlacement::PutBack(const Wish& head) const {
    const Wish anchor = PlacementAnchor(head, mPrevious, mLevel);
    if (!(head->Prev() == anchor) || head->GetLevel() != mLevel) {
        head->PlaceAfter(anchor, mLevel);
    }
}
