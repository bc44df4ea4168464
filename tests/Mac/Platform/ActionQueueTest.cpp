// The undo queue: serial numbers, trimming, merging and pending actions,
// failing actions, mementos, commit and rollback, and the composite actions.
#include "Platform/ActionQueue.h"
#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/ActionQueueMonitor.h"
#include "Platform/OpenEdit.h"
#include "Platform/SequentialAction.h"
#include "Platform/String.h"
#include "Platform/WrapperAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using MacFramework::String;
using Journal = std::vector<std::string>;

// Writes "name:event" for everything the queue does with it; its own name
// is what it offers the Edit menu.
class TestAction : public Action {
public:
    // The journal is kept by reference, and the destructor writes to it as well, so it must
    // outlive the action, including one that a queue still owns.
    TestAction(std::string name, Journal& journal)
        : mName(std::move(name))
        , mJournal(journal) {}
    ~TestAction() override { Note("delete"); }

    // The event is noted before the throw, so a failing call still shows up in the journal. Commit
    // and Rollback follow the same pattern.
    void Do() override {
        Note("do");
        if (mFailIn == "do") {
            throw std::runtime_error("do failed");
        }
    }
    void Finish(ActionQueue&, Action* next) override {
        // The cast gives null both for a null next and for an action that is not a TestAction, so
        // "finish>none" covers either case.
        auto* nextAction = dynamic_cast<TestAction*>(next);
        Note("finish>" + (nextAction ? nextAction->mName : std::string("none")));
    }
    void Redo() override { Note("redo"); }
    void Undo() override { Note("undo"); }
    void Commit() override {
        Note("commit");
        if (mFailIn == "commit") {
            throw std::runtime_error("commit failed");
        }
    }
    void Rollback() override {
        Note("rollback");
        if (mFailIn == "rollback") {
            throw std::runtime_error("rollback failed");
        }
    }
    String GetName() const override { return String::UTF8(mName); }
    bool Merge(Action* next) override {
        if (!mMerges) {
            // A refusal leaves no trace in the journal, so tests with ordinary actions never list
            // the merge that was tried before a finish.
            return false;
        }
        // A merge's changes belong to this action, so records must see it as
        // the performing action and attach their mementos to it.
        Note(mQueue && mQueue->GetPerformingAction() == this ? "merge as performing" : "merge");
        return dynamic_cast<TestAction*>(next) != nullptr;
    }

    void Note(const std::string& event) { mJournal.push_back(mName + ":" + event); }

    std::string mName;
    Journal& mJournal;
    // Names the step that throws: "do", "commit" or "rollback". Left empty, no step throws;
    // Finish, Redo and Undo do not look at it.
    std::string mFailIn;
    bool mMerges = false;
    // Set it to have Merge check that the queue reports this action as the performing one. While
    // it is null, an accepted merge is noted as plain "merge".
    const ActionQueue* mQueue = nullptr;
};

class CountingMonitor : public ActionQueueMonitor {
public:
    void ActionQueueSerialNumberChanged() override { ++mCalls; }
    int mCalls = 0;
};

class ActionQueueTest : public testing::Test {
protected:
    // The journal is declared before the queue so that it is destroyed after it: the queue's
    // destructor deletes the actions it still holds, and their destructors write here.
    Journal mJournal;
    // The limit of ten is what the trimming test counts on; a different size changes which action
    // is committed and when.
    ActionQueue mQueue{10};
    CountingMonitor mMonitor;

    void SetUp() override { mQueue.AddMonitor(&mMonitor); }

    // Returns the concrete type so that a test can set mFailIn, mMerges or mQueue before it hands
    // ownership to the queue.
    std::unique_ptr<TestAction> Make(const std::string& name) {
        return std::make_unique<TestAction>(name, mJournal);
    }
    void Perform(const std::string& name) { mQueue.Perform(Make(name)); }
    uint32_t Serial() const { return mQueue.GetCurrentSerialNumber(); }
    std::string UndoName() const {
        // "none" is the answer when the queue has no action to name, because the string then keeps
        // its starting value. RedoName works the same way.
        String name = String::UTF8("none");
        mQueue.CurrentUndoActionName(name);
        return name.to_utf8();
    }
    std::string RedoName() const {
        String name = String::UTF8("none");
        mQueue.CurrentRedoActionName(name);
        return name.to_utf8();
    }
};

TEST_F(ActionQueueTest, NewQueueHasNothingToUndoOrRedo) {
    EXPECT_EQ(Serial(), 0u);
    EXPECT_EQ(mQueue.GetPendingAction(), nullptr);
    // Undo and Redo on an empty queue must do nothing at all: no exception, no action called and
    // no broadcast to the monitor.
    mQueue.Undo();
    mQueue.Redo();
    EXPECT_EQ(mMonitor.mCalls, 0);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(ActionQueueTest, EditMenuNamesFollowUndoAndRedo) {
    String text;
    // The menu text is filled in even when the result is false, so the caller can show it on the
    // disabled item.
    EXPECT_FALSE(mQueue.GetUndoMenuText(text));
    EXPECT_EQ(text.to_utf8(), "Can't Undo");
    EXPECT_FALSE(mQueue.GetRedoMenuText(text));
    EXPECT_EQ(text.to_utf8(), "Can't Redo");

    // A name given to Perform wins over the action's own.
    mQueue.Perform(String::UTF8("Change Task Name"), Make("a"));
    // The percent signs would be swallowed or replaced if the name were used as a format string.
    // The name has to reach the menu text unchanged.
    Perform("50% Done %@");
    EXPECT_EQ(UndoName(), "50% Done %@");
    EXPECT_EQ(RedoName(), "none");
    EXPECT_TRUE(mQueue.GetUndoMenuText(text));
    EXPECT_EQ(text.to_utf8(), "Undo 50% Done %@");

    mQueue.Undo();
    EXPECT_EQ(UndoName(), "Change Task Name");
    EXPECT_TRUE(mQueue.GetRedoMenuText(text));
    EXPECT_EQ(text.to_utf8(), "Redo 50% Done %@");
    mQueue.Undo();
    EXPECT_EQ(UndoName(), "none");
    EXPECT_FALSE(mQueue.GetUndoMenuText(text));
    EXPECT_EQ(text.to_utf8(), "Can't Undo");
    EXPECT_EQ(RedoName(), "Change Task Name");

    // Both earlier entries are undone at this point. Performing a new action drops them, so there
    // is no name left for Redo.
    Perform("c");
    EXPECT_EQ(RedoName(), "none");
}

TEST_F(ActionQueueTest, SerialNumbersFollowDoUndoAndRedo) {
    Perform("a");
    Perform("b");
    Perform("c");
    EXPECT_EQ(Serial(), 3u);
    EXPECT_EQ(mMonitor.mCalls, 3);

    mQueue.Undo();
    EXPECT_EQ(Serial(), 2u);
    mQueue.Undo();
    mQueue.Undo();
    EXPECT_EQ(Serial(), 0u);
    mQueue.Undo(); // nothing left: no broadcast
    // Three performs and three undos that had an entry to work on make six broadcasts; the fourth
    // Undo adds none.
    EXPECT_EQ(mMonitor.mCalls, 6);
    mQueue.Redo();
    EXPECT_EQ(Serial(), 1u);
    EXPECT_EQ(mMonitor.mCalls, 7);
    // The pending action is undone without being finished first: c goes straight from "do" to
    // "undo", while a and b were finished when their successors arrived.
    EXPECT_EQ(mJournal, (Journal{"a:do", "a:finish>b", "b:do", "b:finish>c", "c:do", "c:undo",
                                 "b:undo", "a:undo", "a:redo"}));
}

TEST_F(ActionQueueTest, EleventhActionCommitsTheFirstBeforeItIsDone) {
    for (int i = 1; i <= 10; ++i) {
        Perform("a" + std::to_string(i));
    }
    mJournal.clear();
    Perform("a11");
    // Making room comes between finishing the newest entry and doing the new one. The oldest entry
    // is committed and deleted first, so the queue does not exceed its ten entries.
    EXPECT_EQ(mJournal, (Journal{"a10:finish>a11", "a1:commit", "a1:delete", "a11:do"}));
    EXPECT_EQ(Serial(), 11u);
    // Entries a2 to a11 remain, so ten undos step the serial number from 11 down to 1, and the
    // eleventh finds nothing to undo.
    for (int i = 0; i < 11; ++i) {
        mQueue.Undo();
    }
    // Ten entries could be undone; the state before them is the committed
    // first action's.
    EXPECT_EQ(Serial(), 1u);
    mQueue.Redo();
    EXPECT_EQ(Serial(), 2u);
}

TEST_F(ActionQueueTest, NewActionDiscardsTheRedoHistory) {
    Perform("a");
    Perform("b");
    mQueue.Undo();
    mJournal.clear();
    Perform("c");
    // Undone entries are rolled back before they are deleted, and all that happens before the new
    // action runs. There is no second finish for a, which was already finished when b was
    // performed.
    EXPECT_EQ(mJournal, (Journal{"b:rollback", "b:delete", "c:do"}));
    // Numbers are not reused: b had 2 and is gone, yet c gets 3. Undoing c then leads back to 1,
    // the number of a, so a serial number keeps identifying one state.
    EXPECT_EQ(Serial(), 3u);
    mJournal.clear();
    mQueue.Redo();
    EXPECT_TRUE(mJournal.empty());
    mQueue.Undo();
    EXPECT_EQ(Serial(), 1u);
}

TEST_F(ActionQueueTest, PendingActionAbsorbsTheNextOne) {
    auto typing = Make("typing");
    typing->mMerges = true;
    typing->mQueue = &mQueue;
    // The raw pointer stays valid after the move because the queue takes over the same object.
    TestAction* pending = typing.get();
    mQueue.Perform(std::move(typing));
    EXPECT_EQ(mQueue.GetPendingAction(), pending);
    mJournal.clear();

    Perform("more");
    // An absorbed action is deleted without its Do being called. The entry keeps its number and no
    // broadcast is sent, so the serial number stays at 1 and the monitor count at 1.
    EXPECT_EQ(mJournal, (Journal{"typing:merge as performing", "more:delete"}));
    EXPECT_EQ(mQueue.GetPerformingAction(), nullptr);
    EXPECT_EQ(Serial(), 1u);
    EXPECT_EQ(mMonitor.mCalls, 1);
    mQueue.Undo();
    EXPECT_EQ(Serial(), 0u); // the one entry
}

TEST_F(ActionQueueTest, PendingActionIsFinishedOnce) {
    Perform("a");
    mQueue.FinishPendingAction(nullptr);
    mQueue.FinishPendingAction(nullptr);
    EXPECT_EQ(mQueue.GetPendingAction(), nullptr);
    // The finish belongs to the moment an action stops being pending, so neither the second
    // FinishPendingAction nor this Perform may note another one for a.
    Perform("b"); // finds nothing pending to merge or finish
    EXPECT_EQ(mJournal, (Journal{"a:do", "a:finish>none", "b:do"}));
}

TEST_F(ActionQueueTest, ActionWhoseDoThrowsIsDeletedAndLeavesNoEntry) {
    Perform("a");
    Perform("b");
    mQueue.Undo();
    mJournal.clear();
    int calls = mMonitor.mCalls;

    auto failing = Make("failing");
    failing->mFailIn = "do";
    EXPECT_THROW(mQueue.Perform(std::move(failing)), std::runtime_error);
    // The redo history was dropped before Do ran, and stays dropped.
    EXPECT_EQ(mJournal, (Journal{"b:rollback", "b:delete", "failing:do", "failing:delete"}));
    EXPECT_EQ(Serial(), 1u);
    EXPECT_EQ(mMonitor.mCalls, calls);
    EXPECT_EQ(mQueue.GetPerformingAction(), nullptr);
    mJournal.clear();
    mQueue.Redo();
    EXPECT_TRUE(mJournal.empty());
    Perform("c");
    // a took 1 and b took 2. The failed action would have been next, but a number is used up only
    // once Do has succeeded, so c gets 3.
    EXPECT_EQ(Serial(), 3u); // the failed action took no number
}

TEST_F(ActionQueueTest, ThrowingRollbackOrCommitStillDeletesTheAction) {
    auto a = Make("a");
    a->mFailIn = "commit";
    mQueue.Perform(std::move(a));
    auto b = Make("b");
    b->mFailIn = "rollback";
    mQueue.Perform(std::move(b));
    mQueue.Undo();
    mJournal.clear();

    // The rollback of b throws before c is done, so c is deleted without a "do". The entry b must
    // be gone even so, or the next call would roll it back again.
    EXPECT_THROW(Perform("c"), std::runtime_error);
    EXPECT_EQ(mJournal, (Journal{"b:rollback", "b:delete", "c:delete"}));
    EXPECT_EQ(Serial(), 1u);
    mJournal.clear();
    // The same holds for a commit that throws: the entry is deleted, the exception reaches the
    // caller and the serial number stays at 1.
    EXPECT_THROW(mQueue.CommitAllActions(), std::runtime_error);
    EXPECT_EQ(mJournal, (Journal{"a:commit", "a:delete"}));
    EXPECT_EQ(Serial(), 1u);
}

// Attaches one memento per value to the performing action in Do, the way a
// record saves its old bookkeeping state.
class RememberingAction : public TestAction {
public:
    class Memento : public Action::Memento {
    public:
        Memento(std::string value, Journal& journal)
            : mValue(std::move(value))
            , mJournal(journal) {}
        void Restore() override { mJournal.push_back("restore " + mValue); }

        std::string mValue;
        Journal& mJournal;
    };

    RememberingAction(ActionQueue& queue, Journal& journal)
        : TestAction("edit", journal)
        , mQueue(queue) {}

    void Do() override {
        TestAction::Do();
        // ASSERT_EQ returns from Do when it fails, so no memento is attached to a wrong or null
        // action. It can be used here because Do returns void.
        ASSERT_EQ(mQueue.GetPerformingAction(), this);
        for (const char* value : {"stamp", "time", "place"}) {
            mQueue.GetPerformingAction()->AttachMemento(std::make_unique<Memento>(value, mJournal));
        }
    }

    // Hides the pointer of the same name in TestAction. That one stays null for this class.
    ActionQueue& mQueue;
};

TEST_F(ActionQueueTest, UndoRestoresMementosNewestFirstEveryTime) {
    mQueue.Perform(std::make_unique<RememberingAction>(mQueue, mJournal));
    EXPECT_EQ(mQueue.GetPerformingAction(), nullptr);
    mQueue.Undo();
    mQueue.Redo();
    mQueue.Undo();
    // The mementos come back in reverse order, after the action's own undo. Redo does not run Do,
    // so nothing is attached again, and the second undo has to restore the same three mementos.
    EXPECT_EQ(mJournal, (Journal{"edit:do", "edit:undo", "restore place", "restore time",
                                 "restore stamp", "edit:redo", "edit:undo", "restore place",
                                 "restore time", "restore stamp"}));
}

// Accepts the actions of one name.
class NameFilter : public ActionFilter {
public:
    explicit NameFilter(std::string name)
        : mName(std::move(name)) {}
    bool operator()(Action* action) const override {
        // The cast is unchecked, so this filter may be used only on queues whose actions all
        // derive from TestAction.
        return static_cast<TestAction*>(action)->mName == mName;
    }
    std::string mName;
};

TEST_F(ActionQueueTest, RemovePendingActionLeavesFinishedAndUndoneEntries) {
    Perform("a");
    mQueue.FinishPendingAction(nullptr);
    mQueue.RemovePendingAction();
    Perform("b");
    mQueue.Undo();
    // Neither call may reach past the undone b: the plain form must not take the finished a, and
    // the filter form must not take b although its name matches.
    mQueue.RemovePendingAction();
    mQueue.RemovePendingAction(NameFilter("b"));
    EXPECT_EQ(Serial(), 1u);
    mQueue.Redo();
    EXPECT_EQ(Serial(), 2u);
    // The filter is tested against the newest entry. That is b, so a stays although it matches
    // further down.
    mQueue.RemovePendingAction(NameFilter("a"));
    EXPECT_EQ(Serial(), 2u);
    // b has been undone and redone but never finished, so the filter form still takes it.
    mQueue.RemovePendingAction(NameFilter("b"));
    EXPECT_EQ(Serial(), 1u);
    EXPECT_EQ(mJournal.back(), "b:delete");
}

// The steps of one edit (typing in steps) go together under the pending
// one, and fold into their oldest, also when the newest was undone; finished
// steps with nothing pending stay for the next edit.
TEST_F(ActionQueueTest, AnEditsStepsGoTogetherAndFoldIntoTheirOldest) {
    Perform("a");
    Perform("typing");
    Perform("typing");
    // Both typing steps go with one call, although the first was already finished when the second
    // arrived. The run ends at a, which does not match.
    mQueue.RemovePendingAction(NameFilter("typing"));
    EXPECT_EQ(UndoName(), "a");

    Perform("typing");
    mQueue.FinishPendingAction(nullptr);
    // Here the single typing step is finished and nothing is pending, so the same call leaves it
    // alone.
    mQueue.RemovePendingAction(NameFilter("typing"));
    EXPECT_EQ(UndoName(), "typing");

    Perform("typing");
    Perform("typing");
    mQueue.Undo();
    mJournal.clear();
    // The run is now three steps, the newest of them undone. That one is rolled back and deleted,
    // the middle one is just deleted, and the oldest stays, so a single Undo gets back to a.
    mQueue.FoldRun(NameFilter("typing"));
    EXPECT_EQ(mJournal, (Journal{"typing:rollback", "typing:delete", "typing:delete"}));
    EXPECT_EQ(RedoName(), "none");
    mQueue.Undo();
    EXPECT_EQ(UndoName(), "a");
    mQueue.FoldRun(NameFilter("a")); // another undone entry: nothing changes
    EXPECT_EQ(RedoName(), "typing");
}

// A field's edit open on the queue: its steps are the actions named
// "typing"; it notes how it was ended.
class TypingEdit : public OpenEdit {
public:
    explicit TypingEdit(Journal& journal)
        : mJournal(journal) {}
    bool Owns(const Action* action) const override {
        // The cast also turns a null action into "not owned", so the queue may ask about any
        // action or none.
        const auto* test = dynamic_cast<const TestAction*>(action);
        return test != nullptr && test->mName == "typing";
    }
    void EndEdit() override { mJournal.push_back("edit:end"); }
    // Journaled differently from EndEdit so that the test can tell which of the two endings the
    // queue chose.
    void EndEditBeforeUndoingPast() override { mJournal.push_back("edit:end before undo"); }
    void HistoryGone() override { mJournal.push_back("edit:history gone"); }

private:
    Journal& mJournal;
};

// The edit under way ends before anything but its own steps is performed,
// finished, redone, or undone past its steps; then the queue forgets it.
TEST_F(ActionQueueTest, AFieldsOpenEditEndsBeforeAnythingElseTouchesTheHistory) {
    TypingEdit edit(mJournal);
    const auto open = [&] {
        mQueue.OpenFieldEdit(edit);
        // Cleared after opening, so that the ending of an edit that was still open does not show
        // up in the checks that follow.
        mJournal.clear();
    };
    Perform("a");
    Perform("typing");
    open();
    Perform("typing"); // its own step: the edit goes on
    EXPECT_EQ(mQueue.GetOpenFieldEdit(), &edit);
    mJournal.clear();
    Perform("b");
    // The edit must end before the queue touches the history, hence the check that its entry is
    // the first one, ahead of the finish of the pending typing.
    EXPECT_EQ(mJournal.front(), "edit:end");
    EXPECT_EQ(mQueue.GetOpenFieldEdit(), nullptr);

    open();
    mQueue.FinishPendingAction(nullptr);
    EXPECT_EQ(mJournal.front(), "edit:end");

    Perform("typing");
    open();
    mQueue.Undo(); // its own step
    EXPECT_EQ(mQueue.GetOpenFieldEdit(), &edit);
    mQueue.Undo(); // past it
    // Undoing the edit's own step leaves it open. The next Undo would reach b, which it does not
    // own, so the edit is told first and b is undone afterwards.
    EXPECT_EQ(mJournal, (Journal{"typing:undo", "edit:end before undo", "b:undo"}));

    mQueue.Redo();
    open();
    mQueue.Redo(); // its own step
    EXPECT_TRUE(mJournal == Journal{"typing:redo"});
    Perform("typing");
    mQueue.Undo();
    Perform("c"); // another edit ends it and drops its undone step
    open();
    mQueue.CloseFieldEdit(edit);
    Perform("d");
    // A closed edit is simply forgotten: the first entry is the finish of c and not an "edit:end".
    EXPECT_EQ(mJournal.front(), "c:finish>d");

    // Opening another edit ends the one open.
    TypingEdit other(mJournal);
    open();
    mQueue.OpenFieldEdit(other);
    EXPECT_EQ(mJournal, (Journal{"edit:end"}));
    // The queue refers to the edit object itself, and this local one is destroyed before the
    // fixture's queue, so it has to be closed first.
    mQueue.CloseFieldEdit(other);
    {
        // A queue destroyed with an edit still open tells that edit its history is gone, instead
        // of asking it to end.
        ActionQueue gone(10);
        gone.OpenFieldEdit(edit);
        mJournal.clear();
    }
    EXPECT_EQ(mJournal, (Journal{"edit:history gone"}));
}

// An edit's steps, done and undone, go together; undone, the newest alone
// can stay, and redone it gives back the whole run. An action performed
// undone is there only for Redo.
TEST_F(ActionQueueTest, AnEditsStepsGoOrFoldAndAnActionCanBePerformedUndone) {
    Perform("a");
    Perform("typing");
    mQueue.FinishPendingAction(nullptr);
    Perform("typing");
    Perform("typing");
    mQueue.Undo();
    mJournal.clear();
    const int calls = mMonitor.mCalls;
    // The count covers finished, pending and undone steps alike. Only the undone one needs a
    // rollback, and the whole removal sends one broadcast.
    EXPECT_EQ(mQueue.RemoveRun(NameFilter("typing")), 3);
    EXPECT_EQ(mJournal,
              (Journal{"typing:rollback", "typing:delete", "typing:delete", "typing:delete"}));
    EXPECT_EQ(UndoName(), "a");
    EXPECT_EQ(RedoName(), "none");
    EXPECT_EQ(Serial(), 1u);
    EXPECT_EQ(mMonitor.mCalls, calls + 1);
    EXPECT_EQ(mQueue.RemoveRun(NameFilter("typing")), 0);

    Perform("typing");
    mQueue.FinishPendingAction(nullptr);
    Perform("typing");
    mQueue.Undo();
    mQueue.Undo();
    mJournal.clear();
    // Both steps are undone. The older one is deleted without a rollback, and the newest stays as
    // the one entry for Redo.
    mQueue.FoldUndoneRun(NameFilter("typing"));
    EXPECT_EQ(mJournal, (Journal{"typing:delete"}));
    EXPECT_EQ(mQueue.GetUndoneCount(), 1);
    EXPECT_EQ(UndoName(), "a");
    mQueue.Redo();
    EXPECT_EQ(UndoName(), "typing");
    mQueue.Undo();
    EXPECT_EQ(UndoName(), "a");

    mQueue.RemoveRun(NameFilter("typing"));
    const uint32_t serial = Serial();
    mJournal.clear();
    mQueue.PerformUndone(String::UTF8("name"), Make("name"));
    // The action is done and undone at once, so it ends up as an undone entry while the serial
    // number and the undo name stay as they were.
    EXPECT_EQ(mJournal, (Journal{"name:do", "name:undo"}));
    EXPECT_EQ(Serial(), serial);
    EXPECT_EQ(UndoName(), "a");
    EXPECT_EQ(RedoName(), "name");
    // The newest action is the last entry in the queue, even when that entry is undone.
    EXPECT_EQ(static_cast<TestAction*>(mQueue.GetNewestAction())->mName, "name");
    mQueue.Redo();
    EXPECT_EQ(UndoName(), "name");
    EXPECT_EQ(mJournal.back(), "name:redo");
}

TEST_F(ActionQueueTest, ReplacePendingActionSwapsTheNewestEntry) {
    Perform("a");
    Perform("typing");
    mJournal.clear();
    int calls = mMonitor.mCalls;
    mQueue.ReplacePendingAction(String::UTF8("Change Task Name"), Make("name"),
                                NameFilter("typing"));
    // The old entry is deleted without undo, rollback or finish, and before the new action is
    // done. The new one gets a fresh number, 3 instead of 2, and the swap counts as one broadcast.
    EXPECT_EQ(mJournal, (Journal{"typing:delete", "name:do"}));
    EXPECT_EQ(Serial(), 3u);
    EXPECT_EQ(UndoName(), "Change Task Name");
    EXPECT_EQ(mMonitor.mCalls, calls + 1);

    mQueue.ReplacePendingAction(String::UTF8("Plain"), Make("plain"));
    EXPECT_EQ(UndoName(), "Plain");
    mQueue.Undo();
    // Both replacements took the place of the same entry, so one Undo is enough to get back to a
    // with number 1.
    EXPECT_EQ(Serial(), 1u);
}

// A field's typing that, as it is finished, gives way to its owner's step
// (or to nothing): the filter form removes the action being finished.
class GivingWayAction : public TestAction {
public:
    // A null replacement makes Finish remove the typing instead of swapping it.
    GivingWayAction(ActionQueue& queue, Journal& journal, std::unique_ptr<Action> replacement)
        : TestAction("typing", journal)
        , mQueue(queue)
        , mReplacement(std::move(replacement)) {}
    void Finish(ActionQueue&, Action*) override {
        // Either call makes the queue delete this very action, so nothing of it may be used
        // afterwards. Finish of the base class is not called, which is why the journal has no
        // finish entry for it.
        if (mReplacement) {
            mQueue.ReplacePendingAction(String::UTF8("Name"), std::move(mReplacement),
                                        NameFilter("typing"));
        } else {
            mQueue.RemovePendingAction(NameFilter("typing"));
        }
    }

private:
    ActionQueue& mQueue;
    std::unique_ptr<Action> mReplacement;
};

TEST_F(ActionQueueTest, TheActionBeingFinishedCanGiveWay) {
    Perform("a");
    mQueue.Perform(std::make_unique<GivingWayAction>(mQueue, mJournal, nullptr));
    mQueue.FinishPendingAction(nullptr);
    EXPECT_EQ(mJournal.back(), "typing:delete");
    EXPECT_EQ(UndoName(), "a");

    mQueue.Perform(std::make_unique<GivingWayAction>(mQueue, mJournal, Make("name")));
    mJournal.clear();
    Perform("next"); // finishes the typing, which becomes the name step
    // The replacement is done while next is still waiting, so it lands below next in the history:
    // the first Undo takes next back, the second one the name step.
    EXPECT_EQ(mJournal, (Journal{"typing:delete", "name:do", "next:do"}));
    mQueue.Undo();
    EXPECT_EQ(UndoName(), "Name");
    mQueue.Undo();
    EXPECT_EQ(UndoName(), "a");
}

TEST_F(ActionQueueTest, ReplacePendingActionRollsBackUndoneEntriesFirst) {
    Perform("a");
    Perform("b");
    mQueue.Undo();
    mJournal.clear();
    mQueue.ReplacePendingAction(String::UTF8("c"), Make("c"));
    // a was finished, so nothing was pending: it stays.
    EXPECT_EQ(mJournal, (Journal{"b:rollback", "b:delete", "c:do"}));
    EXPECT_EQ(Serial(), 3u);
    mQueue.Undo();
    EXPECT_EQ(Serial(), 1u);
}

TEST_F(ActionQueueTest, CantUndoCommitsEverythingUnderANewSerialNumber) {
    Perform("a");
    Perform("b");
    mJournal.clear();
    int calls = mMonitor.mCalls;
    mQueue.CantUndo();
    // The pending action is finished with no successor, then the entries are committed oldest
    // first, in the order in which they were done.
    EXPECT_EQ(mJournal, (Journal{"b:finish>none", "a:commit", "a:delete", "b:commit", "b:delete"}));
    EXPECT_EQ(Serial(), 3u);
    EXPECT_EQ(mMonitor.mCalls, calls + 1);
    Perform("c");
    EXPECT_EQ(Serial(), 4u);
    mQueue.Undo();
    // CantUndo moved the number from 2 to 3, and c took 4. Undoing c leads back to 3, the state
    // after the commit, and not to the number b had.
    EXPECT_EQ(Serial(), 3u);
}

TEST_F(ActionQueueTest, CommitAllActionsRollsBackUndoneEntriesAndKeepsTheSerialNumber) {
    Perform("a");
    Perform("b");
    mQueue.Undo();
    mJournal.clear();
    mQueue.CommitAllActions();
    // Undone entries are rolled back before the done ones are committed. Unlike CantUndo, this
    // keeps the current number, since the state it stands for has not changed.
    EXPECT_EQ(mJournal, (Journal{"b:rollback", "b:delete", "a:commit", "a:delete"}));
    EXPECT_EQ(Serial(), 1u);
}

TEST_F(ActionQueueTest, ShrinkingTheQueueRollsBackBeforeItCommits) {
    for (const char* name : {"a", "b", "c", "d"}) {
        Perform(name);
    }
    mQueue.Undo();
    mJournal.clear();
    mQueue.SetMaximumQueueSize(2);
    // One surplus entry is the undone one; the other is the oldest.
    EXPECT_EQ(mJournal, (Journal{"d:rollback", "d:delete", "a:commit", "a:delete"}));
    EXPECT_EQ(Serial(), 3u);
    Perform("e");
    mQueue.Undo();
    mQueue.Undo();
    // The queue holds b and c, so performing e commits b. Undoing e and c then ends at 2, the
    // number of the committed b.
    EXPECT_EQ(Serial(), 2u);
}

TEST(ActionQueue, DestructionDeletesActionsNewestFirstWithoutCommitOrRollback) {
    Journal journal;
    {
        ActionQueue queue(3);
        queue.Perform(std::make_unique<TestAction>("a", journal));
        queue.Perform(std::make_unique<TestAction>("b", journal));
        queue.Undo();
        journal.clear();
    }
    // One entry is undone and the other done, yet both are merely deleted. The journal is declared
    // outside the scope so that it is still there for those entries.
    EXPECT_EQ(journal, (Journal{"b:delete", "a:delete"}));
}

TEST(CompositeActions, SequentialActionUndoesItsSecondActionFirst) {
    Journal journal;
    SequentialAction both(std::make_unique<TestAction>("first", journal),
                          std::make_unique<TestAction>("second", journal));
    both.Do();
    both.Undo();
    both.Redo();
    both.Rollback();
    both.Commit();
    // Undo and Rollback run backwards, because the second action builds on what the first one did;
    // Do, Redo and Commit run forwards.
    EXPECT_EQ(journal, (Journal{"first:do", "second:do", "second:undo", "first:undo", "first:redo",
                                "second:redo", "second:rollback", "first:rollback", "first:commit",
                                "second:commit"}));
}

TEST(CompositeActions, WrapperMergesOnlyWithAnotherWrapper) {
    Journal journal;
    auto makeMerging = [&](const char* name) {
        auto action = std::make_unique<TestAction>(name, journal);
        action->mMerges = true;
        return action;
    };
    WrapperAction wrapper(makeMerging("inner"));
    WrapperAction other(makeMerging("other"));
    auto bare = makeMerging("bare");
    // The inner action would accept the bare one, so the refusal has to come from the wrapper
    // itself. Nothing is journaled, which shows that the inner action was not asked.
    EXPECT_FALSE(wrapper.Merge(bare.get()));
    EXPECT_FALSE(wrapper.Merge(nullptr));
    // The inner action accepts nothing but a TestAction, so the wrapper must pass on the other
    // wrapper's content and not the wrapper itself.
    EXPECT_TRUE(wrapper.Merge(&other));
    EXPECT_EQ(journal, (Journal{"inner:merge"}));
}

} // namespace
