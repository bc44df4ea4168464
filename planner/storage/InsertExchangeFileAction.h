// The undoable import of a file into a data set: the file is converted to
// an exchange file and inserted after the selected task's section; undo
// deletes what was inserted, redo brings it back, rollback destroys it.
#pragma once

#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Selection.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"

#include <filesystem>
#include <memory>
#include <vector>

class AppointmentRecord;
class Context;
class InsertExchangeFileErrorHandler;

class InsertExchangeFileAction : public Action {
public:
    // The handler hears of the file (its size, how far the reading is, what
    // cannot be read) while Do reads it, and need not outlive Do.
    InsertExchangeFileAction(Context& context, std::filesystem::path path,
                             InsertExchangeFileErrorHandler& handler);
    ~InsertExchangeFileAction() override;

    // A file that cannot be converted inserts nothing. A failure of the
    // insertion passes on with nothing inserted; the converted file is
    // removed either way.
    void Do() override;
    void Redo() override;
    void Undo() override;
    void Rollback() override;
    // Done within Undo, with the rest of what the views hear once.
    void RestoreMementos() override {}

    const std::vector<Place>& GetInsertedPlaces() const { return mPlaces; }
    const std::vector<Wish>& GetInsertedWishes() const { return mWishes; }

private:
    void SelectFirstWish();
    // Undo's and Redo's steps.
    void RemoveInserted();
    void BringBackInserted();
    // Deleting a section deletes its events, and deleting a place moves
    // what names it elsewhere: Undo notes each event of the inserted
    // sections as it is, and what names an inserted place, and Redo puts
    // them back so.
    void SaveRemovedState();
    void RestoreRemovedState() const;

    struct SavedEvent {
        RefcountedReference<AppointmentRecord> mEvent;
        RecordExistence mExistence;
        std::uint32_t mDeletionStamp;
    };

    Context& mContext;
    std::filesystem::path mPath;
    std::vector<Place> mPlaces;
    std::vector<Wish> mWishes;
    std::vector<SavedEvent> mEvents;
    std::vector<std::unique_ptr<Action::Memento>> mReferences;
    InsertExchangeFileErrorHandler& mHandler;
    Selection mSelection;
};
