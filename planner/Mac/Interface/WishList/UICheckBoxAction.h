// WishList::UICheckBoxAction: ticking or unticking a task's check box in a
// list, as one undoable step: the data model's check-off, then the user's
// completed-task script. Doing and redoing run the script; undoing does not.
#pragma once

#include "Engine/CheckBoxAction.h"
#include "Engine/Wish.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Platform/Action.h"

#include <memory>

class DesktopContext;

namespace Vantrell::Merrow::Interface {

class WishList::UICheckBoxAction : public Action {
public:
    UICheckBoxAction(DesktopContext& context, Wish wish, WishList& list);
    ~UICheckBoxAction() override;

    void Do() override;
    void Redo() override;
    void Undo() override;

    // Runs the user's completed-task script (Actions.scpt: any executable
    // program) for the task, its error sheet on the list's window. The
    // action holds the list weakly: once the list is gone (its window closed
    // while the step stays in the undo queue), nothing runs.
    void RunCompletedTaskScript();

private:
    Wish mWish;
    std::weak_ptr<WishList*> mList;
    CheckBoxAction mCheckBoxAction;
};

} // namespace Vantrell::Merrow::Interface
