/*
 * Takes copies of a few fields of chosen tasks and writes them back on request. The Add methods
 * append entries, Save starts a new list, Resave reads the same tasks again, and Restore puts the
 * values back in the order they were saved, so for a task saved twice the later entry wins.
 */
#include "Engine/AncestorState.h"

#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"

void AncestorState::Save(const Wish& wish) {
    mEntries.clear();
    Add(wish);
}

void AncestorState::AddOne(const Wish& wish) {
    mEntries.push_back({wish, wish->GetCredits(), wish->GetPrevCredits(), wish->GetBulletType(),
                        wish->GetScheduledTime(), wish->GetHue(), wish->GetPlaceID(),
                        wish->GetModificationStamp()});
}

void AncestorState::Add(const Wish& wish) {
    for (OutlineWalk w(wish); w; w.MoveTo(w->Parent())) {
        AddOne(*w);
    }
}

void AncestorState::AddSection(const Wish& section) {
    if (!section) {
        return;
    }
    // The next section's ID is the stopping mark; for the last section the walk simply runs out of
    // tasks.
    const WishID end = section->GetNextSectionID();
    for (OutlineWalk w(section); w && w->GetWishID() != end; w.MoveTo(w->Next())) {
        AddOne(*w);
    }
}

void AncestorState::Resave() {
    // The list of tasks is kept as it is, even if their parents have changed since, so a before
    // state and an after state cover the same tasks.
    for (Entry& entry : mEntries) {
        entry.mCredits = entry.mWish->GetCredits();
        entry.mPrevCredits = entry.mWish->GetPrevCredits();
        entry.mBullet = entry.mWish->GetBulletType();
        entry.mScheduledTime = entry.mWish->GetScheduledTime();
        entry.mHue = entry.mWish->GetHue();
        entry.mPlace = entry.mWish->GetPlaceID();
        entry.mStamp = entry.mWish->GetModificationStamp();
    }
}

void AncestorState::Restore() const {
    for (const Entry& entry : mEntries) {
        entry.mWish->SetWishCredits(entry.mCredits);
        entry.mWish->SetWishPrevCredits(entry.mPrevCredits);
        entry.mWish->SetWishBulletType(entry.mBullet);
        entry.mWish->SetWishScheduledTime(entry.mScheduledTime);
        entry.mWish->SetHue(entry.mHue);
        entry.mWish->SetWishPlaceIDWithoutModification(entry.mPlace);
        // The stamp goes back last, so that the saved value stands even if one of the setters
        // above marks the task as modified.
        entry.mWish->StoreModificationStamp(entry.mStamp);
    }
}
