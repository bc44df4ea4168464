// MacFramework::TextView: an editable text control over a text view's
// text object, used as a notes field and as the field editor that lists lay
// over a row. Its edits are undoable in the document's own queue: a burst
// of typing is one "Typing" step, Cut, Paste and Clear are steps of their
// own, and undo and redo swap the whole text and selection with a saved
// copy. It tells its parent when the height of its text changes, and keeps
// spell checking as you type in step with the user's setting.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/CheckSpellingMonitor.h"
#include "Platform/String.h"

#include <Carbon/HITextView.h>

#include <cstdint>
#include <memory>

class ActionQueue;

namespace Vantrell::Interface {
class CheckSpellingSetting;
}

namespace MacFramework {

class TextView : public Control,
                 public Vantrell::Interface::CheckSpellingMonitor,
                 public TypedField {
public:
    // Tab moves the keyboard focus instead of being typed.
    static constexpr UInt32 kTabMovesFocus = 8;

    // The text and selection (UTF-16 offsets) of a view.
    class State {
    public:
        State() = default;
        explicit State(TextView* view) { Save(view); }
        void Save(TextView* view);

        String mText;
        UInt32 mSelectionStart = 0;
        UInt32 mSelectionEnd = 0;
    };

    // An edit of the view's text, a step of its field edit; undo and redo
    // swap the saved state with the view's. Once the view is gone, undo and
    // redo do nothing.
    class TextViewAction : public FieldEdit::Step {
    public:
        TextViewAction(TextView& view, const State& state);
        void Redo() override { Swap(); }
        void Undo() override { Swap(); }
        String GetSavedText() const override { return mState.mText; }
        // Null once the view is destroyed.
        TextView* GetView() const;

    private:
        void Swap();

        State mState;
    };

    class CutAction : public TextViewAction {
    public:
        explicit CutAction(TextView& view);
        void Do() override;
        String GetName() const override;
    };
    class PasteAction : public TextViewAction {
    public:
        explicit PasteAction(TextView& view);
        void Do() override;
        String GetName() const override;
    };
    class ClearAction : public TextViewAction {
    public:
        explicit ClearAction(TextView& view);
        void Do() override;
        String GetName() const override;
    };
    // A burst of typing, in steps: a step that starts a new word, or
    // follows a pause, is not merged into the one before; when the edit
    // ends its steps give way to one (FieldEdit).
    class TypingAction : public TextViewAction {
    public:
        TypingAction(TextView& view, const State& before, bool startsStep = false);
        void Do() override {}
        bool Merge(Action* other) override;
        String GetName() const override;

    private:
        bool mStartsStep;
    };

    static ControlRef CreateTextView(Control& parent);

    TextView(Control& parent, ActionQueue& queue, const TextFontStyle& style,
             Vantrell::Interface::CheckSpellingSetting& spelling, UInt32 options, short lines,
             short columns);
    ~TextView() override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers) override;
    void CommitFieldChanges(Control* field) override;
    // The keys leaving end the edit, as they do a field's.
    void LostKeyboardFocus(Control* focused) override;
    void SetHorizontalFrame(float min, float max) override;
    void SetVerticalFrame(float min, float max) override;
    void ComputeGeometry() override;
    OSStatus HandleKeyDown(EventHandlerCallRef callRef, EventRef event, const std::u16string& text,
                           UInt32 modifiers) override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    String GetText() override;
    void ShowText(const String& text) override { SetText(text.Get()); }
    void EditEnded() override { RecordInitialStateForUndo(); }
    void CheckSpellingAsYouTypeChanged(bool checkSpelling) override;

    void SetText(CFStringRef text);
    void PasteText(CFStringRef text);
    void Restore(State& state);
    void Select(UInt32 start, UInt32 length);
    void SelectAll();
    void ShowSelection();
    void SetTextFontStyle(const TextFontStyle& style);
    void ApplyTextStyle();
    void SetBackgroundColor(const RGBColor& color);
    void GetTextRect(CGRect& rect);
    void GetDestinationRect(CGRect& rect);
    void GetViewRect(CGRect& rect);
    void BroadcastIfDestinationRectChanged();
    void IgnoreDestinationRectChange();
    void GetScrollableInfo(CGSize& image, CGSize& view, CGSize& line, CGPoint& origin);
    void SendControlTrackEvent(ControlRef from, CGPoint point, UInt32 modifiers);
    // The text as at most lines lines of the width show it in the view's
    // style: the text itself when it fits, else its first lines with an
    // ellipsis ending the last (a list's row shows kMostRowLines).
    String FitPhantomText(const String& text, float width, int lines);
    float ComputePhantomTextHeight(CFStringRef text, float width);
    void DrawPhantomTextBox(CGContextRef context, CFStringRef text, const Rect& box,
                            RGBColor* color, short justification);
    ItemCount GetTextChangeCount();
    void RecordInitialStateForUndo();
    void Cut();
    void Paste();
    void Clear();

    TXNObject GetTXNObject() const { return HITextViewGetTXNObject(GetControlRef()); }

private:
    // Records the typing as an undo step; with a state, the typing going
    // on takes a new step that starts from it.
    void CheckTextForChanges(const State* newStep = nullptr);
    // Performs a step of the view's edit.
    void PerformStep(std::unique_ptr<TextViewAction> step);
    void SetSpellChecking(bool checkSpelling);

    ActionQueue& mQueue;
    UInt32 mOptions;
    TextFontStyle mStyle;
    Vantrell::Interface::CheckSpellingSetting& mSpelling;
    short mLines;
    short mColumns;
    EventTypes mEventTypes;
    State mInitialState;
    // When the view last took a key.
    EventTime mLastKeyTime = 0;
    ItemCount mTextChangeCount = 0;
    CGRect mLastTextRect = CGRectMake(0, 0, 0, 0);
};

} // namespace MacFramework
