/*
 * Each action keeps what it needs to reverse itself: the setters hold the old and the new value,
 * the creating actions hold the record they made, and the deleting action holds the substitute and
 * the To Do list place as they were. The old values are read in the constructors, so an action has
 * to be built while the place is still in the state that Undo should bring back. Redo of a
 * creation undeletes the same record instead of making a second one.
 */
#include "Engine/NewPlaceAction.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"

#include <utility>

using MacFramework::String;

NewPlaceAction::NewPlaceAction(Context& context)
    : mContext(context)
    , mName(String::Localized("New Place", "name of newly created place"))
    , mSelect(true)
    , mPreviousSelection(context.GetSelection()) {}

// With mSelect false, mPreviousSelection stays default-constructed and is not read by Do, Undo or
// Redo.
NewPlaceAction::NewPlaceAction(Context& context, String name)
    : mContext(context)
    , mName(std::move(name))
    , mSelect(false) {}

void NewPlaceAction::SaveIncludedPlaces() {
    mIncludedAfterDo = mNewPlace->GetIncludedPlaces();
}

void NewPlaceAction::Do() {
    mNewPlace = mContext.CreatePlace(mName, 0);
    SaveIncludedPlaces();
    if (mSelect) {
        mContext.Select(mNewPlace);
    }
}

void NewPlaceAction::Undo() {
    if (mSelect) {
        // The selection moves back before the place is deleted, so it does not rest on a deleted
        // place.
        mContext.Select(mPreviousSelection);
    }
    mNewPlace->Delete(kPlaceAnywhere);
}

void NewPlaceAction::Redo() {
    mNewPlace->Undelete();
    // The set is stored only if it differs, which spares the record a needless change.
    if (mNewPlace->GetIncludedPlaces() != mIncludedAfterDo) {
        mNewPlace->StoreIncludedPlaces(mIncludedAfterDo);
    }
    if (mSelect) {
        mContext.Select(mNewPlace);
    }
}

void NewPlaceAction::Rollback() {
    // The handle is empty if Do never created a place.
    if (mNewPlace) {
        mNewPlace->Destroy();
    }
}

DuplicatePlaceAction::DuplicatePlaceAction(Context& context, Place source)
    : NewPlaceAction(context)
    , mSource(std::move(source)) {}

void DuplicatePlaceAction::Do() {
    NewPlaceAction::Do();
    mNewPlace->CopyFrom(mSource);
    // The base Do saved the set of the still blank place. Without saving again after the copy,
    // Redo would replace the copied set with that earlier one.
    SaveIncludedPlaces();
}

// The saved substitute is read through mPlace because the parameter has been moved from by then;
// this relies on mPlace being declared before mSavedSubstitute.
DeletePlaceAction::DeletePlaceAction(Context& context, Place place, PlaceID substitute)
    : mContext(context)
    , mSubstitute(substitute)
    , mPlace(std::move(place))
    , mSavedToDoListPlace(context.GetToDoListPlaceID())
    , mSavedSubstitute(mPlace->GetSubstitutePlace()) {}

void DeletePlaceAction::Do() {
    if (mPlace->GetPlaceID() == mSavedToDoListPlace) {
        mContext.SetToDoListPlaceID(mSubstitute);
    }
    mContext.Deselect();
    mPlace->Delete(mSubstitute);
}

void DeletePlaceAction::Undo() {
    mPlace->Undelete();
    // Undeleting leaves the substitute behind; the place had its own.
    mPlace->StoreSubstitutePlace(mSavedSubstitute);
    mContext.Select(mPlace);
    mContext.SetToDoListPlaceID(mSavedToDoListPlace);
}

void DeletePlaceAction::Commit() {
    mPlace->DestroyIfPossible(false);
}

SetPlaceNameAction::SetPlaceNameAction(Place place, String name)
    : mPlace(std::move(place))
    , mOld(mPlace->GetName())
    , mNew(std::move(name)) {}

void SetPlaceNameAction::Do() {
    mPlace->SetName(mNew);
}

void SetPlaceNameAction::Undo() {
    mPlace->SetName(mOld);
}

String SetPlaceNameAction::GetName() const {
    return String::Localized("Change Place Name", "");
}

SetPlaceNotesAction::SetPlaceNotesAction(Place place, String notes)
    : mPlace(std::move(place))
    , mOld(mPlace->GetNotes())
    , mNew(std::move(notes)) {}

void SetPlaceNotesAction::Do() {
    mPlace->SetNotes(mNew);
}

void SetPlaceNotesAction::Undo() {
    mPlace->SetNotes(mOld);
}

String SetPlaceNotesAction::GetName() const {
    return String::Localized("Change Place Notes", "");
}

SetPlaceHoursAction::SetPlaceHoursAction(Place place, const Hours& hours)
    : mPlace(std::move(place))
    , mOld(mPlace->GetHours())
    , mNew(hours) {}

void SetPlaceHoursAction::Do() {
    mPlace->SetHours(mNew);
}

void SetPlaceHoursAction::Undo() {
    mPlace->SetHours(mOld);
}

SetIncludedPlaceAction::SetIncludedPlaceAction(Place place, Place included, bool include)
    : mPlace(std::move(place))
    , mIncluded(std::move(included))
    , mWasIncluded(mPlace->IncludesPlace(mIncluded->GetPlaceID()))
    , mInclude(include) {}

void SetIncludedPlaceAction::Apply(bool include) {
    if (include) {
        mPlace->AddIncludedPlace(mIncluded->GetPlaceID());
    } else {
        mPlace->RemoveIncludedPlace(mIncluded->GetPlaceID());
    }
}

void SetIncludedPlaceAction::Do() {
    Apply(mInclude);
}

void SetIncludedPlaceAction::Undo() {
    // Applies the earlier state, not the opposite of mInclude: including a place that was already
    // included is undone to still included.
    Apply(mWasIncluded);
}
