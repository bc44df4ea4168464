/*
 * Passes every call on to two owned actions, neither checked for null. An exception from the
 * action called first keeps the other from being called at all.
 */
#include "Platform/SequentialAction.h"

SequentialAction::SequentialAction(std::unique_ptr<Action> first, std::unique_ptr<Action> second)
    : mFirst(std::move(first))
    , mSecond(std::move(second)) {}

void SequentialAction::Do() {
    mFirst->Do();
    mSecond->Do();
}

void SequentialAction::Redo() {
    mFirst->Redo();
    mSecond->Redo();
}

void SequentialAction::Undo() {
    mSecond->Undo();
    mFirst->Undo();
}

void SequentialAction::Commit() {
    mFirst->Commit();
    mSecond->Commit();
}

void SequentialAction::Rollback() {
    mSecond->Rollback();
    mFirst->Rollback();
}
