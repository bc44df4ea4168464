/*
 * Each constructor reads one value from the task as it stands and Restore writes that value back
 * through the task, so a memento has to be made before the change it is to undo; Restore leaves
 * the saved copy as it was.
 */
#include "Engine/WishRecordMementos.h"

#include "Engine/WishRecord.h"

WRBModificationStampMemento::WRBModificationStampMemento(const Wish& wish)
    : mWish(wish)
    , mStamp(wish->GetModificationStamp()) {}

WRBModificationStampMemento::~WRBModificationStampMemento() = default;

void WRBModificationStampMemento::Restore() {
    mWish->StoreModificationStamp(mStamp);
}

WRBStructuralModificationStampMemento::WRBStructuralModificationStampMemento(const Wish& wish)
    : mWish(wish)
    , mStamp(wish->GetStructuralModificationStamp()) {}

WRBStructuralModificationStampMemento::~WRBStructuralModificationStampMemento() = default;

void WRBStructuralModificationStampMemento::Restore() {
    mWish->StoreStructuralModificationStamp(mStamp);
}

WRBScheduledTimeMemento::WRBScheduledTimeMemento(const Wish& wish)
    : mWish(wish)
    , mScheduledTime(wish->GetScheduledTime()) {}

WRBScheduledTimeMemento::~WRBScheduledTimeMemento() = default;

void WRBScheduledTimeMemento::Restore() {
    // Goes through the setter that duplicating a task uses too, where the two stamp mementos call
    // a separate Store function.
    mWish->SetWishScheduledTime(mScheduledTime);
}

WishRecord::PlaceMemento::PlaceMemento(const Wish& wish)
    : mWish(wish)
    , mPlace(wish->GetPlaceID()) {}

WishRecord::PlaceMemento::~PlaceMemento() = default;

void WishRecord::PlaceMemento::Restore() {
    // The place moved without a stamp (a place's deletion); moving it back
    // stamps nothing either.
    mWish->SetWishPlaceIDWithoutModification(mPlace);
}
