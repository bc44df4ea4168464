#include "Mac/Interface/WishList/UICheckBoxAction.h"

#include "Mac/Interface/WishList/CompletedTaskHook.h"
#include "storage/DesktopContext.h"

WishList::UICheckBoxAction::UICheckBoxAction(DesktopContext& context, Wish wish, WishList& list)
    : mWish(wish)
    , mList(list.GetLifetime())
    , mCheckBoxAction(context, std::move(wish)) {}

WishList::UICheckBoxAction::~UICheckBoxAction() = default;

void WishList::UICheckBoxAction::Do() {
    mCheckBoxAction.Do();
    RunAppleScript();
}

void WishList::UICheckBoxAction::Redo() {
    mCheckBoxAction.Redo();
    RunAppleScript();
}

void WishList::UICheckBoxAction::Undo() {
    mCheckBoxAction.Undo();
}

void WishList::UICheckBoxAction::RunAppleScript() {
    const std::shared_ptr<WishList*> list = mList.lock();
    if (!list || *list == nullptr) {
        return;
    }
    CompletedTaskHook::Run(mWish, (*list)->GetControlWindowRef());
}
