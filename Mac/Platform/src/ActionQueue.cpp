#include "Platform/ActionQueue.h"

#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/OpenEdit.h"

#include <algorithm>
#include <cassert>
#include <utility>

using MacFramework::String;

ActionQueue::Info::Info(String name, uint32_t serialNumber, std::unique_ptr<Action> action)
    : mName(std::move(name))
    , mSerialNumber(serialNumber)
    , mAction(std::move(action)) {}

ActionQueue::ActionQueue(int32_t maximumQueueSize)
    : mMaximumQueueSize(std::max(maximumQueueSize, int32_t{1})) {}

ActionQueue::~ActionQueue() {
    if (OpenEdit* edit = std::exchange(mOpenEdit, nullptr)) {
        edit->HistoryGone();
    }
    while (!mEntries.empty()) {
        mEntries.pop_front();
    }
}

void ActionQueue::Perform(std::unique_ptr<Action> action) {
    assert(action);
    String name = action->GetName();
    Perform(std::move(name), std::move(action));
}

void ActionQueue::Perform(String name, std::unique_ptr<Action> action) {
    assert(action);
    // A field's edit under way ends first: its text becomes the step it
    // makes, before this action.
    EndOpenEditUnlessOwned(action.get());
    if (mUndoneCount > 0) {
        ExecuteRollbacks(mUndoneCount);
    }
    if (Action* pending = GetPendingAction()) {
        // What a merge changes belongs to the pending action: records attach
        // their mementos to it, so that its undo restores them too.
        Action* previous = mPerformingAction;
        mPerformingAction = pending;
        bool merged = false;
        try {
            merged = pending->Merge(action.get());
        } catch (...) {
            mPerformingAction = previous;
            throw;
        }
        mPerformingAction = previous;
        if (merged) {
            return;
        }
        FinishPendingAction(action.get());
    }
    int32_t surplus = GetEntryCount() - mMaximumQueueSize + 1;
    if (surplus > 0) {
        ExecuteCommits(surplus);
    }
    PerformAction(std::move(name), std::move(action));
    BroadcastSerialNumberChanged();
}

void ActionQueue::Undo() {
    if (!CanUndo()) {
        return;
    }
    if (mOpenEdit != nullptr && !mOpenEdit->Owns(mEntries[mUndoneCount].mAction.get())) {
        // The field's typing, all undone, stays to be redone; the field no
        // longer shows what this undo changes.
        OpenEdit* edit = std::exchange(mOpenEdit, nullptr);
        edit->EndEditBeforeUndoingPast();
        if (!CanUndo()) {
            return;
        }
    }
    // The action counts as undone once its Undo is over: a program that
    // ends in the middle of it (at a signal, which the action answers with
    // its data put back) saves aside the document with the action still
    // done, and sees that document as changed.
    Action* action = mEntries[mUndoneCount].mAction.get();
    action->Undo();
    action->RestoreMementos();
    const bool held = HoldsAt(mUndoneCount, action);
    if (held) {
        ++mUndoneCount;
    }
    BroadcastSerialNumberChanged();
    BroadcastUndidOrRedid(held ? action : nullptr);
}

void ActionQueue::Redo() {
    if (!CanRedo()) {
        return;
    }
    EndOpenEditUnlessOwned(mEntries[mUndoneCount - 1].mAction.get());
    if (!CanRedo()) {
        return;
    }
    // It counts as done again once its Redo is over.
    Action* action = mEntries[mUndoneCount - 1].mAction.get();
    action->Redo();
    const bool held = mUndoneCount > 0 && HoldsAt(mUndoneCount - 1, action);
    if (held) {
        --mUndoneCount;
    }
    BroadcastSerialNumberChanged();
    BroadcastUndidOrRedid(held ? action : nullptr);
}

void ActionQueue::BroadcastUndidOrRedid(Action* action) {
    // Only while the monitors hear of it: once they did, the action may go.
    Action* const outer = mUndoneOrRedone;
    mUndoneOrRedone = action;
    try {
        Broadcast(&ActionQueueMonitor::ActionQueueUndidOrRedid);
    } catch (...) {
        mUndoneOrRedone = outer;
        throw;
    }
    mUndoneOrRedone = outer;
}

bool ActionQueue::HoldsAt(int32_t index, const Action* action) const {
    return index >= 0 && index < GetEntryCount() && mEntries[index].mAction.get() == action;
}

bool ActionQueue::CurrentUndoActionName(String& name) const {
    if (!CanUndo()) {
        return false;
    }
    name = mEntries[mUndoneCount].mName;
    return true;
}

bool ActionQueue::CurrentRedoActionName(String& name) const {
    if (!CanRedo()) {
        return false;
    }
    name = mEntries[mUndoneCount - 1].mName;
    return true;
}

bool ActionQueue::GetUndoMenuText(String& text) const {
    String name;
    if (!CurrentUndoActionName(name)) {
        text = String::Localized("Can't Undo", "menu text for Can't undo");
        return false;
    }
    text = String::Format(String::Localized("Undo %@", "menu text for Undo %@"), name);
    return true;
}

bool ActionQueue::GetRedoMenuText(String& text) const {
    String name;
    if (!CurrentRedoActionName(name)) {
        text = String::Localized("Can't Redo", "menu text for Can't redo");
        return false;
    }
    text = String::Format(String::Localized("Redo %@", "menu text for Redo %@"), name);
    return true;
}

bool ActionQueue::CanUndo() const {
    return mUndoneCount < GetEntryCount();
}

bool ActionQueue::CanRedo() const {
    return mUndoneCount > 0;
}

uint32_t ActionQueue::GetCurrentSerialNumber() const {
    return CanUndo() ? mEntries[mUndoneCount].mSerialNumber : mBaseSerialNumber;
}

Action* ActionQueue::GetPendingAction() const {
    if (mUndoneCount > 0 || mEntries.empty() || mEntries.front().mAction->IsFinished()) {
        return nullptr;
    }
    return mEntries.front().mAction.get();
}

void ActionQueue::FinishPendingAction(Action* next) {
    // Whatever finishes the pending action ends a field's edit, also one
    // whose steps are undone (no pending action then).
    EndOpenEditUnlessOwned(next);
    if (Action* pending = GetPendingAction()) {
        pending->mFinished = true;
        // Marked first, so that a finish cannot start again from inside;
        // still removable by the filter form while its Finish runs.
        Action* outer = mFinishingAction;
        mFinishingAction = pending;
        try {
            pending->Finish(*this, next);
        } catch (...) {
            mFinishingAction = outer;
            throw;
        }
        mFinishingAction = outer;
    }
}

void ActionQueue::RemovePendingAction() {
    // Only a pending entry: with none, the newest entry is a finished or
    // undone one that must stay.
    if (GetPendingAction()) {
        mEntries.pop_front();
    }
}

void ActionQueue::RemovePendingAction(const ActionFilter& filter) {
    // The pending action, or the one being finished, and under it the
    // earlier steps of the same edit (a burst of typing in steps), finished
    // as they are.
    if (mUndoneCount > 0 || mEntries.empty()) {
        return;
    }
    Action* newest = mEntries.front().mAction.get();
    if (newest != GetPendingAction() && newest != mFinishingAction) {
        return;
    }
    while (!mEntries.empty() && filter(mEntries.front().mAction.get())) {
        if (mEntries.front().mAction.get() == mFinishingAction) {
            mFinishingAction = nullptr;
        }
        mEntries.pop_front();
    }
}

void ActionQueue::FoldRun(const ActionFilter& filter) {
    for (int32_t i = 0; i < mUndoneCount; ++i) {
        if (!filter(mEntries[static_cast<std::size_t>(i)].mAction.get())) {
            return;
        }
    }
    if (mUndoneCount > 0) {
        ExecuteRollbacks(mUndoneCount);
    }
    std::size_t run = 0;
    while (run < mEntries.size() && filter(mEntries[run].mAction.get())) {
        ++run;
    }
    if (run < 2) {
        return;
    }
    const bool finishing = mEntries.front().mAction.get() == mFinishingAction;
    mEntries.erase(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(run - 1));
    if (finishing) {
        mFinishingAction = mEntries.front().mAction.get();
    }
    BroadcastSerialNumberChanged();
}

void ActionQueue::OpenFieldEdit(OpenEdit& edit) {
    if (mOpenEdit == &edit) {
        return;
    }
    if (OpenEdit* before = std::exchange(mOpenEdit, nullptr)) {
        before->EndEdit();
    }
    mOpenEdit = &edit;
}

void ActionQueue::CloseFieldEdit(OpenEdit& edit) {
    if (mOpenEdit == &edit) {
        mOpenEdit = nullptr;
    }
}

void ActionQueue::EndOpenEditUnlessOwned(const Action* action) {
    if (mOpenEdit != nullptr && !mOpenEdit->Owns(action)) {
        // Closed first: the edit's own step goes through this queue.
        std::exchange(mOpenEdit, nullptr)->EndEdit();
    }
}

int32_t ActionQueue::RemoveRun(const ActionFilter& filter) {
    const uint32_t before = GetCurrentSerialNumber();
    int32_t removed = 0;
    while (!mEntries.empty() && filter(mEntries.front().mAction.get())) {
        // Owned here, so that a throwing Rollback still deletes it.
        std::unique_ptr<Action> action = std::move(mEntries.front().mAction);
        if (action.get() == mFinishingAction) {
            mFinishingAction = nullptr;
        }
        mEntries.pop_front();
        ++removed;
        if (mUndoneCount > 0) {
            --mUndoneCount;
            action->Rollback();
        }
    }
    if (GetCurrentSerialNumber() != before) {
        BroadcastSerialNumberChanged();
    }
    return removed;
}

void ActionQueue::FoldUndoneRun(const ActionFilter& filter) {
    std::size_t run = 0;
    while (run < mEntries.size() && static_cast<int32_t>(run) < mUndoneCount &&
           filter(mEntries[run].mAction.get())) {
        ++run;
    }
    if (run < 2) {
        return;
    }
    // The newest holds the text after the whole run; redone, it puts that
    // back, and undone again it puts back the text before the run.
    mEntries.erase(mEntries.begin() + 1, mEntries.begin() + static_cast<std::ptrdiff_t>(run));
    mUndoneCount -= static_cast<int32_t>(run - 1);
}

void ActionQueue::PerformUndone(String name, std::unique_ptr<Action> action) {
    assert(action);
    Action* performed = action.get();
    PerformAction(std::move(name), std::move(action));
    // Undone as an Undo undoes, mementos and all, so that its redo and any
    // later undo act as on an action done and undone.
    performed->Undo();
    performed->RestoreMementos();
    ++mUndoneCount;
    BroadcastSerialNumberChanged();
}

Action* ActionQueue::GetNewestAction() const {
    return mEntries.empty() ? nullptr : mEntries.front().mAction.get();
}

void ActionQueue::ReplacePendingAction(String name, std::unique_ptr<Action> action) {
    assert(action);
    // With undone entries there is no pending action, and the new entry
    // must not end up in front of the undone ones.
    if (mUndoneCount > 0) {
        ExecuteRollbacks(mUndoneCount);
    }
    RemovePendingAction();
    PerformAction(std::move(name), std::move(action));
    BroadcastSerialNumberChanged();
}

void ActionQueue::ReplacePendingAction(String name, std::unique_ptr<Action> action,
                                       const ActionFilter& filter) {
    assert(action);
    if (mUndoneCount > 0) {
        ExecuteRollbacks(mUndoneCount);
    }
    RemovePendingAction(filter);
    PerformAction(std::move(name), std::move(action));
    BroadcastSerialNumberChanged();
}

void ActionQueue::CommitAllActions() {
    if (mUndoneCount > 0) {
        ExecuteRollbacks(mUndoneCount);
    } else {
        FinishPendingAction(nullptr);
    }
    ExecuteCommits(GetEntryCount());
}

void ActionQueue::CantUndo() {
    CommitAllActions();
    mBaseSerialNumber = mNextSerialNumber++;
    BroadcastSerialNumberChanged();
}

void ActionQueue::Unimplemented() {
    CantUndo();
}

void ActionQueue::SetMaximumQueueSize(int32_t size) {
    size = std::max(size, int32_t{1});
    int32_t surplus = GetEntryCount() - size;
    if (surplus > 0) {
        ExecuteRollbacks(std::min(surplus, mUndoneCount));
        int32_t commits = GetEntryCount() - size;
        if (commits > 0) {
            ExecuteCommits(commits);
        }
    }
    mMaximumQueueSize = size;
}

void ActionQueue::PerformAction(String name, std::unique_ptr<Action> action) {
    Action* previous = mPerformingAction;
    mPerformingAction = action.get();
    try {
        action->Do();
    } catch (...) {
        mPerformingAction = previous;
        throw;
    }
    mPerformingAction = previous;
    // The number is taken only once Do has succeeded: a failed action leaves
    // the current serial number as it was.
    uint32_t serialNumber = mNextSerialNumber++;
    mEntries.emplace_front(std::move(name), serialNumber, std::move(action));
}

void ActionQueue::ExecuteRollbacks(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Owned here, so that a throwing Rollback still deletes it.
        std::unique_ptr<Action> action = std::move(mEntries.front().mAction);
        mEntries.pop_front();
        --mUndoneCount;
        action->Rollback();
    }
}

void ActionQueue::ExecuteCommits(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        mBaseSerialNumber = mEntries.back().mSerialNumber;
        std::unique_ptr<Action> action = std::move(mEntries.back().mAction);
        mEntries.pop_back();
        action->Commit();
    }
}

void ActionQueue::BroadcastSerialNumberChanged() {
    Broadcast(&ActionQueueMonitor::ActionQueueSerialNumberChanged);
}
