// The headless driver of the toolbox core.
#include "Support/CarbonDriver.h"

#include <Carbon/Compositing.h>
#include <Carbon/DataBrowser.h>
#include <Carbon/EditTextControl.h>
#include <Carbon/Sound.h>
#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

// Every alert and sheet a test brings up is read as a person reads it: its
// texts say in words what happened, and never name a source file, an
// exception class or a bare error code.
void ExpectWords(const Carbon::AlertDescription& alert) {
    // "error -43" and "error code 5" match, while the word "error" without a number does not. The
    // word boundary after .h lets a name such as "page.html" pass.
    static const std::regex kInsides(R"(\.cpp|\.h\b|Exception|error (code )?-?\d)");
    for (const std::string* text : {&alert.message, &alert.explanation}) {
        EXPECT_FALSE(std::regex_search(*text, kInsides))
            << "an alert names the program's insides: " << alert.message << " / "
            << alert.explanation;
    }
}

// Takes over the caller's reference: the queue retains the event for itself, so the caller must
// not use or release it afterwards. Nothing is handled until an event loop runs.
void PostInput(EventRef event) {
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// The caller owns the event returned; PostInput is what gives it up.
EventRef MouseEvent(UInt32 kind, HIPoint global, UInt32 modifiers) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassMouse, kind, 0, kEventAttributeUserEvent, &event);
    SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(global), &global);
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
    return event;
}

// Answers with the command a button would send, without a click at a place on the screen. Cancel
// and Other have commands of their own, and every other index counts as OK. The command is only
// queued, so the alert's loop or a Pump has to deliver it.
void PressButton(EventTargetRef target, DialogItemIndex button) {
    HICommand command{};
    command.attributes = kHICommandFromControl;
    command.commandID = button == kAlertStdAlertCancelButton  ? kHICommandCancel
                        : button == kAlertStdAlertOtherButton ? kHICommandOther
                                                              : kHICommandOK;
    EventRef press = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                kEventAttributeUserEvent, &press);
    SetEventParameter(press, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    // Sends the command to the alert itself, whatever has the focus when it is taken from the
    // queue.
    SetEventParameter(press, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    PostInput(press);
}

} // namespace

// The hooks set here are shared by the whole program. The presenters and the sound engine found in
// place are remembered for the destructor, so drivers whose lives overlap must end in the reverse
// order of their start.
CarbonDriver::CarbonDriver(EventTime start)
    : mClock(start)
    , mPreviousPresenter(Carbon::GetAlertPresenter())
    , mPreviousNavPresenter(Carbon::GetNavDialogPresenter())
    , mSounds(Carbon::GetSoundEngine()) {
    Carbon::SetEventClock(&mClock);
    Carbon::SetAlertPresenter(this);
    Carbon::SetNavDialogPresenter(this);
    Carbon::SetPrintDialogResponder(RespondToPrintDialog, this);
    Carbon::SetBeepRecorder([this](short duration) { mBeeps.push_back(duration); });
    Carbon::SetModalLoopObserver(ModalLoopStarted, this);
    Carbon::SetSoundEngine(&mSounds);
}

// The hooks point at this object and have to be gone before its members are. The queue is emptied
// first, so that input a test left behind does not reach the next one.
CarbonDriver::~CarbonDriver() {
    FlushEventQueue(GetMainEventQueue());
    Carbon::SetBeepRecorder(nullptr);
    // A test that installed its own engine meanwhile keeps it.
    if (Carbon::GetSoundEngine() == &mSounds) {
        Carbon::SetSoundEngine(mSounds.mReplaced);
    }
    Carbon::SetModalLoopObserver(nullptr, nullptr);
    Carbon::SetPrintDialogResponder(nullptr, nullptr);
    Carbon::SetAlertPresenter(mPreviousPresenter);
    Carbon::SetNavDialogPresenter(mPreviousNavPresenter);
    Carbon::SetEventClock(nullptr);
}

// The types come from the engine that was replaced, so a program that asks what it can play gets
// the same answer as without the driver. With no such engine the list is empty.
std::vector<std::string> CarbonDriver::HeardSounds::FileTypes() const {
    return mReplaced ? mReplaced->FileTypes() : std::vector<std::string>{};
}

// Notes the path and makes no sound, so there is nothing for Stop to end.
void CarbonDriver::HeardSounds::Play(const void* /*voice*/, const std::string& path) {
    mPlayed.push_back(path);
}

void CarbonDriver::HeardSounds::Stop(const void* /*voice*/) {}

// Handles what is ready and returns without waiting. The methods that act at once end with it, so
// their effects are there when they return; those named Queue leave it to the caller.
void CarbonDriver::Pump() {
    RunCurrentEventLoop(kEventDurationNoWait);
}

// Goes from timer to timer, so each fires at its own time and not at the end of the whole step.
// With the clock at 10, a step of 1 and a timer due every 0.4, the loop stops at 10.4 and 10.8,
// finds 11.2 past the target and leaves the clock at 11.
void CarbonDriver::AdvanceClock(EventTime seconds) {
    EventTime target = mClock.Now() + seconds;
    for (;;) {
        EventTime next = Carbon::GetNextEventLoopTimerFireTime();
        if (next == kEventDurationForever || next > target) {
            break;
        }
        // A timer already overdue fires at the present time; the clock must not go back to it.
        if (next > mClock.Now()) {
            mClock.Set(next);
        }
        Pump();
        if (Carbon::GetNextEventLoopTimerFireTime() == next) {
            break; // nothing moved the timer on: avoid spinning
        }
    }
    mClock.Set(target);
    Pump();
}

// Unlike PostInput this leaves the caller's reference alone, so the caller still has to release
// the event. The status tells whether the event was addressed and queued, not what its handler
// returned. The loop runs even when posting failed.
OSStatus CarbonDriver::PostAndRun(EventRef event, EventTargetRef target) {
    OSStatus status = SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef,
                                        sizeof(target), &target);
    if (status == noErr) {
        status = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    }
    Pump();
    return status;
}

bool CarbonDriver::ChooseMenuCommand(MenuCommand command) {
    // The menus fill themselves as they would on opening, so an item that
    // populating adds can be found.
    Carbon::PopulateAllMenus(kMenuContextMenuBar | kMenuContextPullDown);
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    // Takes the first item that has the command, searching from the root menu; without one nothing
    // is chosen and the result is false.
    if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &item) != noErr) {
        return false;
    }
    bool chosen = Carbon::ChooseMenuItem(menu, item);
    Pump();
    return chosen;
}

bool CarbonDriver::ChooseMenuItem(MenuRef menu, MenuItemIndex item) {
    Carbon::PopulateMenu(menu, kMenuContextMenuBar | kMenuContextPullDown);
    bool chosen = Carbon::ChooseMenuItem(menu, item);
    Pump();
    return chosen;
}

// Answers are used in the order they were given, one for each alert, and must be there before the
// alert comes up. One that is not used waits for the next alert.
void CarbonDriver::AnswerNextAlert(DialogItemIndex button) {
    mAnswers.push_back(button);
}

// Takes the prepared answer, or the alert's fallback button if there is none, and queues the press
// for the alert's own loop to find. What is noted in mShown is the button really pressed, which
// can differ from the one prepared.
bool CarbonDriver::PresentAlert(DialogRef alert) {
    DialogItemIndex answer = Carbon::GetAlertFallbackButton(alert);
    if (!mAnswers.empty()) {
        answer = mAnswers.front();
        mAnswers.pop_front();
    }
    // A prepared button the alert lacks is used up all the same, and the fallback takes its place,
    // so the alert does not wait for a press that cannot come.
    if (!Carbon::AlertHasButton(alert, answer)) {
        std::fprintf(stderr, "CarbonDriver: the alert has no button %d\n", answer);
        answer = Carbon::GetAlertFallbackButton(alert);
    }
    ExpectWords(Carbon::GetAlertDescription(alert));
    mShown.push_back({Carbon::GetAlertDescription(alert), answer});
    PressButton(Carbon::GetAlertEventTarget(alert), answer);
    return true;
}

// Clicks the middle of the default or the cancel button, so an 80 by 20 button is hit at (40, 10)
// of its own coordinates. It does not pump, because RespondToPrintDialog needs the click to wait
// in the queue for the dialog's loop.
void CarbonDriver::QueuePrintDialogButton(WindowRef dialog, bool accept) {
    ControlRef button = nullptr;
    if (accept) {
        GetWindowDefaultButton(dialog, &button);
    } else {
        GetWindowCancelButton(dialog, &button);
    }
    HIRect frame{};
    HIViewGetFrame(button, &frame);
    HIPoint global = ToGlobal(button, CGPointMake(frame.size.width / 2, frame.size.height / 2));
    PostInput(MouseEvent(kEventMouseDown, global, 0));
    PostInput(MouseEvent(kEventMouseUp, global, 0));
}

// For a print sheet already open on the parent. False means there was no such sheet or it could
// not be filled in, and then no button was pressed.
bool CarbonDriver::AnswerPrintDialog(WindowRef parent, const Carbon::PrintDialogAnswer& answer) {
    WindowRef dialog = Carbon::GetPrintDialogWindow(parent);
    if (!dialog || !Carbon::FillPrintDialog(dialog, answer)) {
        return false;
    }
    QueuePrintDialogButton(dialog, answer.accept);
    Pump();
    return true;
}

void CarbonDriver::AnswerNextPrintDialog(const Carbon::PrintDialogAnswer& answer) {
    mPrintAnswers.push_back(answer);
}

// A static callback, with the driver passed as the context. The answer is taken off the list
// before it is used, so each serves one dialog, and false reports that no button was queued.
bool CarbonDriver::RespondToPrintDialog(void* context, WindowRef dialog) {
    auto* driver = static_cast<CarbonDriver*>(context);
    WindowRef parent = nullptr;
    // Sheets wait for AnswerPrintDialog; a modal dialog takes a prepared
    // answer, its button pressed inside the dialog's loop.
    if (GetSheetWindowParent(dialog, &parent) == noErr && parent) {
        return false;
    }
    if (driver->mPrintAnswers.empty()) {
        return false;
    }
    Carbon::PrintDialogAnswer answer = driver->mPrintAnswers.front();
    driver->mPrintAnswers.pop_front();
    Carbon::FillPrintDialog(dialog, answer);
    QueuePrintDialogButton(dialog, answer.accept);
    return true;
}

// The view's point is converted to the window's coordinates, and the corner of the window's
// structure is added. The point (5, 5) of a view at (20, 40) in a window at (100, 60) becomes (25,
// 45) and then (125, 105). A view in no window gets no click, just a message.
void CarbonDriver::Click(HIViewRef view, HIPoint point, UInt32 modifiers) {
    WindowRef window = HIViewGetWindow(view);
    Rect structure{};
    if (!window || HIViewConvertPoint(&point, view, nullptr) != noErr ||
        GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr) {
        std::fprintf(stderr, "CarbonDriver: the view is in no window\n");
        return;
    }
    ClickAt(CGPointMake(point.x + structure.left, point.y + structure.top), modifiers);
}

// Both events are queued before the loop runs. A control may follow the mouse in a loop of its own
// from the press on, and that loop has to find the release waiting or it would not end.
void CarbonDriver::ClickAt(HIPoint global, UInt32 modifiers) {
    PostInput(MouseEvent(kEventMouseDown, global, modifiers));
    PostInput(MouseEvent(kEventMouseUp, global, modifiers));
    Pump();
}

// The same conversion as in Click, but a failure still gives a point back, without the window's
// corner added, and callers go on with it.
HIPoint CarbonDriver::ToGlobal(HIViewRef view, HIPoint point) {
    WindowRef window = HIViewGetWindow(view);
    Rect structure{};
    if (!window || HIViewConvertPoint(&point, view, nullptr) != noErr ||
        GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr) {
        std::fprintf(stderr, "CarbonDriver: the view is in no window\n");
        return point;
    }
    return CGPointMake(point.x + structure.left, point.y + structure.top);
}

// Queues without pumping, so a test can line up several events for one tracking loop to take.
void CarbonDriver::QueueMouse(UInt32 kind, HIPoint global, UInt32 modifiers) {
    PostInput(MouseEvent(kind, global, modifiers));
}

// The step waits in the queue like other input, so it falls between the events around it: a press,
// a step of 1 and a release make a press held for a second.
void CarbonDriver::QueueAdvanceClock(EventTime seconds) {
    EventRef event = nullptr;
    CreateEvent(nullptr, Carbon::kEventClassClock, Carbon::kEventClockAdvance, 0,
                kEventAttributeUserEvent, &event);
    SetEventParameter(event, Carbon::kEventParamClockSeconds, typeIEEE64BitFloatingPoint,
                      sizeof(seconds), &seconds);
    PostInput(event);
}

// The whole path is converted before the first event goes out, so a view that moves under the drag
// does not shift the later points.
void CarbonDriver::Drag(HIViewRef view, const std::vector<HIPoint>& path, UInt32 modifiers) {
    std::vector<HIPoint> global;
    global.reserve(path.size());
    for (HIPoint p : path) {
        global.push_back(ToGlobal(view, p));
    }
    DragAt(global, modifiers);
}

// Points A, B, C give a press at A, drags to B and C and a release at C. A single point gives a
// press and a release, and an empty path does nothing. As in ClickAt, all of it is queued before
// the loop runs.
void CarbonDriver::DragAt(const std::vector<HIPoint>& globalPath, UInt32 modifiers) {
    if (globalPath.empty()) {
        return;
    }
    QueueMouse(kEventMouseDown, globalPath.front(), modifiers);
    for (std::size_t i = 1; i < globalPath.size(); ++i) {
        QueueMouse(kEventMouseDragged, globalPath[i], modifiers);
    }
    QueueMouse(kEventMouseUp, globalPath.back(), modifiers);
    Pump();
}

void CarbonDriver::MoveMouse(HIViewRef view, HIPoint point, UInt32 modifiers) {
    MoveMouseTo(ToGlobal(view, point), modifiers);
}

void CarbonDriver::MoveMouseTo(HIPoint global, UInt32 modifiers) {
    QueueMouse(kEventMouseMoved, global, modifiers);
    Pump();
}

void CarbonDriver::Wheel(HIViewRef view, HIPoint point, SInt32 delta, UInt16 axis) {
    EventRef event = MouseEvent(kEventMouseWheelMoved, ToGlobal(view, point), 0);
    SetEventParameter(event, kEventParamMouseWheelAxis, 'mwax', sizeof(axis), &axis);
    SetEventParameter(event, kEventParamMouseWheelDelta, 'long', sizeof(delta), &delta);
    PostInput(event);
    Pump();
}

// Sends the text as one key press for each character and pumps after each, so a handler has dealt
// with one before the next arrives. Text that is not valid UTF-8 sends nothing at all.
void CarbonDriver::Type(std::string_view utf8) {
    CFStringRef text =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
    if (!text) {
        std::fprintf(stderr, "CarbonDriver: the text is not UTF-8\n");
        return;
    }
    std::vector<UniChar> units(static_cast<std::size_t>(CFStringGetLength(text)));
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)), units.data());
    CFRelease(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A character above U+FFFF is one key with both halves as its text.
        std::size_t length =
            units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() ? 2 : 1;
        // Tab and carriage return get their real key codes; other characters, a line feed
        // included, carry 0 and are told apart by their text.
        UInt32 code = units[i] == u'\t'   ? UInt32{kVK_Tab}
                      : units[i] == u'\r' ? UInt32{kVK_Return}
                                          : 0;
        UInt32 modifiers = 0;
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeUserEvent,
                    &event);
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof(code), &code);
        SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers),
                          &modifiers);
        SetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, length * sizeof(UniChar),
                          &units[i]);
        // The one-byte form holds ASCII alone; for anything beyond it the real character is in the
        // Unicode parameter.
        char mac = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
        SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, sizeof(mac), &mac);
        PostInput(event);
        Pump();
        // Steps over the second half of a pair: U+1F600 is the units D83D and DE00, sent together
        // with a length of 2.
        i += length - 1;
    }
}

// Nothing here moves the driver's clock between the two clicks.
void CarbonDriver::DoubleClick(HIViewRef view, HIPoint point, UInt32 modifiers) {
    Click(view, point, modifiers);
    Click(view, point, modifiers);
}

bool CarbonDriver::Snapshot(WindowRef window, const char* path) {
    return Carbon::WriteWindowPNG(window, path);
}

void CarbonDriver::PressKey(UInt32 keyCode, UniChar character, UInt32 modifiers) {
    QueueKey(keyCode, character, modifiers);
    Pump();
}

void CarbonDriver::QueueKey(UInt32 keyCode, UniChar character, UInt32 modifiers) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeUserEvent,
                &event);
    SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof(keyCode), &keyCode);
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
    // A character of 0 means a key without text, and the event then carries the key code and
    // modifiers alone.
    if (character != 0) {
        SetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, sizeof(character),
                          &character);
        char mac = character < 0x80 ? static_cast<char>(character) : '?';
        SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, sizeof(mac), &mac);
    }
    PostInput(event);
}

// For an alert shown as a sheet, after PresentSheet has noted it. False means the parent has no
// such sheet or the sheet lacks the button, and nothing is pressed.
bool CarbonDriver::AnswerSheet(WindowRef parent, DialogItemIndex button) {
    DialogRef sheet = GetDialogFromWindow(Carbon::GetWindowSheet(parent));
    if (!sheet || !Carbon::AlertHasButton(sheet, button)) {
        return false;
    }
    PressButton(Carbon::GetAlertEventTarget(sheet), button);
    Pump();
    return true;
}

// Checks and notes the sheet but presses nothing, and the answers of AnswerNextAlert are left for
// alerts. The sheet stays until AnswerSheet.
bool CarbonDriver::PresentSheet(DialogRef sheet) {
    ExpectWords(Carbon::GetAlertDescription(sheet));
    mShownSheets.push_back(Carbon::GetAlertDescription(sheet));
    return true;
}

// The window list runs from front to back, so the first visible match is the one a person would be
// facing.
NavDialogRef CarbonDriver::GetFrontNavDialog() {
    for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
        NavDialogRef dialog = Carbon::GetNavDialogOfWindow(window);
        if (dialog && IsWindowVisible(window)) {
            return dialog;
        }
    }
    return nullptr;
}

namespace {

// Gives null when the dialog has no such control, which the callers take as a failure.
HIViewRef NavControl(NavDialogRef dialog, SInt32 id) {
    HIViewRef view = nullptr;
    HIViewFindByID(HIViewGetRoot(NavDialogGetWindow(dialog)),
                   HIViewID{Carbon::kNavControlSignature, id}, &view);
    return view;
}

// In the view's own coordinates, as Click and Drag expect them.
HIPoint Centre(HIViewRef view) {
    HIRect bounds{};
    HIViewGetBounds(view, &bounds);
    return CGPointMake(bounds.origin.x + bounds.size.width / 2,
                       bounds.origin.y + bounds.size.height / 2);
}

} // namespace

bool CarbonDriver::AnswerNav(NavUserAction action, std::string_view path) {
    NavDialogRef dialog = GetFrontNavDialog();
    return dialog && AnswerNavDialog(dialog, action, path);
}

// Works the dialog as a person would: the path, if there is one, is typed into the name field,
// then the button is clicked. Both controls are looked up before any input is sent, so false means
// the dialog is untouched. True means the button was clicked, not that the dialog accepted the
// answer.
bool CarbonDriver::AnswerNavDialog(NavDialogRef dialog, NavUserAction action,
                                   std::string_view path) {
    // Cancel and the kinds of discarding have buttons of their own; other actions, such as saving
    // or opening, use the default button.
    SInt32 buttonID = Carbon::kNavDefaultButtonID;
    switch (action) {
    case kNavUserActionCancel:
        buttonID = Carbon::kNavCancelButtonID;
        break;
    case kNavUserActionDontSaveChanges:
    case kNavUserActionDiscardChanges:
    case kNavUserActionDiscardDocuments:
        buttonID = Carbon::kNavOtherButtonID;
        break;
    default:
        break;
    }
    HIViewRef button = NavControl(dialog, buttonID);
    if (!button) {
        return false;
    }
    if (!path.empty()) {
        HIViewRef field = NavControl(dialog, Carbon::kNavNameFieldID);
        if (!field) {
            return false;
        }
        // Into the field, everything in it selected (a triple click), then
        // typed over.
        Click(field, Centre(field));
        ControlEditTextSelectionRec all{0, 32767};
        SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(all),
                       &all);
        Type(path);
    }
    Click(button, Centre(button));
    return true;
}

// Selects the named rows with clicks, then presses the default button. A name that is not listed
// ends it with false, the rows before it already selected and the dialog still open. With no
// names, the button is pressed on the selection as it is.
bool CarbonDriver::ChooseNavItems(NavDialogRef dialog, const std::vector<std::string>& names) {
    HIViewRef list = NavControl(dialog, Carbon::kNavFileListID);
    HIViewRef button = NavControl(dialog, Carbon::kNavDefaultButtonID);
    UInt16 rowHeight = 0, headerHeight = 0;
    if (!list || !button || GetDataBrowserTableViewRowHeight(list, &rowHeight) != noErr ||
        GetDataBrowserListViewHeaderBtnHeight(list, &headerHeight) != noErr) {
        return false;
    }
    // List items are numbered from 1 in the order the dialog lists them.
    const std::vector<std::string> items = Carbon::GetNavDialogItems(dialog);
    UInt32 modifiers = 0;
    for (const std::string& name : names) {
        auto found = std::find(items.begin(), items.end(), name);
        UInt32 row = 0;
        // The third name has index 2 and so item 3. The list itself is asked for the row, since a
        // sorted list may show its items in another order.
        if (found == items.end() ||
            GetDataBrowserTableViewItemRow(
                list, static_cast<DataBrowserItemID>(found - items.begin() + 1), &row) != noErr) {
            return false;
        }
        // Hits the middle of the row: with a header of 17 and rows of 18, row 2 is clicked at 17 +
        // 18 * 2.5 = 62.
        Click(list, CGPointMake(20, headerHeight + rowHeight * (row + 0.5)), modifiers);
        // The first click replaces the selection; with the command key the later ones add to it.
        modifiers = cmdKey;
    }
    Click(button, Centre(button));
    return true;
}

void CarbonDriver::AnswerNextNav(NavUserAction action, std::string path) {
    mNavAnswers.emplace_back(action, std::move(path));
}

bool CarbonDriver::ChooseNavFormat(SInt32 item) {
    NavDialogRef dialog = GetFrontNavDialog();
    HIViewRef popup = dialog ? NavControl(dialog, Carbon::kNavFormatPopupID) : nullptr;
    if (!popup || item < 1 || item > GetControl32BitMaximum(popup)) {
        return false;
    }
    // The menu opens with the current item over the button; items are 20
    // points apart.
    HIPoint start = Centre(popup);
    // From item 1 to item 3 is 40 points down; an item above the current one gives a negative
    // offset.
    CGFloat offset = 20.0 * (item - GetControl32BitValue(popup));
    // Through a point aside: a drag, also onto the item shown.
    Drag(popup, {start, CGPointMake(start.x + 10, start.y + offset / 2),
                 CGPointMake(start.x, start.y + offset)});
    return true;
}

// Sheets are left open. A modal dialog has to be answered here unless an action is waiting for its
// loop, or it would hold up the test, so one with nothing prepared is cancelled.
bool CarbonDriver::PresentNavDialog(NavDialogRef dialog) {
    ++mNavShown;
    WindowRef parent = nullptr;
    if (GetSheetWindowParent(NavDialogGetWindow(dialog), &parent) == noErr && parent) {
        return true; // a sheet waits for AnswerNav
    }
    if (mNavAnswers.empty() && !mModalLoopActions.empty()) {
        return true; // answered by the action when its loop starts
    }
    std::pair<NavUserAction, std::string> answer{kNavUserActionCancel, std::string()};
    if (!mNavAnswers.empty()) {
        answer = std::move(mNavAnswers.front());
        mNavAnswers.pop_front();
    } else {
        std::fprintf(stderr, "CarbonDriver: no answer prepared for the dialog; cancelled\n");
    }
    AnswerNavDialog(dialog, answer.first, answer.second);
    // AnswerNavDialog reports just the click, so the dialog itself is asked whether it is done.
    if (!Carbon::IsNavDialogAnswered(dialog)) {
        // The dialog refused the answer (a name it cannot take): a person
        // would give up.
        std::fprintf(stderr, "CarbonDriver: the dialog took no answer; cancelled\n");
        AnswerNavDialog(dialog, kNavUserActionCancel, {});
    }
    return true;
}

namespace {

// The first view at or below the view, a view before its subviews, that
// matches.
template <typename Matches>
HIViewRef FindView(HIViewRef view, const Matches& matches) {
    if (!view) {
        return nullptr;
    }
    if (matches(view)) {
        return view;
    }
    for (HIViewRef child = HIViewGetFirstSubview(view); child; child = HIViewGetNextView(child)) {
        if (HIViewRef found = FindView(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// The title has to match in full, as UTF-8. A title that does not fit the buffer with its closing
// null counts as no match, and so does a view without a title. The result is null for a null
// window.
HIViewRef CarbonDriver::FindViewByTitle(WindowRef window, std::string_view title) {
    return FindView(window ? HIViewGetRoot(window) : nullptr, [title](HIViewRef view) {
        CFStringRef text = nullptr;
        if (CopyControlTitleAsCFString(view, &text) != noErr || !text) {
            return false;
        }
        char buffer[1024] = {};
        const bool same = CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8) &&
                          title == buffer;
        // The copied title belongs to this function and is released whether it matched or not.
        CFRelease(text);
        return same;
    });
}

HIViewRef CarbonDriver::FindViewByCommand(WindowRef window, UInt32 commandID) {
    return FindView(window ? HIViewGetRoot(window) : nullptr, [commandID](HIViewRef view) {
        UInt32 command = 0;
        return GetControlCommandID(view, &command) == noErr && command == commandID;
    });
}

// Each action serves one modal loop, in the order given. While one waits, PresentNavDialog leaves
// a modal dialog without a prepared answer to it.
void CarbonDriver::OnNextModalLoop(std::function<void(WindowRef)> action) {
    mModalLoopActions.push_back(std::move(action));
}

void CarbonDriver::ModalLoopStarted(void* context, WindowRef window) {
    auto* driver = static_cast<CarbonDriver*>(context);
    if (driver->mModalLoopActions.empty()) {
        return;
    }
    // Taken off the list before it runs: an action that starts another modal loop comes back here,
    // and that loop must get the next action, not this one again.
    std::function<void(WindowRef)> action = std::move(driver->mModalLoopActions.front());
    driver->mModalLoopActions.pop_front();
    action(window);
}
