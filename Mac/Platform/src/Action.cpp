/*
 * Supplies the do-nothing defaults of an action and keeps its mementos in a singly linked chain,
 * where each node owns the next.
 */
#include "Platform/Action.h"

Action::Memento::~Memento() = default;

Action::~Action() {
    // One memento at a time: a long list must not recurse through its links.
    while (mMementos) {
        mMementos = std::move(mMementos->mNext);
    }
}

void Action::Finish(ActionQueue&, Action*) {}

void Action::Commit() {}

void Action::Rollback() {}

bool Action::Merge(Action*) {
    return false;
}

MacFramework::String Action::GetName() const {
    return MacFramework::String();
}

void Action::AttachMemento(std::unique_ptr<Memento> memento) {
    // The old chain moves into the new node first; replacing the head before that would delete it.
    // Attaching A, then B gives B, A.
    memento->mNext = std::move(mMementos);
    mMementos = std::move(memento);
}

int Action::CountMementos() const {
    int count = 0;
    for (const Memento* memento = mMementos.get(); memento; memento = memento->mNext.get()) {
        ++count;
    }
    return count;
}

void Action::RestoreMementos() {
    for (Memento* memento = mMementos.get(); memento; memento = memento->mNext.get()) {
        memento->Restore();
    }
}
