// The undo and redo history of one data set or text view. It performs
// actions, keeps them for undo and redo, lets the newest absorb the next
// one, and commits the oldest when it is full. Each performed state has a
// serial number; the queue is the channel on which it announces changes of
// that number.
#pragma once

#include "Platform/ActionQueueMonitor.h"
#include "Platform/String.h"
#include "Platform/UIChannel.h"

#include <cstdint>
#include <deque>
#include <memory>

class Action;
class ActionFilter;
class OpenEdit;

class ActionQueue : public UIChannel<ActionQueueMonitor> {
public:
    // One entry of the history.
    struct Info {
        Info(MacFramework::String name, uint32_t serialNumber, std::unique_ptr<Action> action);

        MacFramework::String mName;
        uint32_t mSerialNumber;
        std::unique_ptr<Action> mAction;
    };

    // A size below 1 is taken as 1.
    explicit ActionQueue(int32_t maximumQueueSize);
    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;
    // Deletes the actions, newest first, neither committed nor rolled back.
    ~ActionQueue() override;

    // Drops the redo history, lets the pending action absorb the new one or
    // finishes it, commits the oldest entries beyond the maximum size, runs
    // the action's Do and pushes it under the name (what the Edit menu shows)
    // with a new serial number, then broadcasts. The queue owns the action in
    // every outcome; when Do throws the action is deleted, no entry is added
    // and the exception propagates.
    void Perform(MacFramework::String name, std::unique_ptr<Action> action);
    // Performs the action under its own GetName.
    void Perform(std::unique_ptr<Action> action);

    // Undoes the newest entry that is not undone, if any.
    void Undo();
    // Redoes the oldest undone entry, if any.
    void Redo();

    // The name of the entry that Undo (Redo) would undo (redo); false, with
    // the name left alone, when there is none.
    bool CurrentUndoActionName(MacFramework::String& name) const;
    bool CurrentRedoActionName(MacFramework::String& name) const;
    // The text of the Edit menu's Undo (Redo) item, "Undo <name>" or
    // "Can't Undo"; returns whether the item is enabled.
    bool GetUndoMenuText(MacFramework::String& text) const;
    bool GetRedoMenuText(MacFramework::String& text) const;

    // The serial number of the newest entry that is not undone; the base
    // serial number when there is none.
    uint32_t GetCurrentSerialNumber() const;

    // The newest action while nothing is undone and it is not finished: the
    // one that may still absorb or be replaced by what the user does next.
    Action* GetPendingAction() const;
    // Marks the pending action finished and calls its Finish, if there is
    // one.
    void FinishPendingAction(Action* next);
    // Removes the pending action, if any, and deletes it without Commit or
    // Rollback.
    void RemovePendingAction();
    // Removes the pending action, and the entries under it, while the filter
    // accepts them: the steps of one edit, finished or not. Called from the
    // Finish of the action being finished, it can remove that action too:
    // a field's typing gives way to its owner's own step.
    void RemovePendingAction(const ActionFilter& filter);
    // Folds the run of newest entries that the filter accepts (one burst of
    // typing, in steps) into the oldest of them, which then undoes the whole
    // burst; the newer ones go, deleted without Commit or Rollback. Undone
    // entries of the run are rolled back first; with another undone entry
    // nothing changes. Called from the Finish of the action being finished,
    // which may go with the run, the entry left takes over as the action
    // being finished, so that the filter form of RemovePendingAction can
    // still remove it.
    void FoldRun(const ActionFilter& filter);
    // Rolls back the undone entries, removes the pending action (with a
    // filter: the pending actions it accepts), performs the new action and
    // pushes it without committing anything, then broadcasts.
    void ReplacePendingAction(MacFramework::String name, std::unique_ptr<Action> action);
    void ReplacePendingAction(MacFramework::String name, std::unique_ptr<Action> action,
                              const ActionFilter& filter);

    // Rolls back the undone entries, or else finishes the pending action,
    // then commits every entry, oldest first. The current serial number does
    // not change.
    void CommitAllActions();
    // For data that changed in a way that cannot be undone: commits
    // everything and moves the current serial number to one never used
    // before, then broadcasts.
    void CantUndo();
    // For an edit that has no undo: the same as CantUndo.
    void Unimplemented();

    // The edit of a text field under way, whose typing steps are the newest
    // entries: before the history performs, finishes or redoes anything that
    // is not one of its steps, or undoes past them, the edit ends. One at a
    // time: opening an edit ends the one open before.
    void OpenFieldEdit(OpenEdit& edit);
    // The edit has ended (no effect when another one is open).
    void CloseFieldEdit(OpenEdit& edit);
    OpenEdit* GetOpenFieldEdit() const { return mOpenEdit; }
    // Removes the newest entries that the filter accepts, done or undone (an
    // undone one is rolled back): the typing steps of an edit that ended.
    // Returns how many went.
    int32_t RemoveRun(const ActionFilter& filter);
    // Keeps, of the newest entries that the filter accepts, all of them
    // undone, only the newest: redone, it gives back the whole run.
    void FoldUndoneRun(const ActionFilter& filter);
    // Performs the action and undoes it at once: a new entry in front of the
    // history that only Redo does. The current state stays as it was.
    void PerformUndone(MacFramework::String name, std::unique_ptr<Action> action);
    // The newest entry's action, done or undone; null when there is none.
    Action* GetNewestAction() const;
    // How many of the newest entries are undone.
    int32_t GetUndoneCount() const { return mUndoneCount; }

    // Rolls back undone entries, as far as the surplus reaches, and commits
    // the oldest entries down to the new size. A size below 1 is taken as 1.
    void SetMaximumQueueSize(int32_t size);
    int32_t GetMaximumQueueSize() const { return mMaximumQueueSize; }

    // The action whose Do is running, or null; records attach their
    // mementos to it.
    Action* GetPerformingAction() const { return mPerformingAction; }
    // The action that Undo or Redo acted on, while the monitors hear that it
    // was undone or redone; null at any other time.
    Action* GetUndoneOrRedoneAction() const { return mUndoneOrRedone; }

private:
    bool CanUndo() const;
    bool CanRedo() const;
    // Whether the entry at the index (in mEntries) still holds the action:
    // its own Undo or Redo may have changed the history.
    bool HoldsAt(int32_t index, const Action* action) const;
    int32_t GetEntryCount() const { return static_cast<int32_t>(mEntries.size()); }
    // Runs Do with the action as the performing action and pushes it.
    void PerformAction(MacFramework::String name, std::unique_ptr<Action> action);
    void ExecuteRollbacks(int32_t count);
    void ExecuteCommits(int32_t count);
    void BroadcastSerialNumberChanged();
    // Ends the open field edit, unless the action is one of its steps.
    void EndOpenEditUnlessOwned(const Action* action);
    // Tells the monitors of an undo or redo of the action (null when the
    // history no longer holds it).
    void BroadcastUndidOrRedid(Action* action);

    // Newest first.
    std::deque<Info> mEntries;
    int32_t mUndoneCount = 0;
    int32_t mMaximumQueueSize;
    Action* mPerformingAction = nullptr;
    Action* mUndoneOrRedone = nullptr;
    // The action whose Finish is running, while it is still the newest
    // entry.
    Action* mFinishingAction = nullptr;
    OpenEdit* mOpenEdit = nullptr;
    uint32_t mNextSerialNumber = 1;
    uint32_t mBaseSerialNumber = 0;
};
