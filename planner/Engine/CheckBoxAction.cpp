/*
 * Ticks and unticks a task as undoable actions. Do saves the task's fields before and after the
 * toggle and keeps the completion involved. Undo and Redo put those snapshots back instead of
 * toggling again, so the recorded times and credits return; Do must therefore run first.
 * CheckBoxAction goes either way, depending on the done flag, while ReminderCheckBoxAction ticks
 * whatever the flag was.
 */
#include "Engine/CheckBoxAction.h"

#include "Engine/CompletionRecord.h"
#include "Engine/Context.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"

void CheckBoxSavedState::Save(const Wish& wish) {
    mDone = wish->IsDone();
    mLastDone = wish->GetLastDone();
    mPrevDone = wish->GetPrevDone();
    mCredits = wish->GetCredits();
    mPrevCredits = wish->GetPrevCredits();
    mScheduledTime = wish->GetScheduledTime();
}

void CheckBoxSavedState::Restore(const Wish& wish) const {
    auto& channel = wish->GetContext().GetWishDualChannel();
    {
        // This scope closes before the broadcasts below, so listeners are told only once all six
        // fields are in place.
        DualChannel<WishMonitor>::SuppressBroadcasts quiet(channel);
        wish->SetWishIsDone(mDone);
        wish->SetWishLastDone(mLastDone);
        wish->SetWishPrevDone(mPrevDone);
        wish->SetWishCredits(mCredits);
        wish->SetWishPrevCredits(mPrevCredits);
        wish->SetWishScheduledTime(mScheduledTime);
    }
    channel.Broadcast(&WishMonitor::ChangedWishDone, wish);
    channel.Broadcast(&WishMonitor::ChangedWishLastDone, wish);
    channel.Broadcast(&WishMonitor::ChangedWishCredits, wish);
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, wish);
}

CheckBoxAction::CheckBoxAction(Context& context, Wish wish)
    : mContext(context)
    , mWish(std::move(wish))
    , mPreviousSelection(context.GetSelection()) {}

void CheckBoxAction::Do() {
    mContext.Select(mWish);
    if (!mWish->IsDone()) {
        mCompletion =
            mContext.CreateCompletion(mContext.GetCurrentModificationStamp(), mWish->GetWishID());
    } else {
        // Unticking takes back the latest tick. The record is kept so that Undo can attach the
        // same one again; there may be none, hence the null tests.
        mCompletion = mContext.FindMostRecentCompletion(mWish->GetWishID());
        if (mCompletion) {
            mContext.DetachCompletion(mCompletion);
        }
    }
    mBefore.Save(mWish);
    mWish->ToggleWishDone(mContext);
    mAfter.Save(mWish);
}

void CheckBoxAction::Undo() {
    mBefore.Restore(mWish);
    if (mCompletion) {
        // The flag is already restored, so it tells which way Do went: after undoing a tick it is
        // false, and the completion Do made is detached.
        if (mWish->IsDone()) {
            mContext.AttachCompletion(mCompletion);
        } else {
            mContext.DetachCompletion(mCompletion);
        }
    }
    mContext.Select(mPreviousSelection);
}

void CheckBoxAction::Redo() {
    mContext.Select(mWish);
    if (mCompletion) {
        // Tested before mAfter is restored: a task not done now is about to be ticked again, so
        // its completion returns.
        if (!mWish->IsDone()) {
            mContext.AttachCompletion(mCompletion);
        } else {
            mContext.DetachCompletion(mCompletion);
        }
    }
    mAfter.Restore(mWish);
}

ReminderCheckBoxAction::ReminderCheckBoxAction(Context& context, Wish wish)
    : mContext(context)
    , mWish(std::move(wish))
    , mPreviousSelection(context.GetSelection()) {}

void ReminderCheckBoxAction::Do() {
    mContext.Select(mWish);
    mCompletion =
        mContext.CreateCompletion(mContext.GetCurrentModificationStamp(), mWish->GetWishID());
    // Saved before the flag is cleared, so that Undo can bring back a task that was already done.
    mBefore.Save(mWish);
    mWish->SetWishIsDone(false);
    mWish->ToggleWishDone(mContext);
    mAfter.Save(mWish);
}

void ReminderCheckBoxAction::Undo() {
    mBefore.Restore(mWish);
    if (mCompletion) {
        // The flag is not consulted as in CheckBoxAction::Undo: Do asked for a new completion even
        // if the task was done before.
        mContext.DetachCompletion(mCompletion);
    }
    mContext.Select(mPreviousSelection);
}

void ReminderCheckBoxAction::Redo() {
    mContext.Select(mWish);
    if (mCompletion) {
        mContext.AttachCompletion(mCompletion);
    }
    mAfter.Restore(mWish);
}

CheckBoxAction::~CheckBoxAction() = default;

ReminderCheckBoxAction::~ReminderCheckBoxAction() = default;
