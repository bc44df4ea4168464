// An action that forwards everything to an inner action it owns; two
// wrappers merge when their inner actions do.
#pragma once

#include "Platform/Action.h"

#include <memory>

class WrapperAction : public Action {
public:
    // A wrapper without inner action does nothing.
    explicit WrapperAction(std::unique_ptr<Action> inner);

    void Do() override;
    void Redo() override;
    void Undo() override;
    void Commit() override;
    void Rollback() override;
    // False unless next is also a wrapper; then the inner actions decide.
    bool Merge(Action* next) override;
    MacFramework::String GetName() const override;

    Action* GetInnerAction() const { return mInner.get(); }

private:
    std::unique_ptr<Action> mInner;
};
