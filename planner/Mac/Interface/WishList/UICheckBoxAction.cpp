/*
 * Wraps the data model's check-off: the wrapped action runs first, so if it throws, the
 * completed-task script is not started.
 */
#include "Mac/Interface/WishList/UICheckBoxAction.h"

#include "Mac/Interface/WishList/CompletedTaskHook.h"
#include "storage/DesktopContext.h"

namespace Vantrell::Merrow::Interface {

// Members initialise in declaration order, so mWish copies the task before mCheckBoxAction,
// declared last, moves from the parameter.
WishList::UICheckBoxAction::UICheckBoxAction(DesktopContext& context, Wish wish, WishList& list)
    : mWish(wish)
    , mList(list.GetLifetime())
    , mCheckBoxAction(context, std::move(wish)) {}

WishList::UICheckBoxAction::~UICheckBoxAction() = default;

void WishList::UICheckBoxAction::Do() {
    mCheckBoxAction.Do();
    RunCompletedTaskScript();
}

void WishList::UICheckBoxAction::Redo() {
    mCheckBoxAction.Redo();
    RunCompletedTaskScript();
}

void WishList::UICheckBoxAction::Undo() {
    mCheckBoxAction.Undo();
}

void WishList::UICheckBoxAction::RunCompletedTaskScript() {
    const std::shared_ptr<WishList*> list = mList.lock();
    // The shared pointer may still lock while the WishList* it holds is null, so both are tested.
    if (!list || *list == nullptr) {
        return;
    }
    CompletedTaskHook::Run(mWish, (*list)->GetControlWindowRef());
}

} // namespace Vantrell::Merrow::Interface
