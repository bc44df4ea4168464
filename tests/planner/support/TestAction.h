// An undoable action for tests: Do runs the given function, Undo restores
// the mementos that records attached while it ran.
#pragma once

#include "Platform/Action.h"

#include <functional>
#include <utility>

namespace TestSupport {

class TestAction : public Action {
public:
    explicit TestAction(std::function<void()> work, int* mementos = nullptr)
        : mWork(std::move(work))
        , mMementos(mementos) {}

    void Do() override {
        mWork();
        if (mMementos) {
            *mMementos = CountMementos();
        }
    }
    void Redo() override { mWork(); }
    void Undo() override { RestoreMementos(); }

private:
    std::function<void()> mWork;
    int* mMementos;
};

} // namespace TestSupport
