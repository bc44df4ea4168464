// The framework's text view: typing, cut, paste and clear as undoable
// actions of the document's queue, the text rectangle reported to the
// parent when the text grows or shrinks, and spell checking as you type
// following the user's setting.
#include "Interface/Controls/TextView.h"

#include "Interface/Events/CarbonEvent.h"
#include "Interface/Events/EventParameter.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TypingSteps.h"
#include "Interface/Windows/Window.h"
#include "Platform/ActionQueue.h"
#include "Platform/CheckSpellingSetting.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Drag.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/Menus.h>
#include <Carbon/TextEditing.h>
#include <Carbon/ThemeCursors.h>
#include <CoreServices/MacMemory.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace MacFramework {
namespace {

// The events the view's own handler is registered for. HandleEvent deals with the input area and
// drag events itself and leaves the others to Control::HandleEvent.
const EventTypeSpec kTextViewEventTypes[] = {
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
    {kEventClassTextInput, 1}, // the inline input area was updated
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassCommand, kEventCommandUpdateStatus},
    // Text dragged over the view: the window may refuse it.
    {kEventClassControl, kEventControlDragEnter},
};

// Monostyled text has one style throughout, which agrees with ApplyTextStyle setting its
// attributes from the start to the end of the text.
constexpr TXNFrameOptions kFrameOptions =
    kTXNDontDrawSelectionWhenInactiveMask | kTXNMonostyledTextMask | kTXNDoFontSubstitutionMask;

} // namespace

// States and actions.

void TextView::State::Save(TextView* view) {
    // Takes a copy of the whole text with the selection, so a state can be put back without
    // knowing which edit came between.
    mText = view->GetText();
    TXNGetSelection(view->GetTXNObject(), &mSelectionStart, &mSelectionEnd);
}

TextView::TextViewAction::TextViewAction(TextView& view, const State& state)
    : Step(view)
    , mState(state) {}

TextView* TextView::TextViewAction::GetView() const {
    // Null when the typed field is gone or is no TextView; the actions test for this before they
    // touch the view.
    return dynamic_cast<TextView*>(GetTypedField());
}

void TextView::TextViewAction::Swap() {
    TextView* view = GetView();
    if (!view) {
        return;
    }
    // The present state is saved before Restore overwrites it, then kept in place of the old one.
    // If mState is "ab" and the view shows "abc", one swap shows "ab" and keeps "abc", and a
    // second brings "abc" back. The same code therefore works in both directions.
    State current(view);
    view->Restore(mState);
    mState = current;
}

TextView::CutAction::CutAction(TextView& view)
    : TextViewAction(view, State(&view)) {}
void TextView::CutAction::Do() {
    if (TextView* view = GetView()) {
        view->Cut();
    }
}
String TextView::CutAction::GetName() const {
    return String::Localized("Cut", "name of Cut menu item");
}

TextView::PasteAction::PasteAction(TextView& view)
    : TextViewAction(view, State(&view)) {}
void TextView::PasteAction::Do() {
    if (TextView* view = GetView()) {
        view->Paste();
    }
}
String TextView::PasteAction::GetName() const {
    return String::Localized("Paste", "name of Paste menu item");
}

TextView::ClearAction::ClearAction(TextView& view)
    : TextViewAction(view, State(&view)) {}
void TextView::ClearAction::Do() {
    if (TextView* view = GetView()) {
        view->Clear();
    }
}
String TextView::ClearAction::GetName() const {
    return String::Localized("Clear", "name of Clear menu item");
}

// Typing is already in the text when its action is made, so the state from before has to be handed
// in and can't be read from the view here.
TextView::TypingAction::TypingAction(TextView& view, const State& before, bool startsStep)
    : TextViewAction(view, before)
    , mStartsStep(startsStep) {}

bool TextView::TypingAction::Merge(Action* other) {
    auto* typing = dynamic_cast<TypingAction*>(other);
    // Takes in later typing in the same view unless that typing was marked to start a step. This
    // action's mState stays as it was, from before the first key of the run. The test for a null
    // view keeps two actions that have both lost their view from matching.
    return typing && !typing->mStartsStep && GetView() && typing->GetView() == GetView();
}

String TextView::TypingAction::GetName() const {
    return String::Localized("Typing", "Typing action name for Undo/Redo");
}

// The view.

ControlRef TextView::CreateTextView(Control&) {
    HIRect bounds = CGRectMake(0, 0, 100, 100);
    HIViewRef view = nullptr;
    ThrowIfError(HITextViewCreate(&bounds, 0, kFrameOptions, &view));
    return view;
}

TextView::TextView(Control& parent, ActionQueue& queue, const TextFontStyle& style,
                   Vantrell::Interface::CheckSpellingSetting& spelling, UInt32 options, short lines,
                   short columns)
    : Control(parent, CreateTextView(parent))
    , CheckSpellingMonitor(spelling)
    , TypedField(*this, queue)
    , mQueue(queue)
    , mOptions(options)
    , mStyle(style)
    , mSpelling(spelling)
    , mLines(lines)
    , mColumns(columns)
    , mEventTypes(*this, static_cast<UInt32>(std::size(kTextViewEventTypes)), kTextViewEventTypes) {
    ApplyTextStyle();
    TXNObject object = GetTXNObject();
    TXNControlTag tag = kTXNDisableDragAndDropTag;
    TXNControlData data{};
    // The tag names the disabling, so 0 leaves drag and drop on.
    data.uValue = 0;
    TXNSetTXNObjectControls(object, false, 1, &tag, &data);
    HIViewSetVisible(GetControlRef(), true);
    // The starting point for BroadcastIfDestinationRectChanged, which compares later rectangles
    // with this one.
    GetTextRect(mLastTextRect);
    // MLTE gets only the spelling commands. Cut, paste and clear stay with ProcessCommand, which
    // runs them as steps of the queue.
    TXNSetCommandEventSupport(object, kTXNSupportSpellCheckCommandProcessing |
                                          kTXNSupportSpellCheckCommandUpdating);
    SetSpellChecking(mSpelling.GetCheckSpellingAsYouType());
    EnableMouseTracking();
}

TextView::~TextView() = default;

OSStatus TextView::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassTextInput && GetEventKind(event) == 1) {
        // The next handler puts the input into the text. The checks have to follow it, or they
        // would compare the old text with itself.
        OSStatus status = CallNextEventHandler(callRef, event);
        CheckTextForChanges();
        BroadcastIfDestinationRectChanged();
        ShowSelection();
        return status;
    }
    if (GetEventClass(event) == kEventClassControl &&
        GetEventKind(event) == kEventControlDragEnter) {
        DragRef drag = nullptr;
        GetEventParameter(event, kEventParamDragRef, typeDragRef, nullptr, sizeof(drag), nullptr,
                          &drag);
        Window* window = GetWindow();
        // When the window refuses, the event is answered here with "would not accept" and goes no
        // further. Without a drag or a window there is nobody to ask, and the next handler
        // decides.
        if (drag != nullptr && window != nullptr && !window->AcceptDragToTextView(drag, *this)) {
            const Boolean refused = false;
            SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean,
                              sizeof(refused), &refused);
            return noErr;
        }
        return CallNextEventHandler(callRef, event);
    }
    return Control::HandleEvent(callRef, event);
}

void TextView::CommitFieldChanges(Control* field) {
    if (field == this) {
        // Ends the edit going on in this view; the base class is told about the commit in either
        // case.
        GetEdit().End();
    }
    Control::CommitFieldChanges(field);
}

void TextView::LostKeyboardFocus(Control* focused) {
    if (focused == this) {
        // Leaving the view closes the edit, so text typed after coming back doesn't belong to it.
        CommitFieldChanges(this);
    }
    Control::LostKeyboardFocus(focused);
}

OSStatus TextView::HandleKeyDown(EventHandlerCallRef callRef, EventRef event,
                                 const std::u16string& text, UInt32) {
    // Where a word begins, or after a pause, the typing going on takes a
    // new undo step, which starts from the text before this key.
    const EventTime now = GetCurrentEventTime();
    const EventTime last = mLastKeyTime;
    // Stored for the next key at once; the time of the previous key lives on in last for the pause
    // measured below.
    mLastKeyTime = now;
    std::optional<State> before;
    auto* pending = dynamic_cast<TypingAction*>(mQueue.GetPendingAction());
    // Only typing already pending in this view can need splitting. Otherwise CheckTextForChanges
    // begins a step by itself, from mInitialState.
    if (pending && pending->GetView() == this) {
        State current(this);
        const auto units = static_cast<std::basic_string<UniChar>>(current.mText);
        // Keeps the caret inside the copied text, so that the index below is valid.
        const std::size_t caret = std::min<std::size_t>(current.mSelectionStart, units.size());
        // At the start of the text a space stands in for the missing character. With "cat" and the
        // caret at 3, previous is "t".
        const char16_t previous = caret > 0 ? static_cast<char16_t>(units[caret - 1]) : u' ';
        if (StartsNewTypingStep(previous, text, now - last)) {
            before = std::move(current);
        }
    }
    OSStatus status = CallNextEventHandler(callRef, event);
    // The state was copied before the key went in, and counts only if the key did change the text.
    // A null pointer lets the typing carry on in the pending step.
    CheckTextForChanges(before ? &*before : nullptr);
    BroadcastIfDestinationRectChanged();
    return status;
}

bool TextView::FilterKey(Control& target, std::u16string& text, UInt32& modifiers) {
    // The parent is asked first and can refuse the key; it may also have altered the text and
    // modifiers by now.
    if (Control* parent = GetParent(); parent && !parent->FilterKey(target, text, modifiers)) {
        return false;
    }
    // Command key combinations pass with their characters unfiltered.
    if (modifiers & cmdKey) {
        return true;
    }
    // A view of several lines that keeps its tabs has nothing to filter.
    if (mLines != 1 && !(mOptions & kTabMovesFocus)) {
        return true;
    }
    std::u16string kept;
    // In a view of one line with kTabMovesFocus, "a", tab, "b", Return leaves "ab" and moves the
    // focus once. Without that option the tab is kept and only the Return goes.
    for (char16_t c : text) {
        if (c == kTabCharCode) {
            if (mOptions & kTabMovesFocus) {
                HIViewAdvanceFocus(GetWindowContentView(), modifiers);
            } else {
                kept += c;
            }
        } else if ((c == kReturnCharCode || c == kEnterCharCode) && mLines == 1) {
            continue;
        } else {
            kept += c;
        }
    }
    text = kept;
    // False when no character is left, as for a lone Return in a view of one line.
    return !text.empty();
}

void TextView::CheckTextForChanges(const State* newStep) {
    ItemCount count = GetTextChangeCount();
    // The count grows with changes to the text, so a key that only moves the caret stops here.
    if (count <= mTextChangeCount) {
        return;
    }
    mTextChangeCount = count;
    auto* pending = dynamic_cast<TypingAction*>(mQueue.GetPendingAction());
    // While typing is pending in this view, further keys add no action and the whole run stays one
    // step. If HandleKeyDown passed a state, a new action is queued with its starting mark set,
    // which makes Merge refuse it.
    if (pending && pending->GetView() == this) {
        if (newStep) {
            PerformStep(std::make_unique<TypingAction>(*this, *newStep, true));
        }
        return;
    }
    // No typing is pending here, so a first action is made. mInitialState is the text as of the
    // last RecordInitialStateForUndo, which cut, paste, clear and SetText all call.
    PerformStep(std::make_unique<TypingAction>(*this, mInitialState));
}

void TextView::PerformStep(std::unique_ptr<TextViewAction> step) {
    // The queue takes ownership of the step and performs it; only then is the edit told that
    // something was typed.
    mQueue.Perform(std::move(step));
    GetEdit().Typed();
}

OSStatus TextView::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    DebugBlock block('TxVw', "TextView::ProcessCommand");
    switch (command.commandID) {
    case 'cut ':
        // Cut, paste and clear go through the queue because they change the text. Copy and Select
        // All don't, and act directly.
        PerformStep(std::make_unique<CutAction>(*this));
        return noErr;
    case 'copy':
        ThrowIfError(ClearCurrentScrap());
        ThrowIfError(TXNCopy(GetTXNObject()));
        return noErr;
    case 'past':
        PerformStep(std::make_unique<PasteAction>(*this));
        return noErr;
    case 'clea':
        PerformStep(std::make_unique<ClearAction>(*this));
        return noErr;
    case 'sall':
        SelectAll();
        return noErr;
    case 'undo':
        mQueue.Undo();
        return noErr;
    case 'redo':
        mQueue.Redo();
        return noErr;
    case 'aspc':
        // Flips the shared setting, not just this view; the view itself follows in
        // CheckSpellingAsYouTypeChanged.
        mSpelling.SetCheckSpellingAsYouType(!mSpelling.GetCheckSpellingAsYouType());
        return noErr;
    default:
        return EventHandler::ProcessCommand(command, modifiers);
    }
}

OSStatus TextView::UpdateMenuCommandStatus(const HICommand& command) {
    DebugBlock block('TxVw', "TextView::UpdateMenuCommandStatus");
    TXNObject object = GetTXNObject();
    TXNOffset start = 0, end = 0;
    TXNGetSelection(object, &start, &end);
    switch (command.commandID) {
    case 'past':
        EnableCommandItem(command, TXNIsScrapPastable(object));
        return noErr;
    case 'copy':
    case 'cut ':
    case 'clea':
        // Equal offsets mean a bare caret, with nothing to cut, copy or clear.
        EnableCommandItem(command, start != end);
        return noErr;
    case 'sall':
        EnableCommandItem(command, true);
        return noErr;
    case 'undo':
    case 'redo': {
        bool undo = command.commandID == 'undo';
        String name;
        // The name is used only when the queue reports an action. With "Typing" the item reads
        // "Undo Typing"; without an action it reads "Can't Undo" and is disabled.
        bool can = undo ? mQueue.CurrentUndoActionName(name) : mQueue.CurrentRedoActionName(name);
        if (can) {
            String format = undo ? String::Localized("Undo %@", "menu text for Undo %@")
                                 : String::Localized("Redo %@", "menu text for Redo %@");
            SetCommandItemText(command, String::Format(format, name).Get());
        } else {
            SetCommandItemText(command,
                               (undo ? String::Localized("Can't Undo", "menu text for Can't undo")
                                     : String::Localized("Can't Redo", "menu text for Can't redo"))
                                   .Get());
        }
        EnableCommandItem(command, can);
        return noErr;
    }
    default:
        return EventHandler::UpdateMenuCommandStatus(command);
    }
}

String TextView::GetText() {
    Handle data = nullptr;
    // MLTE hands over a new Handle that the caller owns, so both ways out of this method dispose
    // of it.
    OSStatus status = TXNGetDataEncoded(GetTXNObject(), kTXNStartOffset, kTXNEndOffset, &data,
                                        kTXNUnicodeTextData);
    if (status != noErr || !data) {
        if (data) {
            // Disposed before ThrowIfError, which may leave the method. Success without data gives
            // an empty string.
            DisposeHandle(data);
        }
        ThrowIfError(status);
        return String();
    }
    std::basic_string<UniChar> units(
        static_cast<std::size_t>(GetHandleSize(data)) / sizeof(UniChar), 0);
    std::copy_n(reinterpret_cast<const UniChar*>(*data), units.size(), units.data());
    DisposeHandle(data);
    return String(units);
}

void TextView::SetSpellChecking(bool checkSpelling) {
    TXNSetSpellCheckAsYouType(GetTXNObject(), checkSpelling);
}

void TextView::SetText(CFStringRef text) {
    TXNObject object = GetTXNObject();
    bool checking = TXNGetSpellCheckAsYouType(object);
    if (checking) {
        // Spell checking is off while the whole text is replaced.
        SetSpellChecking(false);
    }
    CFIndex length = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
    OSStatus status = TXNSetData(object, kTXNUnicodeTextData, units.data(),
                                 units.size() * sizeof(UniChar), kTXNStartOffset, kTXNEndOffset);
    if (checking) {
        // Switched back on before the status is checked, so that a failed TXNSetData doesn't leave
        // checking off.
        SetSpellChecking(true);
    }
    ThrowIfError(status);
    Invalidate();
    // The new text becomes the starting point for undo, and the change count is brought up to date
    // so that this replacement isn't taken for typing.
    RecordInitialStateForUndo();
}

void TextView::PasteText(CFStringRef text) {
    TXNObject object = GetTXNObject();
    CFIndex length = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
    TXNOffset start = 0, end = 0;
    TXNGetSelection(object, &start, &end);
    // Replaces the selected range, or inserts at the caret when start and end are equal. The
    // clipboard isn't involved.
    ThrowIfError(TXNSetData(object, kTXNUnicodeTextData, units.data(),
                            units.size() * sizeof(UniChar), start, end));
}

void TextView::Restore(State& state) {
    SetText(state.mText.Get());
    // The selection can be set only once its text is back. Select wants a length, so offsets 3 and
    // 7 become 3 and 4.
    Select(state.mSelectionStart, state.mSelectionEnd - state.mSelectionStart);
    // SetText has already recorded a state, but with the selection it left behind; recording again
    // takes in the one just restored.
    RecordInitialStateForUndo();
    BroadcastIfDestinationRectChanged();
}

void TextView::Select(UInt32 start, UInt32 length) {
    TXNSetSelection(GetTXNObject(), start, start + length);
}

void TextView::SelectAll() {
    TXNSelectAll(GetTXNObject());
}

void TextView::ShowSelection() {
    TXNShowSelection(GetTXNObject(), true);
}

void TextView::SetTextFontStyle(const TextFontStyle& style) {
    mStyle = style;
    ApplyTextStyle();
    if (IsControlVisible(GetControlRef())) {
        Invalidate();
    }
}

void TextView::ApplyTextStyle() {
    const RGBColor& color = mStyle.GetColor();
    TXNTypeAttributes attributes[3] = {};
    attributes[0].tag = kTXNATSUIFontIDAttribute;
    attributes[0].size = sizeof(ATSUFontID);
    attributes[0].data.dataValue = mStyle.GetATSUFontID();
    attributes[1].tag = kTXNQDFontColorAttribute;
    attributes[1].size = sizeof(RGBColor);
    // The colour goes by pointer, as it doesn't fit in dataValue like the font ID and size; it
    // refers to mStyle's own colour, which outlives the call.
    attributes[1].data.dataPtr = &color;
    attributes[2].tag = kTXNQDFontSizeAttribute;
    attributes[2].size = sizeof(Fixed);
    // The size as Fixed: 12 becomes 12 << 16.
    attributes[2].data.dataValue = static_cast<UInt32>(mStyle.GetFontSize()) << 16;
    TXNSetTypeAttributes(GetTXNObject(), 3, attributes, kTXNStartOffset, kTXNEndOffset);
}

void TextView::SetBackgroundColor(const RGBColor& color) {
    TXNBackground background{};
    background.bgType = kTXNBackgroundTypeRGB;
    background.bg.color = color;
    TXNSetBackground(GetTXNObject(), &background);
}

void TextView::GetTextRect(CGRect& rect) {
    ThrowIfError(TXNGetHIRect(GetTXNObject(), kTXNTextRectKey, &rect));
}

void TextView::GetDestinationRect(CGRect& rect) {
    ThrowIfError(TXNGetHIRect(GetTXNObject(), kTXNDestinationRectKey, &rect));
}

void TextView::GetViewRect(CGRect& rect) {
    ThrowIfError(TXNGetHIRect(GetTXNObject(), kTXNViewRectKey, &rect));
}

void TextView::BroadcastIfDestinationRectChanged() {
    CGRect rect;
    GetTextRect(rect);
    if (rect.origin.y != mLastTextRect.origin.y || rect.size.height != mLastTextRect.size.height) {
        // Stored before the parent is told, so if its answer leads back here the same change isn't
        // sent twice.
        mLastTextRect = rect;
        DestinationRectChanged(this, rect);
    }
}

void TextView::IgnoreDestinationRectChange() {
    // Takes the present rectangle as known without telling the parent. The frame setters use it
    // because that change came from layout, not from an edit.
    GetTextRect(mLastTextRect);
}

void TextView::SetHorizontalFrame(float min, float max) {
    Control::SetHorizontalFrame(min, max);
    IgnoreDestinationRectChange();
}

void TextView::SetVerticalFrame(float min, float max) {
    Control::SetVerticalFrame(min, max);
    IgnoreDestinationRectChange();
}

void TextView::GetScrollableInfo(CGSize& image, CGSize& view, CGSize& line, CGPoint& origin) {
    CarbonEvent event(kEventClassScrollable, kEventScrollableGetInfo);
    // The text view answers the event itself, filling in the parameters that are read below.
    event.SendTo(GetControlRef());
    image = EventParameter<CGSize>(event, kEventParamImageSize);
    view = EventParameter<CGSize>(event, kEventParamViewSize);
    line = EventParameter<CGSize>(event, kEventParamLineSize);
    origin = EventParameter<CGPoint>(event, kEventParamOrigin);
}

void TextView::SendControlTrackEvent(ControlRef from, CGPoint point, UInt32 modifiers) {
    ControlRef view = GetControlRef();
    // The point arrives in the coordinates of from and is converted in place, as the track event
    // is sent to this view.
    HIViewConvertPoint(&point, from, view);
    CarbonEvent event(kEventClassControl, kEventControlTrack);
    event.AddParameter(kEventParamDirectObject, view);
    event.AddParameter(kEventParamMouseLocation, point);
    event.AddParameter(kEventParamKeyModifiers, modifiers);
    event.SendTo(view);
}

String TextView::FitPhantomText(const String& text, float width, int lines) {
    return FitTextToLines(text, mStyle.GetATSUStyle(), width, lines);
}

float TextView::ComputePhantomTextHeight(CFStringRef text, float width) {
    // Clamped to what a short holds before the cast: 40000 becomes 32767 and a negative width 0.
    Rect box{0, 0, 32767, static_cast<short>(std::clamp(width, 0.0f, 32767.0f))};
    TXNTextBoxOptionsData options{};
    options.optionTags = kTXNDontDrawTextMask | kTXNUseFontFallBackMask;
    // Nothing is drawn; the call sets the box's bottom to the height the text needs.
    ThrowIfError(TXNDrawCFStringTextBox(text, &box, mStyle.GetATSUStyle(), &options));
    return static_cast<float>(box.bottom - box.top);
}

void TextView::DrawPhantomTextBox(CGContextRef context, CFStringRef text, const Rect& box,
                                  RGBColor* color, short) {
    CGContextSaveGState(context);
    // Without a colour the context's own fill colour is left in force. The saved state puts it
    // back after drawing.
    if (color) {
        CGContextSetRGBFillColor(context, color->red / 65535.0, color->green / 65535.0,
                                 color->blue / 65535.0, 1);
    }
    mStyle.DrawTextBox(text,
                       CGRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top),
                       context, 0);
    CGContextRestoreGState(context);
}

ItemCount TextView::GetTextChangeCount() {
    ItemCount count = 0;
    TXNGetActionChangeCount(GetTXNObject(), kTXNAllCountMask, &count);
    return count;
}

void TextView::RecordInitialStateForUndo() {
    // State and count belong together. With a stale count, the next CheckTextForChanges would take
    // a finished cut or paste for typing.
    mInitialState.Save(this);
    mTextChangeCount = GetTextChangeCount();
}

void TextView::Cut() {
    // The clipboard is emptied first, so the cut text replaces what it held.
    ThrowIfError(ClearCurrentScrap());
    ThrowIfError(TXNCut(GetTXNObject()));
    RecordInitialStateForUndo();
    BroadcastIfDestinationRectChanged();
}

void TextView::Paste() {
    // Does the edit itself, without the queue; PasteAction::Do calls it once the earlier state is
    // saved.
    ThrowIfError(TXNPaste(GetTXNObject()));
    RecordInitialStateForUndo();
    BroadcastIfDestinationRectChanged();
}

void TextView::Clear() {
    ThrowIfError(TXNClear(GetTXNObject()));
    RecordInitialStateForUndo();
    BroadcastIfDestinationRectChanged();
}

void TextView::CheckSpellingAsYouTypeChanged(bool checkSpelling) {
    SetSpellChecking(checkSpelling);
    // Redraws the view so that the marks on the text match the new setting.
    Invalidate();
}

bool TextView::GetMouseTrackingBounds(CGRect& bounds) {
    bool result = Control::GetMouseTrackingBounds(bounds);
    // Gives an empty side 100 points so there is an area to track. The base class's result is
    // returned unchanged.
    if (bounds.size.width == 0 || bounds.size.height == 0) {
        bounds.size.width = bounds.size.width == 0 ? 100 : bounds.size.width;
        bounds.size.height = bounds.size.height == 0 ? 100 : bounds.size.height;
    }
    return result;
}

void TextView::MouseEntered(const CGPoint&, UInt32) {
    SetThemeCursor(kThemeIBeamCursor);
}

void TextView::ComputeGeometry() {
    mGeometry = Geometry();
    // With ascent 12, descent 3 and leading 1 a line is 16, so mLines of 4 asks for 64. With
    // mLines 0 the view would like three lines, 48, and may grow without a set limit.
    float line =
        static_cast<float>(mStyle.GetQDAscent() + mStyle.GetQDDescent() + mStyle.GetQDLeading());
    mGeometry.mMinHeight = line;
    if (mLines > 0) {
        mGeometry.mIdealHeight = mGeometry.mMaxHeight = mLines * line;
    } else {
        mGeometry.mIdealHeight = 3 * line;
        mGeometry.mMaxHeight = Geometry::kMaxCoord;
    }
    if (mColumns > 0) {
        // The width is counted in zeros plus the leading on both sides: 10 columns of 7 with
        // leading 1 make 72. A set number of columns fixes the width, as minimum, ideal and
        // maximum are equal.
        float width = mColumns * static_cast<float>(mStyle.TextWidth(CFSTR("0"))) +
                      2 * static_cast<float>(mStyle.GetQDLeading());
        mGeometry.mMinWidth = mGeometry.mIdealWidth = mGeometry.mMaxWidth = width;
    } else {
        mGeometry.mMinWidth = 64;
        mGeometry.mIdealWidth = 128;
        mGeometry.mMaxWidth = Geometry::kMaxCoord;
    }
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
    mGeometry.mBaseline = static_cast<float>(mStyle.GetQDAscent());
}

} // namespace MacFramework
