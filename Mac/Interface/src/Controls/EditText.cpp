// The framework's text field over the Unicode edit-text control: undoable
// typing, numeric and one-line filtering, and the end of an edit.
#include "Interface/Controls/EditText.h"

#include "Interface/Application/ApplicationBase.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Text/TypingSteps.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/NumericFormat.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/EditTextControl.h>
#include <Carbon/HITheme.h>
#include <Carbon/Sound.h>
#include <Carbon/TextEditing.h>
#include <Carbon/ThemeCursors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace MacFramework {
namespace {

// Answers the fallback when the theme cannot supply the metric, so layout always has a number to
// work with.
float Metric(ThemeMetric metric, float fallback) {
    SInt32 value = 0;
    return GetThemeMetric(metric, &value) == noErr ? static_cast<float>(value) : fallback;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Covers the Unicode line and paragraph separators as well as CR and LF, since pasted text can
// carry them.
bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

// The one key filter of every field: the field's FilterText decides. A key
// for a view without a field object passes untouched.
ControlKeyFilterResult KeyFilter(ControlRef control, SInt16*, std::u16string* text,
                                 UInt32* modifiers) {
    auto* field = dynamic_cast<EditText*>(Control::GetControlObject(control));
    if (!field || !text || !modifiers) {
        return kControlKeyFilterPassKey;
    }
    // No exception may cross back into the toolbox that calls this function. A filter that fails
    // blocks the key, so nothing enters the field unfiltered.
    try {
        return field->FilterText(*field, *text, *modifiers) ? kControlKeyFilterPassKey
                                                            : kControlKeyFilterBlockKey;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "EditText: the key filter failed: %s\n", e.what());
        return kControlKeyFilterBlockKey;
    }
}

// The control's validation hook. It finds the field object from the view, as KeyFilter does, and
// keeps exceptions from reaching the toolbox.
void Validation(ControlRef control) {
    auto* field = dynamic_cast<EditText*>(Control::GetControlObject(control));
    if (!field) {
        return;
    }
    try {
        field->Validate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "EditText: validating the text failed: %s\n", e.what());
    }
}

OSStatus SendToView(ControlRef view, UInt32 kind, const HICommand& command, UInt32 modifiers) {
    CarbonEvent event(kEventClassCommand, kind);
    event.AddParameter(kEventParamDirectObject, command);
    // Only a process event carries the modifiers; for a status update the argument is ignored.
    if (kind == kEventCommandProcess) {
        event.AddParameter(kEventParamKeyModifiers, modifiers);
    }
    return event.SendTo(view);
}

} // namespace

// Typing actions.

EditText::TypingAction::TypingAction(EditText& field)
    : Step(field)
    , mText(field.GetText()) {
    // The action must be built before the change it stands for, because it records the text and
    // selection as they are at this moment.
    field.GetSelection(mSelectionStart, mSelectionEnd);
}

EditText* EditText::TypingAction::GetField() const {
    return dynamic_cast<EditText*>(GetTypedField());
}

// Exchanges the saved text and selection with the field's current ones. Each call leaves the
// action holding the state it replaced, so a second call brings that state back. If the field can
// no longer be found, nothing happens.
void EditText::TypingAction::Swap() {
    EditText* field = GetField();
    if (!field) {
        return;
    }
    String text = field->GetText();
    short start = 0, end = 0;
    field->GetSelection(start, end);
    field->SetText(mText);
    // Set after the text, because the saved offsets refer to the restored text and not to the one
    // it replaces.
    field->SetSelection(mSelectionStart, mSelectionEnd);
    field->Invalidate();
    mText = text;
    mSelectionStart = start;
    mSelectionEnd = end;
}

// A null action or one of another kind fails the cast and does not match, so callers may pass the
// pending action unchecked.
bool EditText::TypingActionFilter::operator()(Action* action) const {
    auto* typing = dynamic_cast<TypingAction*>(action);
    return typing && typing->GetField() == mField;
}

// The field.

ControlRef EditText::MakeEditText(Control& parent, const TextFontStyle& style, Entry entry) {
    Rect bounds{0, 0, 100, 100};
    ControlFontStyleRec font{};
    font.flags = kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask;
    font.font = style.GetFontFamily();
    font.style = style.GetFontStyle();
    font.size = style.GetFontSize();
    ControlRef control = nullptr;
    // Entry::kHidden turns on the control's password mode, which shows bullets in place of the
    // characters.
    ThrowIfError(CreateEditUnicodeTextControl(parent.GetControlWindowRef(), &bounds, nullptr,
                                              entry == Entry::kHidden, &font, &control));
    return control;
}

EditText::EditText(Control& parent, ActionQueue& undoQueue, const TextFontStyle& style,
                   short widthInCharacters, Entry entry)
    : Control(parent, MakeEditText(parent, style, entry))
    , TypedField(*this, undoQueue)
    , mStyle(style)
    , mWidthInCharacters(widthInCharacters)
    , mUndoQueue(undoQueue) {
    ControlRef view = GetControlRef();
    ControlFontStyleRec font{};
    font.flags = kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask;
    font.font = style.GetFontFamily();
    font.style = style.GetFontStyle();
    font.size = style.GetFontSize();
    ThrowIfError(
        SetControlData(view, kControlEditTextPart, kControlFontStyleTag, sizeof(font), &font));
    ControlKeyFilterUPP filter = NewControlKeyFilterUPP(KeyFilter);
    ThrowIfError(SetControlData(view, kControlEditTextPart, kControlEditTextKeyFilterTag,
                                sizeof(filter), &filter));
    ControlEditTextValidationUPP validation = NewControlEditTextValidationUPP(Validation);
    ThrowIfError(SetControlData(view, kControlEditTextPart, kControlEditTextValidationProcTag,
                                sizeof(validation), &validation));
    EnableMouseTracking();
}

EditText::~EditText() = default;

String EditText::GetText() {
    ControlRef view = GetControlRef();
    CFStringRef text = nullptr;
    if (GetControlData(view, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(text), &text,
                       nullptr) == noErr &&
        text) {
        // The control hands out a reference that the caller must release; String takes it over
        // without retaining it again.
        return String::AlreadyRetained(text);
    }
    // Reached when the control gives no CFString: the text is read as MacRoman bytes instead, with
    // the size asked first so that the buffer fits exactly.
    ByteCount size = 0;
    ThrowIfError(GetControlDataSize(view, kControlEditTextPart, kControlEditTextTextTag, &size));
    std::string bytes(size, '\0');
    ThrowIfError(GetControlData(view, kControlEditTextPart, kControlEditTextTextTag, size,
                                bytes.data(), nullptr));
    return String(bytes, kCFStringEncodingMacRoman);
}

// Writes the text without touching mLastText, which is what sets it apart from SetText. It tries a
// CFString first and falls back to MacRoman bytes, mirroring GetText.
void EditText::PutText(const String& text) {
    ControlRef view = GetControlRef();
    CFStringRef string = text.Get();
    if (SetControlData(view, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(string),
                       &string) != noErr) {
        std::string bytes = text.to_string(kCFStringEncodingMacRoman);
        ThrowIfError(SetControlData(view, kControlEditTextPart, kControlEditTextTextTag,
                                    bytes.size(), bytes.data()));
    }
    Invalidate();
}

// Also remembers the text in mLastText. Corrections made by Validate go through PutText and leave
// that record alone.
void EditText::SetText(const String& text) {
    PutText(text);
    mLastText = text;
}

void EditText::GetSelection(short& start, short& end) {
    ControlEditTextSelectionRec selection{};
    ThrowIfError(GetControlData(GetControlRef(), kControlEditTextPart, kControlEditTextSelectionTag,
                                sizeof(selection), &selection, nullptr));
    start = selection.selStart;
    end = selection.selEnd;
}

void EditText::SetSelection(short start, short end) {
    ControlEditTextSelectionRec selection{start, end};
    ThrowIfError(SetControlData(GetControlRef(), kControlEditTextPart, kControlEditTextSelectionTag,
                                sizeof(selection), &selection));
}

bool EditText::IsSelectionEmpty() {
    short start = 0, end = 0;
    GetSelection(start, end);
    return start == end;
}

// Call this before the text changes: the TypingAction built here takes the snapshot that undo will
// restore. The name is the localized title of the undo step, and the edit is then told that typing
// has happened.
void EditText::PerformTyping(const char* name, const char* comment) {
    mUndoQueue.Perform(String::Localized(name, comment), std::make_unique<TypingAction>(*this));
    GetEdit().Typed();
}

// Opens a step only when the pending action is not already this field's typing, so that successive
// keys share one step.
void EditText::StartTyping() {
    // Typing pending in another field is that field's edit, which this
    // step ends.
    if (!TypingActionFilter(*this)(mUndoQueue.GetPendingAction())) {
        PerformTyping("Typing", "Typing action name for Undo/Redo");
    }
}

void EditText::StartTyping(const std::u16string& typed) {
    const EventTime now = GetCurrentEventTime();
    const EventTime last = mLastKeyTime;
    // Updated before the early return below, so that the pause is measured from the previous key
    // even when that key opened a step or the field is numeric.
    mLastKeyTime = now;
    if (!TypingActionFilter(*this)(mUndoQueue.GetPendingAction()) || mNumeric) {
        StartTyping();
        return;
    }
    // Undo takes back a word at a time, or what was typed since a pause, as
    // long as the typing goes on; a number is one step.
    short start = 0;
    short end = 0;
    GetSelection(start, end);
    const String text = GetText();
    const auto units = static_cast<std::basic_string<UniChar>>(text);
    // The character left of the selection: in "cat" with the caret at 3 it is units[2], the "t".
    // At the start of the text, or if the offset lies past its end, a space stands in.
    const char16_t before = start > 0 && static_cast<std::size_t>(start) <= units.size()
                                ? static_cast<char16_t>(units[static_cast<std::size_t>(start) - 1])
                                : u' ';
    if (StartsNewTypingStep(before, typed, now - last)) {
        PerformTyping("Typing", "Typing action name for Undo/Redo");
    }
}

// Tests only the kind of the pending action; unlike TypingActionFilter, it does not compare the
// field.
bool EditText::IsCurrentTypingAction() const {
    return dynamic_cast<TypingAction*>(mUndoQueue.GetPendingAction()) != nullptr;
}

// Cleans text already in the control, which the key filter may not have seen, such as a paste. A
// numeric field turns "1,234 kg" into "1234"; a one-line field cuts "ab\rcd" to "ab". With both
// flags the digit pass runs first and removes the line breaks too, so "12\r34" becomes "1234", not
// "12".
void EditText::Validate() {
    if (!mNumeric && !mOneLine) {
        return;
    }
    auto units = static_cast<std::basic_string<UniChar>>(GetText());
    std::u16string text(units.begin(), units.end());
    std::size_t length = text.size();
    if (mNumeric) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return !IsDigit(c); }),
                   text.end());
    }
    if (mOneLine) {
        auto lineBreak = std::find_if(text.begin(), text.end(), IsLineBreak);
        text.erase(lineBreak, text.end());
    }
    // Both passes only erase, so an equal length means unchanged text, and the control is not
    // rewritten needlessly.
    if (text.size() != length) {
        PutText(String(std::basic_string<UniChar>(text.begin(), text.end())));
    }
}

// Decides whether typed text may enter the field, and may rewrite it on the way. The parent is
// asked first and can refuse; after that the length and letter limits apply to the input as a
// whole, and then numeric and one-line fields are filtered character by character. Answering false
// blocks the key. Where text is let through without the Command key, StartTyping runs first, while
// the control still holds the old text.
bool EditText::FilterText(Control& target, std::u16string& text, UInt32& modifiers) {
    if (Control* parent = GetParent(); parent && !parent->FilterKey(target, text, modifiers)) {
        return false;
    }
    // Command keys skip the limits and open no typing step here; ProcessCommand opens the steps
    // for Cut, Paste and Clear.
    if (modifiers & cmdKey) {
        return true;
    }
    if (mMaximumLength > 0 && !FitsMaximumLength(text)) {
        SysBeep(1);
        return false;
    }
    // Lets control codes, Delete, digits, period and comma through. "1.5" passes, while "-3" is
    // refused whole because of its sign.
    if (mRefuseLetters && std::any_of(text.begin(), text.end(), [](char16_t c) {
            return c >= 0x20 && c != kDeleteCharCode && !IsDigit(c) && c != u'.' && c != u',';
        })) {
        SysBeep(1);
        return false;
    }
    if (!mNumeric && !mOneLine) {
        StartTyping(text);
        return true;
    }
    std::u16string kept;
    bool commit = false;
    bool refused = false;
    for (char16_t c : text) {
        if (c == kLeftArrowCharCode || c == kRightArrowCharCode || c == kUpArrowCharCode ||
            c == kDownArrowCharCode || c == kBackspaceCharCode || c == kHomeCharCode ||
            c == kEndCharCode || c == kEscapeCharCode) {
            // Moves go to the field; Escape, which the field does not
            // take, on to the window's Cancel button.
            kept += c;
        } else if (c == kReturnCharCode) {
            // Return moves the focus on and ends the edit, while Enter ends it in place. Neither
            // is added to the kept text, so the control does not receive them.
            HIViewAdvanceFocus(GetWindowContentView(), 0);
            commit = true;
        } else if (c == kEnterCharCode) {
            commit = true;
        } else if (c < 0x20) {
            // The remaining control codes reach a one-line text field but are dropped silently,
            // without the beep, from a numeric one.
            if (!mNumeric) {
                kept += c;
            }
        } else if (IsDigit(c) || c == kDeleteCharCode) {
            kept += c;
        } else if (!mNumeric) {
            kept += c;
        } else {
            // A letter or sign in a number field: refused aloud, as a
            // digit past the field's length is, so that the person knows
            // it was not taken.
            refused = true;
        }
    }
    // Beeps once after the loop however many characters were refused: "1a2b" in a numeric field
    // keeps "12" and sounds a single beep.
    if (refused) {
        SysBeep(1);
    }
    if (commit) {
        CommitFieldChanges(this);
    }
    // The caller's string is replaced, so the control inserts only what was kept. If nothing was,
    // the key is blocked and no undo step is opened, as after a lone Return.
    text = kept;
    if (text.empty()) {
        return false;
    }
    StartTyping(text);
    return true;
}

// Counts what the length would be after the selection is replaced. With a maximum of 5, a text of
// 4 with 2 selected and 3 typed gives 4 - 2 + 3 = 5, which fits; with nothing selected it gives 7,
// which does not.
bool EditText::FitsMaximumLength(const std::u16string& typed) {
    const auto printable = std::count_if(
        typed.begin(), typed.end(), [](char16_t c) { return c >= 0x20 && c != kDeleteCharCode; });
    if (printable == 0) {
        return true; // moving, deleting, ending the edit
    }
    short start = 0;
    short end = 0;
    GetSelection(start, end);
    const auto length = static_cast<std::ptrdiff_t>(GetText().size());
    return length - (end - start) + printable <= mMaximumLength;
}

// Gives nothing for text that is empty, unreadable as a number or out of range, without telling
// the person; ReadNumber and ReadCommittedNumber add the alert.
std::optional<double> EditText::ParseNumber(const NumericFormat& format, double minimum,
                                            double maximum) {
    const String text = GetText();
    if (text.empty()) {
        return std::nullopt;
    }
    double number = 0;
    try {
        // The fraction is dropped before the range is tested, so 9.7 passes as 9 against a maximum
        // of 9.
        number = std::trunc(text.ToDouble(format));
    } catch (const ErrorCodeException&) {
        return std::nullopt;
    }
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(number >= minimum && number <= maximum)) {
        return std::nullopt;
    }
    return number;
}

String EditText::RefusalExplanation(const String& text) {
    return text.empty() ? String::Localized("The field is empty.", "number refused")
                        : String::Format(String::Localized("\u201C%@\u201D cannot be used here.",
                                                           "number refused"),
                                         text);
}

// For use where an alert may run at once. After it the field regains the focus with its text
// selected, so that the next typing replaces the refused entry.
std::optional<double> EditText::ReadNumber(const NumericFormat& format, double minimum,
                                           double maximum, const String& refusal) {
    if (const std::optional<double> number = ParseNumber(format, minimum, maximum)) {
        return number;
    }
    StdAlert alert;
    alert.DisplayAlert(kAlertCautionAlert, refusal, RefusalExplanation(GetText()));
    GrabKeyboardFocus();
    SelectAll();
    return std::nullopt;
}

namespace {

// A refusal shown once the event being handled is over.
struct PostedRefusal {
    String mMessage;
    String mExplanation;
    void Show() {
        // Takes ownership of the object itself, so it is freed even if the alert throws. Show may
        // therefore run only once, and only on an object made with new.
        const std::unique_ptr<PostedRefusal> owned(this);
        try {
            StdAlert alert;
            alert.DisplayAlert(kAlertCautionAlert, mMessage, mExplanation);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "EditText: the refusal could not be shown: %s\n", e.what());
        }
    }
};

} // namespace

// Builds the explanation now, from the refused text, because the field may hold something else by
// the time the alert appears. Once the call is queued, the posted object belongs to Show.
void EditText::ReportRefusal(const String& refusal) {
    auto* posted = new PostedRefusal{refusal, RefusalExplanation(GetText())};
    try {
        ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(posted, &PostedRefusal::Show));
    } catch (...) {
        // The call was not queued, so Show will not run to free the object.
        delete posted;
        throw;
    }
}

// Differs from ReadNumber in how it refuses: the alert is posted for later and the focus and
// selection are left alone.
std::optional<double> EditText::ReadCommittedNumber(const NumericFormat& format, double minimum,
                                                    double maximum, const String& refusal) {
    if (const std::optional<double> number = ParseNumber(format, minimum, maximum)) {
        return number;
    }
    ReportRefusal(refusal);
    return std::nullopt;
}

bool EditText::FilterKey(Control& target, std::u16string& text, UInt32& modifiers) {
    return FilterText(target, text, modifiers);
}

// Cut, Paste and Clear take their undo snapshot here and then answer not handled, so that the
// command goes on to be carried out after the snapshot.
OSStatus EditText::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case 'cut ':
        PerformTyping("Cut", "name of Cut menu item");
        return eventNotHandledErr;
    case 'past':
        PerformTyping("Paste", "name of Paste menu item");
        return eventNotHandledErr;
    case 'clea':
        PerformTyping("Clear", "name of Clear menu item");
        return eventNotHandledErr;
    case 'undo':
    case 'redo':
        if (Control* parent = GetParent()) {
            // Undo and Redo go to the parent's view. Answering noErr whatever the send returns
            // stops the command here, so the control does not act on it as well.
            SendToView(parent->GetControlRef(), kEventCommandProcess, command, modifiers);
            return noErr;
        }
        return EventHandler::ProcessCommand(command, modifiers);
    default:
        return EventHandler::ProcessCommand(command, modifiers);
    }
}

// Mirrors ProcessCommand: the editing commands stay unhandled, and Undo and Redo are forwarded so
// that the parent's side sets their menu state. A command handled in one method needs its match in
// the other.
OSStatus EditText::UpdateMenuCommandStatus(const HICommand& command) {
    switch (command.commandID) {
    case 'clea':
    case 'cut ':
    case 'past':
        return eventNotHandledErr;
    case 'undo':
    case 'redo':
        if (Control* parent = GetParent()) {
            SendToView(parent->GetControlRef(), kEventCommandUpdateStatus, command, 0);
            return noErr;
        }
        return EventHandler::UpdateMenuCommandStatus(command);
    default:
        return EventHandler::UpdateMenuCommandStatus(command);
    }
}

// Ends the edit only when the field is this one, then lets Control carry the notice on. Enter,
// Return and loss of focus all arrive here.
void EditText::CommitFieldChanges(Control* field) {
    if (field == this) {
        GetEdit().End();
    }
    Control::CommitFieldChanges(field);
}

void EditText::LostKeyboardFocus(Control* focused) {
    if (focused == this) {
        CommitFieldChanges(this);
    }
    Control::LostKeyboardFocus(focused);
}

// Height is fixed by the font, width only when a character count is given. With leading 1, ascent
// 12, descent 3, whitespace 2 and outset 1, the height is 16 + 2 * 3 = 22 and the baseline 12 + 2
// + 1 = 15. Four characters with a 7-wide zero need 28 + 4 + 2 = 34.
void EditText::ComputeGeometry() {
    mGeometry = Geometry();
    float zero = mStyle.TextWidth(CFSTR("0"));
    float whitespace = Metric(kThemeMetricEditTextWhitespace, 2);
    float outset = Metric(kThemeMetricEditTextFrameOutset, 1);
    float height =
        static_cast<float>(mStyle.GetQDLeading() + mStyle.GetQDAscent() + mStyle.GetQDDescent()) +
        2 * (outset + whitespace);
    mGeometry.mMinHeight = mGeometry.mIdealHeight = mGeometry.mMaxHeight = height;
    if (mWidthInCharacters > 0) {
        float width = mWidthInCharacters * zero + 2 * whitespace + 2 * outset;
        mGeometry.mMinWidth = mGeometry.mIdealWidth = mGeometry.mMaxWidth = width;
    } else {
        mGeometry.mMinWidth = 64;
        mGeometry.mIdealWidth = 128;
        mGeometry.mMaxWidth = Geometry::kMaxCoord;
    }
    // The focus ring is drawn outside the frame, so its width goes into the draw margins.
    float ring = Metric(kThemeMetricFocusRectOutset, 2);
    mGeometry.IncreaseDrawMargins(ring, ring, ring, ring);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
    mGeometry.mBaseline = static_cast<float>(mStyle.GetQDAscent()) + whitespace + outset;
}

// Uses the same whitespace and outset, with the same fallbacks, that ComputeGeometry adds on each
// side: 2 + 1 = 3 by default. The two methods must change together, or the text area and the
// measured size no longer agree.
void EditText::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    float d =
        Metric(kThemeMetricEditTextWhitespace, 2) + Metric(kThemeMetricEditTextFrameOutset, 1);
    margins.top = -d;
    margins.left = -d;
    margins.bottom = d;
    margins.right = d;
}

// Claims the cursor only while the field is active and enabled; otherwise false leaves the choice
// to the caller.
bool EditText::SetCursor(Point, UInt32) {
    ControlRef view = GetControlRef();
    if (IsControlActive(view) && IsEnabled()) {
        SetThemeCursor(kThemeIBeamCursor);
        return true;
    }
    return false;
}

void EditText::MouseEntered(const CGPoint&, UInt32) {
    SetThemeCursor(kThemeIBeamCursor);
}

} // namespace MacFramework
