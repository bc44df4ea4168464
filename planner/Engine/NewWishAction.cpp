/*
 * Do saves the ancestors' state, changes the section, then takes a second snapshot of the same
 * ancestors. Undo and Redo first change the section's existence and then restore the matching
 * snapshot, which overrides whatever that change did to the ancestors. The creating actions also
 * remember where the new section sits, and they select it; the deleting ones remember the
 * section's events, split into those that existed and those that did not. Handles kept in the
 * actions hold the records between Undo and Redo.
 */
#include "Engine/NewWishAction.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <utility>

namespace {
// The existing events of the task and of its section.
std::vector<RefcountedReference<AppointmentRecord>>
ExistingAppointmentsInSection(Context& context, const Wish& wish) {
    std::vector<RefcountedReference<AppointmentRecord>> result;
    const WishID end = wish->GetNextSectionID();
    // The section runs along the next links up to, but not including, the task that starts the
    // next section. OutlineWalk also ends the loop if the links go round.
    for (OutlineWalk w(wish); w && w->GetWishID() != end; w.MoveTo(w->Next())) {
        context.ExistingAppointmentsForWish(w->GetWishID(), result);
    }
    return result;
}
} // namespace

// The section's events that do not exist, as they are before the deletion.

void DeleteWishSectionAction::SaveOtherAppointments() {
    // Do may fill the list again, so older entries must go first.
    mOtherAppointments.clear();
    const WishID end = mWish->GetNextSectionID();
    for (OutlineWalk w(mWish); w && w->GetWishID() != end; w.MoveTo(w->Next())) {
        for (auto e = mContext.AppointmentsForWish(w->GetWishID()); e->IsValid(); e->Next()) {
            AppointmentRecord* appointment = e->GetAppointment();
            if (appointment->GetExistence() != kRecordExists) {
                mOtherAppointments.push_back({RefcountedReference<AppointmentRecord>(appointment),
                                              appointment->GetExistence(),
                                              appointment->GetDeletionStamp()});
            }
        }
    }
}

void DeleteWishSectionAction::RestoreOtherAppointments() const {
    for (const SavedAppointment& saved : mOtherAppointments) {
        saved.mAppointment->SetRecordExistence(saved.mExistence);
        // Stored after the existence, so that nothing the change of existence does to the stamp
        // can outlast the saved value.
        saved.mAppointment->StoreDeletionStamp(saved.mDeletionStamp);
    }
}

// New task.

NewWishAction::NewWishAction(Context& context, Wish after, MacFramework::String name,
                             int levelOffset)
    : mContext(context)
    , mAfter(std::move(after))
    , mName(std::move(name))
    , mLevelOffset(levelOffset)
    , mPreviousSelection(context.GetSelection()) {}

MacFramework::String NewWishAction::GetName() const {
    return MacFramework::String::Localized("Create Task", "undo/redo name for Create Task action");
}

void NewWishAction::Do() {
    // Must come before CreateWish, which may already change the ancestors.
    mBefore.Save(mAfter);
    mNewWish = mContext.CreateWish(mName, mAfter, mLevelOffset);
    // Copying mBefore keeps the same set of ancestors; Resave then takes their state as it is
    // after the creation. The new section is added separately because it did not exist when
    // mBefore was saved.
    mAfterDo = mBefore;
    mAfterDo.Resave();
    mAfterDo.AddSection(mNewWish);
    mPlacement.Save(mNewWish);
    mContext.Select(mNewWish);
}

void NewWishAction::Undo() {
    // The selection leaves the new task before the task is deleted.
    mContext.Select(mPreviousSelection);
    mNewWish->DeleteSection(true);
    mBefore.Restore();
}

void NewWishAction::Redo() {
    // The section goes back to its place in the outline before it exists again; the ancestors'
    // state comes last because undeleting may alter it.
    mPlacement.PutBack(mNewWish);
    mNewWish->Undelete(true);
    mAfterDo.Restore();
    mContext.Select(mNewWish);
}

void NewWishAction::Rollback() {
    // Undo left the task deleted: destroying it changes nothing else. Later
    // actions, undone before this one, may have changed what was saved.
    if (mNewWish) {
        mNewWish->Destroy();
    }
}

// Duplicate.

DuplicateWishSectionAction::DuplicateWishSectionAction(Context& context, Wish wish)
    : mContext(context)
    , mWish(std::move(wish))
    , mPreviousSelection(context.GetSelection()) {}

void DuplicateWishSectionAction::Do() {
    // Saved from the parent upwards, before the copy joins the outline and can affect its
    // ancestors.
    mBefore.Save(mWish->Parent());
    mCopy = mWish->Duplicate();
    mAfterDo = mBefore;
    mAfterDo.Resave();
    mAfterDo.AddSection(mCopy);
    mPlacement.Save(mCopy);
    mContext.Select(mCopy);
}

void DuplicateWishSectionAction::Undo() {
    mContext.Select(mPreviousSelection);
    mCopy->DeleteSection(true);
    mBefore.Restore();
}

void DuplicateWishSectionAction::Redo() {
    mPlacement.PutBack(mCopy);
    mCopy->Undelete(true);
    mAfterDo.Restore();
    mContext.Select(mCopy);
}

void DuplicateWishSectionAction::Rollback() {
    // Empty if Do never made the copy.
    if (mCopy) {
        mCopy->Destroy();
    }
}

// Delete and archive.

DeleteWishSectionAction::DeleteWishSectionAction(Context& context, Wish wish)
    : DeleteWishSectionAction(context, std::move(wish), kRecordDeleted) {}

DeleteWishSectionAction::DeleteWishSectionAction(Context& context, Wish wish, RecordExistence to)
    : mContext(context)
    , mWish(std::move(wish))
    , mTo(to) {}

MacFramework::String DeleteWishSectionAction::GetName() const {
    return MacFramework::String::Localized("Delete Task");
}

void DeleteWishSectionAction::ChangeExistence() {
    // Every value other than kRecordArchived deletes.
    if (mTo == kRecordArchived) {
        mWish->ArchiveSection(true);
    } else {
        mWish->DeleteSection(true);
    }
}

void DeleteWishSectionAction::Do() {
    mContext.Deselect();
    // Both lists of events and mBefore must be taken before ChangeExistence: afterwards the events
    // that existed could no longer be told from those already archived or deleted.
    mAppointments = ExistingAppointmentsInSection(mContext, mWish);
    SaveOtherAppointments();
    mBefore.Save(mWish->Parent());
    // The section is part of the snapshot too, so Undo restores its own tasks along with the
    // ancestors.
    mBefore.AddSection(mWish);
    ChangeExistence();
    mAfterDo = mBefore;
    mAfterDo.Resave();
}

void DeleteWishSectionAction::Redo() {
    mContext.Deselect();
    // The events are not collected again; the lists from Do still describe the section, since Undo
    // returned it to that state.
    ChangeExistence();
    mAfterDo.Restore();
}

void DeleteWishSectionAction::Undo() {
    mWish->Undelete(true);
    mBefore.Restore();
    // With one existing, one archived and one deleted event, only the first is undeleted here. The
    // other two get their saved existence and stamp back in RestoreOtherAppointments, which runs
    // last so that undeleting the section cannot leave them changed.
    for (const auto& appointment : mAppointments) {
        appointment->Undelete();
    }
    RestoreOtherAppointments();
    mContext.Select(mWish);
}

void DeleteWishSectionAction::Commit() {
    // Only events that existed at Do are considered here, and they go before the task they belong
    // to.
    for (const auto& appointment : mAppointments) {
        appointment->DestroyIfPossible(false);
    }
    mWish->DestroyIfPossible(false);
}

ArchiveWishSectionAction::ArchiveWishSectionAction(Context& context, Wish wish)
    : DeleteWishSectionAction(context, std::move(wish), kRecordArchived) {}

// Here the events come back before the tasks, the reverse of the base class; the ancestors and the
// other events are still restored after both.
void ArchiveWishSectionAction::Undo() {
    for (const auto& appointment : mAppointments) {
        appointment->Undelete();
    }
    mWish->Undelete(true);
    mBefore.Restore();
    RestoreOtherAppointments();
    mContext.Select(mWish);
}

// Defined here because the header only forward-declares AppointmentRecord, and destroying the
// handles needs the complete type.
DeleteWishSectionAction::~DeleteWishSectionAction() = default;
