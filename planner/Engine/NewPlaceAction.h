// Undoable edits of the list of places: creating, duplicating and deleting a
// place, and changing its name, notes, opening hours and included places.
#pragma once

#include "Engine/Hours.h"
#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Engine/Selection.h"
#include "Platform/Action.h"
#include "Platform/String.h"

#include <set>

class Context;

class NewPlaceAction : public Action {
public:
    // Named "New Place" and selected once created (the places list).
    explicit NewPlaceAction(Context& context);
    // Under the name, leaving the selection alone (a combo box, a script).
    NewPlaceAction(Context& context, MacFramework::String name);

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Rollback() override;

    const Place& GetNewPlace() const { return mNewPlace; }

protected:
    // Undo leaves the place deleted; undoing an earlier creation of a place
    // it includes takes that place out of its set. Redo puts the set back as
    // it was after Do.
    void SaveIncludedPlaces();

    Context& mContext;
    MacFramework::String mName;
    Place mNewPlace;
    bool mSelect;
    Selection mPreviousSelection;
    std::set<PlaceID> mIncludedAfterDo;
};

class DuplicatePlaceAction : public NewPlaceAction {
public:
    DuplicatePlaceAction(Context& context, Place source);

    void Do() override;

private:
    Place mSource;
};

// Deletes the place in favour of the substitute, which takes over its tasks,
// its place in other places' included sets and, when it is shown, the To Do
// list.
class DeletePlaceAction : public Action {
public:
    DeletePlaceAction(Context& context, Place place, PlaceID substitute);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    void Commit() override;

private:
    Context& mContext;
    PlaceID mSubstitute;
    Place mPlace;
    PlaceID mSavedToDoListPlace;
    PlaceID mSavedSubstitute;
};

class SetPlaceNameAction : public Action {
public:
    SetPlaceNameAction(Place place, MacFramework::String name);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    MacFramework::String GetName() const override;

private:
    Place mPlace;
    MacFramework::String mOld;
    MacFramework::String mNew;
};

class SetPlaceNotesAction : public Action {
public:
    SetPlaceNotesAction(Place place, MacFramework::String notes);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    MacFramework::String GetName() const override;

private:
    Place mPlace;
    MacFramework::String mOld;
    MacFramework::String mNew;
};

class SetPlaceHoursAction : public Action {
public:
    SetPlaceHoursAction(Place place, const Hours& hours);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    Place mPlace;
    Hours mOld;
    Hours mNew;
};

class SetIncludedPlaceAction : public Action {
public:
    SetIncludedPlaceAction(Place place, Place included, bool include);

    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    void Apply(bool include);

    Place mPlace;
    Place mIncluded;
    bool mWasIncluded;
    bool mInclude;
};
