// An undoable edit. The action queue runs it, keeps it for undo and redo,
// and finally commits it or rolls it back.
#pragma once

#include "Platform/String.h"

#include <memory>

class ActionQueue;

class Action {
public:
    // The old value of some bookkeeping state (a modification stamp, a
    // scheduled time) that a record saved while the action's Do ran.
    // Restored after the action's own Undo.
    class Memento {
    public:
        Memento() = default;
        Memento(const Memento&) = delete;
        Memento& operator=(const Memento&) = delete;
        virtual ~Memento();

        virtual void Restore() = 0;

    private:
        friend class Action;
        std::unique_ptr<Memento> mNext;
    };

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action();

    virtual void Do() = 0;
    // Called once, when the next action arrives (given as next) or editing
    // ends (next is null).
    virtual void Finish(ActionQueue& queue, Action* next);
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // The action fell off the back of the undo history.
    virtual void Commit();
    // The action was undone and is being discarded.
    virtual void Rollback();
    // While pending, asked to absorb the next action; true means the next
    // action has been absorbed and will be deleted unperformed.
    virtual bool Merge(Action* next);
    // The name the Edit menu shows; most actions leave it to whoever
    // performs them and return the empty string.
    virtual MacFramework::String GetName() const;

    // Puts the memento at the head of the list; the action owns it.
    void AttachMemento(std::unique_ptr<Memento> memento);
    // Restores every memento, the most recently attached first. The queue
    // calls it after Undo; an action that restores them within its Undo
    // (where it holds back what the views hear) answers this with nothing.
    virtual void RestoreMementos();
    // How many mementos are attached.
    int CountMementos() const;

    bool IsFinished() const { return mFinished; }

private:
    friend class ActionQueue;

    std::unique_ptr<Memento> mMementos;
    bool mFinished = false;
};
