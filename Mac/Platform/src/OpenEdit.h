// The edit of one text field while it is under way: its typing steps are
// the newest entries of an undo history, done or undone, and the history
// lets the edit end before it does anything that is not one of them.
#pragma once

class Action;

class OpenEdit {
public:
    OpenEdit() = default;
    OpenEdit(const OpenEdit&) = delete;
    OpenEdit& operator=(const OpenEdit&) = delete;
    virtual ~OpenEdit() = default;

    // Whether the action is one of the edit's typing steps.
    virtual bool Owns(const Action* action) const = 0;
    // Something else is about to be performed, redone or finished: the
    // edit ends, and what the field shows is kept.
    virtual void EndEdit() = 0;
    // Undo is about to go past the edit's steps, all of them undone: the
    // edit ends, and what was typed stays in the history, to be redone.
    virtual void EndEditBeforeUndoingPast() = 0;
    // The history goes away while the edit is open.
    virtual void HistoryGone() = 0;
};
