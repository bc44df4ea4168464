// MacFramework::TextView: an editable text control over a text view's
// text object, used as a notes field and as the field editor that lists lay
// over a row. Its edits are undoable in the document's own queue: a burst
// of typing is one "Typing" step, Cut, Paste and Clear are steps of their
// own, and undo and redo swap the whole text and selection with a saved
// copy. It tells its parent when the height of its text changes, and keeps
// spell checking as you type in step with the user's setting.
#pragma once

#include "Interface/Controls/Control.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/Action.h"
#include "Platform/ActionFilter.h"
#include "Platform/CheckSpellingMonitor.h"
#include "Platform/RedoPlace.h"
#include "Platform/String.h"

#include <Carbon/HITextView.h>

#include <cstdint>
#include <memory>

class ActionQueue;

namespace Vantrell::Interface {
class CheckSpellingSetting;
}

namespace MacFramework {

class TextView : public Control, public Vantrell::Interface::CheckSpellingMonitor {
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

    // An edit of the view's text; undo and redo swap the saved state with
    // the view's. The action holds the view weakly: once the view is gone,
    // undo, redo and finishing do nothing. It belongs to what the view
    // showed when it was made (SetSubject): a redo is offered only while
    // the view shows that again.
    class TextViewAction : public Action, public RedoPlace {
    public:
        TextViewAction(TextView& view, const State& state);
        void Finish(ActionQueue& queue, Action* next) override;
        void Redo() override { Swap(); }
        void Undo() override { Swap(); }
        bool CanRedoHere() const override;
        // Null once the view is destroyed.
        TextView* GetView() const;

    protected:
        // An action of the view has finished: unless the next one is the
        // view's too, its edit ends and is committed.
        static void EndEdit(TextView& view, Action* next);

    private:
        void Swap();

        std::weak_ptr<TextView*> mView;
        State mState;
        std::uint64_t mSubject;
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
    // follows a pause, is not merged into the one before; when the burst
    // ends its steps fold into one.
    class TypingAction : public TextViewAction {
    public:
        TypingAction(TextView& view, const State& before, bool startsStep = false);
        void Do() override {}
        void Finish(ActionQueue& queue, Action* next) override;
        bool Merge(Action* other) override;
        String GetName() const override;

    private:
        bool mStartsStep;
    };

    // Accepts the typing actions of one view.
    class TypingFilter : public ActionFilter {
    public:
        explicit TypingFilter(TextView& view)
            : mView(&view) {}
        bool operator()(Action* action) const override;

    private:
        TextView* mView;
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
    void SetHorizontalFrame(float min, float max) override;
    void SetVerticalFrame(float min, float max) override;
    void ComputeGeometry() override;
    OSStatus HandleKeyDown(EventHandlerCallRef callRef, EventRef event, const std::u16string& text,
                           UInt32 modifiers) override;
    bool GetMouseTrackingBounds(CGRect& bounds) override;
    void MouseEntered(const CGPoint& where, UInt32 modifiers) override;
    virtual String GetText();
    void CheckSpellingAsYouTypeChanged(bool checkSpelling) override;

    void SetText(CFStringRef text);
    // What the view's text is of, for a view laid over one record after
    // another (a list's field editor): a number its owner chooses, 0 for
    // none. The view's undo steps redo only while it is the same.
    void SetSubject(std::uint64_t subject) { mSubject = subject; }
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
    std::uint64_t mSubject = 0;
    CGRect mLastTextRect = CGRectMake(0, 0, 0, 0);
    // What the view's actions hold on to; it goes with the view.
    std::shared_ptr<TextView*> mLifetime;
};

} // namespace MacFramework
