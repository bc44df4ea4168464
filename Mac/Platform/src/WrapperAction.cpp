/*
 * Each call is passed to the inner action if there is one; without it the calls do nothing, the
 * name is empty and merging is refused.
 */
#include "Platform/WrapperAction.h"

WrapperAction::WrapperAction(std::unique_ptr<Action> inner)
    : mInner(std::move(inner)) {}

void WrapperAction::Do() {
    if (mInner) {
        mInner->Do();
    }
}

void WrapperAction::Redo() {
    if (mInner) {
        mInner->Redo();
    }
}

void WrapperAction::Undo() {
    if (mInner) {
        mInner->Undo();
    }
}

void WrapperAction::Commit() {
    if (mInner) {
        mInner->Commit();
    }
}

void WrapperAction::Rollback() {
    if (mInner) {
        mInner->Rollback();
    }
}

MacFramework::String WrapperAction::GetName() const {
    return mInner ? mInner->GetName() : MacFramework::String();
}

bool WrapperAction::Merge(Action* next) {
    // A null next also ends here, because dynamic_cast then yields null.
    auto* wrapper = dynamic_cast<WrapperAction*>(next);
    if (!wrapper || !mInner) {
        return false;
    }
    // The inner action receives a borrowed pointer, which is null when the other wrapper is empty;
    // next keeps ownership of its action.
    return mInner->Merge(wrapper->mInner.get());
}
