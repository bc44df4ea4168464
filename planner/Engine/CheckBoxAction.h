// Ticking and unticking a task's check box: the task's done state, credits
// and times change together with its completion record.
#pragma once

#include "Engine/Credits.h"
#include "Engine/RefcountedReference.h"
#include "Engine/Selection.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"

class CompletionRecord;
class Context;

// The schedule-related fields of one task, restored together so that views
// hear of them once.
struct CheckBoxSavedState {
    bool mDone = false;
    Time mLastDone;
    Time mPrevDone;
    Credits mCredits;
    Credits mPrevCredits;
    Time mScheduledTime;

    void Save(const Wish& wish);
    // Sets the six fields with the task channel quiet, then broadcasts done,
    // last done, credits and schedule, in that order.
    void Restore(const Wish& wish) const;
};

class CheckBoxAction : public Action {
public:
    using SavedState = CheckBoxSavedState;

    CheckBoxAction(Context& context, Wish wish);
    ~CheckBoxAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    Wish mWish;
    SavedState mBefore;
    SavedState mAfter;
    RefcountedReference<CompletionRecord> mCompletion;
    Selection mPreviousSelection;
};

// The reminder list's check box: always ticks, clearing a done flag first.
class ReminderCheckBoxAction : public Action {
public:
    using SavedState = CheckBoxSavedState;

    ReminderCheckBoxAction(Context& context, Wish wish);
    ~ReminderCheckBoxAction() override;

    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    Context& mContext;
    Wish mWish;
    Selection mPreviousSelection;
    SavedState mBefore;
    SavedState mAfter;
    RefcountedReference<CompletionRecord> mCompletion;
};
