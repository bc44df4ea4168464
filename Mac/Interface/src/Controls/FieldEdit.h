// MacFramework::FieldEdit: the one way a text field's typing becomes an
// edit of what the field shows. Every text field (TextView, EditText) has
// one. Its owner says which record the field shows (Show): the record's
// stored text, and the step that stores a text in it. From the first key
// typed until the edit ends, the field's typing steps (typing, Cut, Paste,
// Clear) are the newest entries of the undo history, done or undone, and
// name that record; Undo and Redo act on them while the field shows it.
// Whatever ends the edit (Return, Tab, a click elsewhere, another record
// shown, another window, a save, a command, the field's window closing)
// turns exactly what the field shows into one step on the record, and the
// typing steps go. Undo going past the typing steps, all undone, leaves
// what was typed as one step on the record, for Redo to give back. While an
// edit is open, a refresh of the stored text leaves the field's text alone.
//
// A field whose owner names no record keeps its typing as one step of its
// own when the edit ends, which its owner may replace (FinishAction).
#pragma once

#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/OpenEdit.h"
#include "Platform/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ActionQueue;

namespace MacFramework {

class Control;
class FieldEdit;

// What a text field is to its edit: a control with a text that the person
// types and the program shows.
class TypedField {
public:
    TypedField(Control& control, ActionQueue& queue);
    TypedField(const TypedField&) = delete;
    TypedField& operator=(const TypedField&) = delete;
    virtual ~TypedField();

    Control& GetFieldControl() { return mControl; }
    FieldEdit& GetEdit() { return *mEdit; }
    const FieldEdit& GetEdit() const { return *mEdit; }

    virtual String GetText() = 0;
    // Shows the text as the field's own, not as typing: nothing to undo.
    virtual void ShowText(const String& text) = 0;
    // An edit ended with the text the field shows: the next typing starts
    // from it.
    virtual void EditEnded() {}

private:
    friend class FieldEdit;
    Control& mControl;
    // What the field's steps hold on to; it goes with the field.
    std::shared_ptr<TypedField*> mLifetime;
    std::unique_ptr<FieldEdit> mEdit;
};

class FieldEdit : private OpenEdit {
public:
    // One step of typing in a field. It holds the field weakly: once the
    // field is gone, it does nothing.
    class Step : public Action {
    public:
        explicit Step(TypedField& field);
        // Null once the field is destroyed.
        TypedField* GetTypedField() const;
        // The text that Undo, or Redo, of the step puts into the field.
        virtual String GetSavedText() const = 0;

    private:
        std::weak_ptr<TypedField*> mField;
    };

    // Accepts the steps of one field.
    class StepFilter : public ActionFilter {
    public:
        explicit StepFilter(const TypedField& field)
            : mField(&field) {}
        bool operator()(Action* action) const override;

    private:
        const TypedField* mField;
    };

    // The record a field shows, as its owner describes it.
    struct Record {
        // What the field shows, as its owner names it; the same number
        // means the same record.
        std::uint64_t id = 0;
        // The record's stored text; none once the record is gone.
        std::function<std::optional<String>()> stored;
        // The step that stores the text in the record; null when the record
        // cannot take it (the owner says so, and the field shows the stored
        // text again). Without one, the text is the field's own: it stays
        // as it is, and nothing is stored.
        std::function<std::unique_ptr<Action>(const String& text)> change;
        // The name of the step in the Edit menu.
        String changeName;
    };

    FieldEdit(TypedField& field, ActionQueue& queue);
    ~FieldEdit() override;

    // The field shows the record. An edit open on another record ends
    // first, its text going to that record; an edit open on this one goes
    // on, the field keeping what was typed. Otherwise the field shows the
    // record's stored text.
    void Show(Record record);
    // The record's stored text changed: the field shows it, unless an edit
    // is open.
    void Refresh();
    // Ends the edit: exactly what the field shows becomes one step on the
    // record, and the typing steps go. Nothing happens while no edit is
    // open.
    void End();
    // Gives the edit up: the typing steps go, and the field shows the
    // record's stored text again.
    void GiveUp();

    // The field's typing step was performed: the edit is open.
    void Typed();
    // Whether an edit is open: typed into, and not ended.
    bool IsOpen() const { return mOpen; }
    // The record shown, 0 for none.
    std::uint64_t GetRecordID() const { return mRecord ? mRecord->id : 0; }

private:
    bool Owns(const Action* action) const override;
    void EndEdit() override { End(); }
    void EndEditBeforeUndoingPast() override;
    void HistoryGone() override { mQueue = nullptr; }

    // Closes the edit in the history; whether it was open.
    bool Close();
    void ShowStored();

    TypedField& mField;
    ActionQueue* mQueue;
    std::optional<Record> mRecord;
    bool mOpen = false;
};

} // namespace MacFramework
