// Moving a task with its section: anywhere in the outline (a drag, a
// script), and the four keyboard moves, whose CanDo finds where the task
// goes.
#pragma once

#include "Engine/AncestorState.h"
#include "Engine/Wish.h"
#include "Platform/Action.h"

class Context;

class MoveTaskAction : public Action {
public:
    // A null new previous task moves the section to the top of the outline.
    MoveTaskAction(Context& context, Wish wish, Wish newPrevious, int newLevel);

    void Do() override;
    void Undo() override;
    void Redo() override;

protected:
    MoveTaskAction(Wish wish, Wish newPrevious, int newLevel);

private:
    Wish mWish;
    Wish mOldPrevious;
    int mOldLevel;
    Wish mNewPrevious;
    int mNewLevel;
    // The old and the new parents' bullets, before and after the move.
    AncestorState mBefore;
    AncestorState mAfterDo;
};

class MoveTaskUpAction : public MoveTaskAction {
public:
    explicit MoveTaskUpAction(Wish wish);
    static bool CanDo(const Wish& wish);
    static bool CanDo(const Wish& wish, Wish& newPrevious, int& newLevel);
};

class MoveTaskDownAction : public MoveTaskAction {
public:
    explicit MoveTaskDownAction(Wish wish);
    static bool CanDo(const Wish& wish);
    static bool CanDo(const Wish& wish, Wish& newPrevious, int& newLevel);
};

class MoveTaskLeftAction : public MoveTaskAction {
public:
    explicit MoveTaskLeftAction(Wish wish);
    static bool CanDo(const Wish& wish);
    static bool CanDo(const Wish& wish, Wish& newPrevious, int& newLevel);
};

class MoveTaskRightAction : public MoveTaskAction {
public:
    explicit MoveTaskRightAction(Wish wish);
    static bool CanDo(const Wish& wish);
    static bool CanDo(const Wish& wish, Wish& newPrevious, int& newLevel);
};
