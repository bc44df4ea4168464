// Creating, duplicating, deleting and archiving a task with its section.
// Changing a section's existence moves credits to or from its parent at the
// present moment and may collapse the parent; these actions keep the
// ancestors' credits, bullets and stamps from before and after Do, so that
// undo and redo put back exactly what was there.
#pragma once

#include "Engine/AncestorState.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/SectionPlacement.h"
#include "Engine/Selection.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"
#include "Platform/String.h"

#include <cstdint>
#include <vector>

class AppointmentRecord;
class Context;

class NewWishAction : public Action {
public:
    NewWishAction(Context& context, Wish after, MacFramework::String name, int levelOffset);

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Rollback() override;
    MacFramework::String GetName() const override;

    const Wish& GetNewWish() const { return mNewWish; }

private:
    Context& mContext;
    Wish mAfter;
    MacFramework::String mName;
    int mLevelOffset;
    Wish mNewWish;
    Selection mPreviousSelection;
    AncestorState mBefore;
    AncestorState mAfterDo;
    SectionPlacement mPlacement;
};

class DuplicateWishSectionAction : public Action {
public:
    DuplicateWishSectionAction(Context& context, Wish wish);

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Rollback() override;

    const Wish& GetCopy() const { return mCopy; }

private:
    Context& mContext;
    Wish mWish;
    Wish mCopy;
    Selection mPreviousSelection;
    AncestorState mBefore;
    AncestorState mAfterDo;
    SectionPlacement mPlacement;
};

// Deletes (or archives) the section with its existing events; when the
// deletion can no longer be undone, destroys what no sync partner needs.
class DeleteWishSectionAction : public Action {
public:
    DeleteWishSectionAction(Context& context, Wish wish);
    ~DeleteWishSectionAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;
    void Commit() override;
    MacFramework::String GetName() const override;

protected:
    DeleteWishSectionAction(Context& context, Wish wish, RecordExistence to);

    Context& mContext;
    Wish mWish;
    std::vector<RefcountedReference<AppointmentRecord>> mAppointments;
    AncestorState mBefore;

    // Deleting a section deletes its archived and deleted events again, with
    // a new deletion stamp: undo puts back what they were.
    void SaveOtherAppointments();
    void RestoreOtherAppointments() const;

private:
    struct SavedAppointment {
        RefcountedReference<AppointmentRecord> mAppointment;
        RecordExistence mExistence;
        std::uint32_t mDeletionStamp;
    };

    void ChangeExistence();

    RecordExistence mTo;
    AncestorState mAfterDo;
    std::vector<SavedAppointment> mOtherAppointments;
};

class ArchiveWishSectionAction : public DeleteWishSectionAction {
public:
    ArchiveWishSectionAction(Context& context, Wish wish);

    void Undo() override;
    void Commit() override {}
    MacFramework::String GetName() const override { return {}; }
};
