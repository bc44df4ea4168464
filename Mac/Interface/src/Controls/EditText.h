// MacFramework::EditText: the framework's text field. Typing, Cut, Paste and
// Clear become undoable steps in the owner's undo queue (successive keys in
// one field while it keeps the focus form one "Typing" step); ending an
// edit (Return, Enter, losing the focus) commits the field up its parent
// chain. Fields may take digits only, or one line only.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/String.h"

#include <memory>
#include <optional>
#include <string>

class ActionQueue;

namespace MacFramework {

class NumericFormat;

class EditText : public Control, public TypedField {
public:
    // The field's text and selection before an edit, a step of its field
    // edit. Undo and redo swap them with the field's. Once the field is
    // gone, undo and redo do nothing.
    class TypingAction : public FieldEdit::Step {
    public:
        explicit TypingAction(EditText& field);

        void Do() override {}
        void Redo() override { Swap(); }
        void Undo() override { Swap(); }
        String GetSavedText() const override { return mText; }

        // Null once the field is destroyed.
        EditText* GetField() const;

    private:
        void Swap();

        String mText;
        short mSelectionStart = 0;
        short mSelectionEnd = 0;
    };

    // Accepts the typing actions of one field.
    class TypingActionFilter : public ActionFilter {
    public:
        explicit TypingActionFilter(EditText& field)
            : mField(&field) {}
        bool operator()(Action* action) const override;

    private:
        EditText* mField;
    };

    // Hidden entry shows a bullet for each character and keeps the text off
    // the clipboard: for passwords.
    enum class Entry { kVisible, kHidden };

    EditText(Control& parent, ActionQueue& undoQueue, const TextFontStyle& style,
             short widthInCharacters, Entry entry = Entry::kVisible);
    ~EditText() override;

    // A field of digits: a typed letter or sign is refused with a beep;
    // Return moves on and commits, Enter commits.
    void UseNumericKeyFilter() { mNumeric = true; }
    // A number field that keeps the keys' usual meanings (Return presses
    // the default button) but refuses, with a beep, a typed character that
    // is neither a digit nor a decimal separator.
    void RefuseLetters() { mRefuseLetters = true; }
    void UseOneLine() { mOneLine = true; }
    // Typing beyond this many characters is refused with a beep (0: no
    // limit). Pasted text is not cut: whoever reads the field checks it.
    void SetMaximumLength(short characters) { mMaximumLength = characters; }

    String GetText() override;
    void SetText(const String& text);
    void ShowText(const String& text) override { SetText(text); }
    void GetSelection(short& start, short& end);
    void SetSelection(short start, short end);
    void SelectAll() { SetSelection(0, 32767); }
    bool IsSelectionEmpty();

    void StartTyping();
    // For the key's text about to be typed: a new step where a word begins
    // or after a pause, while the field's typing goes on; else StartTyping.
    void StartTyping(const std::u16string& typed);
    bool IsCurrentTypingAction() const;
    ActionQueue& GetUndoQueue() const { return mUndoQueue; }

    // After the text changed: a numeric field keeps its digits, a one-line
    // field its first line.
    virtual void Validate();

    // The field read as a number in the format, truncated toward zero. Text
    // the format cannot read, and a number outside minimum to maximum, are
    // refused: a caution alert shows the refusal (what to enter, in words),
    // then the field takes the keyboard focus with its text selected, and
    // the answer is empty. The caller stays as it was, its window open.
    std::optional<double> ReadNumber(const NumericFormat& format, double minimum, double maximum,
                                     const String& refusal);
    // The same for a field read as its edit ends (the keys leave it, Return,
    // a save): the refusal is reported with ReportRefusal, and the caller
    // shows the stored value in the field again.
    std::optional<double> ReadCommittedNumber(const NumericFormat& format, double minimum,
                                              double maximum, const String& refusal);
    // Says in a caution alert, once the event being handled is over, that
    // the field's text cannot be used (the refusal says what to enter),
    // without taking the keys back.
    void ReportRefusal(const String& refusal);

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers) override;
    bool SetCursor(Point where, UInt32 modifiers) override;
    void CommitFieldChanges(Control* field) override;
    void ComputeGeometry() override;
    void LostKeyboardFocus(Control* focused) override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;

    // The key filter's work on a key's text, which it may shorten; true
    // lets what is left through.
    bool FilterText(Control& target, std::u16string& text, UInt32& modifiers);

private:
    static ControlRef MakeEditText(Control& parent, const TextFontStyle& style, Entry entry);
    void PutText(const String& text);
    // Whether the typed text fits the maximum length in place of the
    // selection.
    bool FitsMaximumLength(const std::u16string& typed);
    void PerformTyping(const char* name, const char* comment);
    // The field's number, when the format reads it and it lies in range.
    std::optional<double> ParseNumber(const NumericFormat& format, double minimum, double maximum);
    // What a refused text was, in words.
    static String RefusalExplanation(const String& text);

    TextFontStyle mStyle;
    short mWidthInCharacters;
    bool mNumeric = false;
    bool mOneLine = false;
    bool mRefuseLetters = false;
    short mMaximumLength = 0;
    // When the field last took a key.
    EventTime mLastKeyTime = 0;
    ActionQueue& mUndoQueue;
    String mLastText;
};

} // namespace MacFramework
