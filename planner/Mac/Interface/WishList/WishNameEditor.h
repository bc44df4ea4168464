// WishNameEditor: the text field a task list lays over a row's name to edit
// it in place. It opens on the selected task and closes again; what was
// typed becomes one undoable "Change Name" step when the edit ends (Return,
// Tab, a click elsewhere, the focus leaving, and every other way the field's
// edit ends, MacFramework::FieldEdit). Of the keys typed into the
// field, Return, Enter and Tab end the edit, Shift-Return makes a new task,
// Option- or Control-Return puts a line break in the name, and Escape gives
// the edit up: the name stays as it was, and a task made for this very
// edit (New Task) goes again, as its Undo would take it.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Controls/TextView.h"
#include "Platform/String.h"

#include <cstdint>
#include <functional>
#include <string>

class ActionFilter;
class ActionQueue;
class MerrowDocument;
namespace Vantrell::Merrow::Interface {

class WishList;

class WishNameEditor {
public:
    // The field is a hidden child of the list until an edit opens.
    WishNameEditor(WishList& list, MerrowDocument& document);
    WishNameEditor(const WishNameEditor&) = delete;
    WishNameEditor& operator=(const WishNameEditor&) = delete;

    MacFramework::TextView& GetField() { return mField; }
    const MacFramework::TextView& GetField() const { return mField; }
    // The task whose name is open, or none.
    const Wish& GetEditingWish() const { return mEditingWish; }
    // Whether the field has the keyboard focus: an edit is under way.
    bool HasFocus() const;
    // The field's live text while the selected task is edited, else the
    // task's name.
    MacFramework::String GetWishName(const Wish& wish);
    // The height of the field's text as last laid out while editing; 0
    // until the field reports one.
    std::int32_t GetTextHeight() const { return mTextHeight; }
    void SetTextHeight(std::int32_t height) { mTextHeight = height; }

    // Opens the field on the task's row, its name all selected; the field
    // takes the focus when the list has it. made: the task was made just
    // now for this edit (New Task), so that giving the edit up takes it.
    void Show(const Wish& wish, bool made = false);
    // Ends the edit, keeping what was typed, and hides the field.
    void Hide();
    void SelectAndShow(const Wish& wish);
    void SelectAndHide(const Wish& wish);
    // Takes the focus back to the list without the field's own hiding on
    // focus loss.
    void TakeFocus();
    // Ends the field's edit: what it shows becomes one "Change Name" step.
    void CommitTyping();
    // Gives the edit up (Escape): the typing goes, the field closes, and a
    // task made for this edit goes too while nothing else was done since it
    // was made.
    void CancelEdit();
    // A command was given (from a menu, a key or a control): the task of
    // the edit under way has outlived its making, and giving the edit up no
    // longer takes it.
    void EndNewTaskClaim() { mMadeAt = 0; }

    // ---- The list's part in the field's events ----

    // The shown field's text stored quietly as the selected task's name for
    // a copy of the document (Control::StoreFieldEditForCopy); empty when
    // the control is not the field or there is nothing to store.
    std::function<void()> StoreFieldEditForCopy(MacFramework::Control* control);
    // The field lost the focus: the typing is kept and the field is hidden
    // once the focus change has finished.
    void LostFocus(MacFramework::Control* control);
    // Acts on the keys typed into the field; what the field should still
    // receive is left in keys.
    void FilterKeys(std::u16string& keys, UInt32& modifiers);

private:
    // The field: a command it answers itself (Undo, Redo, Select All, the
    // spelling commands...) ends the claim of a task made for the edit,
    // as every other command does on its way past the list.
    class Field : public MacFramework::TextView {
    public:
        Field(WishNameEditor& editor, WishList& list, MerrowDocument& document);
        OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    private:
        WishNameEditor& mEditor;
    };

    // The field shows no task's name any more.
    void EndEdit();
    // The task's name as the field edits it.
    static MacFramework::FieldEdit::Record NameRecord(const Wish& wish);

    WishList& mList;
    Field mField;
    Wish mEditingWish;
    // The undo history's state right after the task of this edit was made;
    // 0 when the edit opened on a task that was there before. Any other
    // step (an undo, a redo, another change) moves the history on, and any
    // command ends it too (an export may already hold the task): the task
    // is then no longer the edit's own to take.
    std::uint32_t mMadeAt = 0;
    // The list is taking the focus back itself: no hiding on focus loss.
    bool mChangingFocus = false;
    std::int32_t mTextHeight = 0;
};

} // namespace Vantrell::Merrow::Interface
