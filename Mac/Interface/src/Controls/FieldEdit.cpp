// The edit of a text field on the record it shows: open from the first key
// typed until something ends it, when what the field shows becomes one step
// on the record in place of the typing steps.
#include "Interface/Controls/FieldEdit.h"

#include "Interface/Controls/Control.h"
#include "Platform/ActionQueue.h"

#include <utility>

namespace MacFramework {

TypedField::TypedField(Control& control, ActionQueue& queue)
    : mControl(control)
    , mLifetime(std::make_shared<TypedField*>(this))
    , mEdit(std::make_unique<FieldEdit>(*this, queue)) {}

TypedField::~TypedField() = default;

FieldEdit::Step::Step(TypedField& field)
    : mField(field.mLifetime) {}

TypedField* FieldEdit::Step::GetTypedField() const {
    std::shared_ptr<TypedField*> field = mField.lock();
    return field ? *field : nullptr;
}

bool FieldEdit::StepFilter::operator()(Action* action) const {
    auto* step = dynamic_cast<Step*>(action);
    return step != nullptr && step->GetTypedField() == mField;
}

FieldEdit::FieldEdit(TypedField& field, ActionQueue& queue)
    : mField(field)
    , mQueue(&queue) {}

FieldEdit::~FieldEdit() {
    // The field goes with its window, which ended the edit as it closed;
    // steps still left do nothing once the field is gone.
    if (mQueue != nullptr) {
        mQueue->CloseFieldEdit(*this);
    }
}

bool FieldEdit::Owns(const Action* action) const {
    return StepFilter(mField)(const_cast<Action*>(action));
}

void FieldEdit::Typed() {
    if (mQueue != nullptr && !mOpen) {
        mOpen = true;
        mQueue->OpenFieldEdit(*this);
    }
}

bool FieldEdit::Close() {
    const bool open = std::exchange(mOpen, false);
    if (open && mQueue != nullptr) {
        mQueue->CloseFieldEdit(*this);
    }
    return open;
}

void FieldEdit::ShowStored() {
    if (mRecord && mRecord->stored) {
        if (const std::optional<String> stored = mRecord->stored()) {
            mField.ShowText(*stored);
        }
    }
}

void FieldEdit::Show(Record record) {
    if (mOpen && mRecord && mRecord->id == record.id) {
        // Still the same record: the edit goes on with what was typed.
        mRecord = std::move(record);
        return;
    }
    End();
    mRecord = std::move(record);
    ShowStored();
}

void FieldEdit::Refresh() {
    if (!mOpen) {
        ShowStored();
    }
}

void FieldEdit::End() {
    if (!Close() || mQueue == nullptr) {
        return;
    }
    ActionQueue& queue = *mQueue;
    const StepFilter steps(mField);
    if (!mRecord) {
        // No record: the typing is one step of the field's own, which the
        // owner may replace, while it is still pending, with an edit of its
        // own; what is left is finished.
        queue.FoldRun(steps);
        Control& control = mField.GetFieldControl();
        control.FinishAction(queue, control, steps);
        if (steps(queue.GetPendingAction())) {
            queue.FinishPendingAction(nullptr);
        }
        mField.EditEnded();
        return;
    }
    const Record record = *mRecord;
    const std::optional<String> stored = record.stored ? record.stored() : std::nullopt;
    const String text = mField.GetText();
    // Every way out keeps exactly what the field shows: the typing steps go,
    // done and undone, and one step on the record takes their place.
    queue.RemoveRun(steps);
    if (!stored || text == *stored || !record.change) {
        mField.EditEnded();
        return;
    }
    std::unique_ptr<Action> change = record.change(text);
    if (!change) {
        mField.ShowText(*stored);
        return;
    }
    queue.Perform(record.changeName, std::move(change));
    mField.EditEnded();
}

void FieldEdit::EndEditBeforeUndoingPast() {
    if (!Close() || mQueue == nullptr) {
        return;
    }
    ActionQueue& queue = *mQueue;
    const StepFilter steps(mField);
    if (!mRecord || !mRecord->change) {
        // The typing stays as one undone step of the field's own.
        queue.FoldUndoneRun(steps);
        mField.EditEnded();
        return;
    }
    const Record record = *mRecord;
    const std::optional<String> stored = record.stored ? record.stored() : std::nullopt;
    // The newest step, undone, holds the text after the whole typing.
    std::optional<String> typed;
    if (queue.GetUndoneCount() > 0 && steps(queue.GetNewestAction())) {
        typed = static_cast<Step*>(queue.GetNewestAction())->GetSavedText();
    }
    queue.RemoveRun(steps);
    mField.EditEnded();
    if (!stored || !typed || *typed == *stored) {
        return;
    }
    // Redo gives it to the record, whatever the field shows by then.
    if (std::unique_ptr<Action> change = record.change(*typed)) {
        queue.PerformUndone(record.changeName, std::move(change));
    }
}

void FieldEdit::GiveUp() {
    Close();
    if (mQueue != nullptr) {
        mQueue->RemoveRun(StepFilter(mField));
    }
    ShowStored();
    mField.EditEnded();
}

} // namespace MacFramework
