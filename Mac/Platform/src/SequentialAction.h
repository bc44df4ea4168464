// Two actions performed as one: done first then second, undone second then
// first.
#pragma once

#include "Platform/Action.h"

#include <memory>

class SequentialAction : public Action {
public:
    SequentialAction(std::unique_ptr<Action> first, std::unique_ptr<Action> second);

    void Do() override;
    void Redo() override;
    void Undo() override;
    void Commit() override;
    void Rollback() override;

private:
    std::unique_ptr<Action> mFirst;
    std::unique_ptr<Action> mSecond;
};
