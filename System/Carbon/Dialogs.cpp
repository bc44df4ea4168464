// Standard alerts: objects that a presenter shows and a person or a test
// answers, run in a loop of their own; logged and answered at once when
// nobody can answer.
#include <Carbon/Dialogs.h>
#include <Carbon/EventClock.h>

#include "DialogInternal.h"
#include "EventInternal.h"
#include "HIObjectInternal.h"
#include "StringInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Makes alerts and sheets from descriptions, gets the number of one button as the answer to each,
// and disposes of them. CreateStandardAlert and CreateStandardSheet turn CFString parameters into
// a description. RunStandardAlert then waits in a modal loop while a presenter shows the alert, or
// takes an answer at once from the responder or the fallback button. A sheet has a window of its
// own and does not block: its answer arrives as a command event, and the notify target is told
// once the sheet is gone. RunStandardAlert disposes of its alert and an answer disposes of its
// sheet, so the reference must not be used after either.
Carbon::AlertPresenter* gPresenter = nullptr;

const char* TypeName(AlertType type) {
    switch (type) {
    case kAlertStopAlert:
        return "stop";
    case kAlertNoteAlert:
        return "note";
    case kAlertCautionAlert:
        return "caution";
    default:
        return "plain";
    }
}

// A number that is neither Cancel nor Other reads as OK, so this gives a text for whatever it is
// passed; AlertHasButton tells whether the button exists.
const std::string& ButtonText(DialogRef alert, DialogItemIndex button) {
    const Carbon::AlertDescription& d = alert->description;
    return button == kAlertStdAlertCancelButton  ? d.cancelText
           : button == kAlertStdAlertOtherButton ? d.otherText
                                                 : d.okText;
}

// The reverse of the mapping in the alert's own event handler. The two must stay in step, as the
// press that StandardSheetShown queues is encoded here and decoded there.
MenuCommand ButtonCommand(DialogItemIndex button) {
    return button == kAlertStdAlertCancelButton  ? kHICommandCancel
           : button == kAlertStdAlertOtherButton ? kHICommandOther
                                                 : kHICommandOK;
}

// Hides and disposes of the sheet, then tells the notify target.
OSStatus FinishSheet(DialogRef sheet, DialogItemIndex button) {
    // The flag is set before the sheet is taken down, so an answer that comes in during the
    // disposal does nothing.
    if (sheet->answered) {
        return noErr;
    }
    sheet->answered = true;
    sheet->hit = button;
    // Copied out first, as DisposeDialog deletes the sheet and its fields with it.
    EventTargetRef notify = sheet->notify;
    DisposeDialog(sheet);
    if (!notify) {
        return noErr;
    }
    HICommand command{};
    // Marked as coming from a control, the same way a press of a push button is reported.
    command.attributes = kHICommandFromControl;
    command.commandID = ButtonCommand(button);
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeUserEvent,
                &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    // Sent directly and not queued: the target handles the answer before this function returns,
    // with the sheet's window already disposed of.
    SendEventToEventTarget(event, notify);
    ReleaseEvent(event);
    return noErr;
}

// The standard-alert responder: a test hook, which may be set from any
// thread.
std::mutex sResponderMutex;
StandardAlertResponder sResponder = nullptr;
void* sResponderContext = nullptr;

// Asks the responder, when one is set, for the button that answers the
// alert.
bool AskStandardAlertResponder(DialogRef alert, DialogItemIndex& answer) {
    StandardAlertResponder responder;
    void* context;
    {
        // The function and its context are copied as a pair under the lock and called after it is
        // released. A responder may thus set another responder itself, which would deadlock if the
        // lock were still held.
        std::lock_guard<std::mutex> lock(sResponderMutex);
        responder = sResponder;
        context = sResponderContext;
    }
    // The answer is left unset here, so a caller that gets false must choose a button itself.
    if (!responder) {
        return false;
    }
    const Carbon::AlertDescription& d = alert->description;
    // The two strings live only for the call; a responder that wants to keep one has to retain it.
    CFStringRef error = Carbon::Internal::NewCFString(d.message);
    CFStringRef explanation = Carbon::Internal::NewCFString(d.explanation);
    answer = responder(context, d.type, error, explanation);
    CFRelease(error);
    CFRelease(explanation);
    return true;
}

// A test hook: with $MERROW_RECORD_ALERTS naming a file, every alert and
// sheet made appends its message and explanation to it, one line each, so
// that a test of a whole program can read what a person was shown.
void RecordAlertText(const Carbon::AlertDescription& description) {
    // Read once, when the first alert is made; a later change of the environment has no effect.
    static const char* const sFile = std::getenv("MERROW_RECORD_ALERTS");
    if (sFile == nullptr || *sFile == '\0') {
        return;
    }
    // For example, the message "Save?" with the explanation "Line one\nline two" becomes the
    // single line "Save? | Line one line two".
    std::string line = description.message + " | " + description.explanation;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line += '\n';
    // Keeps the lines of alerts made on different threads from being written at the same time.
    static std::mutex sMutex;
    const std::lock_guard lock(sMutex);
    // Opened and closed for each alert, so a reader finds the line as soon as the alert exists. A
    // file that cannot be opened is passed over, and the alert is made all the same.
    if (std::FILE* file = std::fopen(sFile, "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

} // namespace

OSStatus Carbon::CreateAlert(const AlertDescription& description, DialogRef* outAlert) {
    // Only the range is checked. A number whose button has no text passes, and
    // GetAlertFallbackButton steps over it later.
    if (!outAlert || description.defaultButton > 3 || description.cancelButton > 3) {
        return paramErr;
    }
    RecordAlertText(description);
    auto* alert = new OpaqueDialogPtr;
    alert->description = description;
    // The target belongs to the alert and goes with it in DisposeDialog; its handler below holds
    // the bare alert pointer and relies on that.
    alert->target = CreateEventTarget(nullptr);
    // The buttons send the standard commands to the alert.
    SetEventTargetStandardHandler(
        alert->target, [alert](EventTargetRef, EventHandlerCallRef, EventRef event) -> OSStatus {
            if (GetEventClass(event) != kEventClassCommand ||
                GetEventKind(event) != kEventCommandProcess) {
                return eventNotHandledErr;
            }
            HICommand command{};
            if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                                  sizeof(command), nullptr, &command) != noErr) {
                return eventNotHandledErr;
            }
            // Zero is no button's number, so it marks the commands that are not an answer; they
            // are left unhandled for others to take.
            DialogItemIndex button =
                command.commandID == kHICommandOK       ? kAlertStdAlertOKButton
                : command.commandID == kHICommandCancel ? kAlertStdAlertCancelButton
                : command.commandID == kHICommandOther  ? kAlertStdAlertOtherButton
                                                        : 0;
            if (button == 0) {
                return eventNotHandledErr;
            }
            // A Cancel command to an alert without a Cancel text gives paramErr here and leaves
            // the alert waiting.
            return AnswerAlert(alert, button);
        });
    *outAlert = alert;
    return noErr;
}

// The reference points into the alert and ends with it.
const Carbon::AlertDescription& Carbon::GetAlertDescription(DialogRef alert) {
    return alert->description;
}

// OK is there whatever its text, while Cancel and Other exist only when they have one.
bool Carbon::AlertHasButton(DialogRef alert, DialogItemIndex button) {
    switch (button) {
    case kAlertStdAlertOKButton:
        return true;
    case kAlertStdAlertCancelButton:
        return !alert->description.cancelText.empty();
    case kAlertStdAlertOtherButton:
        return !alert->description.otherText.empty();
    default:
        return false;
    }
}

// Tries the default button, then the cancel button, then OK, which exists on every alert. With a
// default of 3 but no Other text, and a cancel button of 2 with the text "Cancel", the result is
// 2.
DialogItemIndex Carbon::GetAlertFallbackButton(DialogRef alert) {
    const AlertDescription& d = alert->description;
    if (AlertHasButton(alert, d.defaultButton)) {
        return d.defaultButton;
    }
    if (AlertHasButton(alert, d.cancelButton)) {
        return d.cancelButton;
    }
    return kAlertStdAlertOKButton;
}

EventTargetRef Carbon::GetAlertEventTarget(DialogRef alert) {
    return alert->target;
}

// For a sheet this finishes and disposes of it. For an alert it only records the answer, and the
// loop in RunStandardAlert does the rest. The first answer to an alert stands; a later one changes
// nothing.
OSStatus Carbon::AnswerAlert(DialogRef alert, DialogItemIndex button) {
    if (!alert || !AlertHasButton(alert, button)) {
        return paramErr;
    }
    if (alert->window) {
        return FinishSheet(alert, button);
    }
    if (!alert->answered) {
        alert->answered = true;
        alert->hit = button;
        // Gone from the screen at once: should another alert's loop run
        // inside this one's, this one ends only after it, and must neither
        // show nor hold the input meanwhile.
        if (alert->drawnWindow) {
            HideWindow(alert->drawnWindow);
        }
    }
    // Makes the waiting loop look at the answered flag again without needing another event.
    WakeEventLoop();
    return noErr;
}

// Only the pointer is kept, so the presenter must live until it is replaced. With null, alerts and
// sheets go to the responder or the fallback button.
void Carbon::SetAlertPresenter(AlertPresenter* presenter) {
    gPresenter = presenter;
}
Carbon::AlertPresenter* Carbon::GetAlertPresenter() {
    return gPresenter;
}

// Takes over the alert: it is disposed of on success, and stays the caller's on paramErr. Sheets
// are refused, since they are answered without a loop. The filter argument is not used.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP, DialogItemIndex* outItemHit) {
    if (!alert || alert->window) {
        return paramErr;
    }
    // Read once, so that the presenter that showed the alert is also the one to dismiss it, even
    // if another is set while the loop runs.
    Carbon::AlertPresenter* presenter = gPresenter;
    DialogItemIndex hit;
    WindowRef blocker = nullptr;
    if (presenter && presenter->PresentAlert(alert)) {
        // While the alert waits for its answer, an application-modal window
        // stands for it, so the other windows take no clicks or keys: the
        // alert's own when the presenter drew it.
        Rect bounds{0, 0, 120, 420};
        if (!alert->drawnWindow &&
            CreateNewWindow(kMovableAlertWindowClass, 0, &bounds, &blocker) == noErr) {
            SetWindowModality(blocker, kWindowModalityAppModal, nullptr);
            ShowWindow(blocker);
        }
        // AnswerAlert sets the flag this waits for, from a button's command or from a direct call.
        Carbon::RunModalEventLoopUntil(alert->drawnWindow ? alert->drawnWindow : blocker,
                                       [alert] { return alert->answered; });
        presenter->DismissAlert(alert);
        hit = alert->hit;
    } else {
        // No presenter took the alert: the responder chooses if there is one, else the fallback
        // button does, and nothing waits.
        if (!AskStandardAlertResponder(alert, hit)) {
            hit = Carbon::GetAlertFallbackButton(alert);
        }
        const Carbon::AlertDescription& d = alert->description;
        std::fprintf(stderr, "alert (%s): %s\n    %s\n    answered: %s\n", TypeName(d.type),
                     d.message.c_str(), d.explanation.c_str(), ButtonText(alert, hit).c_str());
    }
    if (blocker) {
        DisposeWindow(blocker);
    }
    if (outItemHit) {
        *outItemHit = hit;
    }
    // The hit is a local copy by now, so the alert can go.
    DisposeDialog(alert);
    return noErr;
}

// Serves alerts and sheets alike. Only a sheet has its window field set, so an alert skips that
// part; its presenter was already told in RunStandardAlert.
void DisposeDialog(DialogRef dialog) {
    if (!dialog) {
        return;
    }
    if (WindowRef window = dialog->window) {
        if (dialog->presented && gPresenter) {
            gPresenter->DismissAlert(dialog);
        }
        // The link is cut before the window goes, so nothing that runs during its disposal can
        // reach the dialog through GetDialogFromWindow.
        window->dialog = nullptr;
        DisposeWindow(window);
    }
    Carbon::DisposeEventTarget(dialog->target);
    delete dialog;
}

// A sheet is an alert with its window field set; AnswerAlert, RunStandardAlert and DisposeDialog
// tell the two apart by that field alone.
OSStatus Carbon::CreateSheet(const AlertDescription& description, EventTargetRef notifyTarget,
                             DialogRef* outSheet) {
    if (!outSheet) {
        return paramErr;
    }
    DialogRef sheet = nullptr;
    OSStatus status = CreateAlert(description, &sheet);
    if (status != noErr) {
        return status;
    }
    // A Rect is top, left, bottom, right, so this is 420 wide and 150 high.
    Rect bounds{0, 0, 150, 420};
    status = CreateNewWindow(kSheetWindowClass, kWindowNoAttributes, &bounds, &sheet->window);
    if (status != noErr) {
        DisposeDialog(sheet);
        return status;
    }
    // Dialog and window point at each other from here on, until DisposeDialog undoes it.
    sheet->window->dialog = sheet;
    sheet->notify = notifyTarget;
    *outSheet = sheet;
    return noErr;
}

// Gives a sheet's window only. An alert drawn by a presenter has its window in another field and
// gives null here.
WindowRef GetDialogWindow(DialogRef dialog) {
    return dialog ? dialog->window : nullptr;
}

DialogRef GetDialogFromWindow(WindowRef window) {
    return window ? window->dialog : nullptr;
}

void Carbon::Internal::StandardSheetShown(DialogRef sheet) {
    if (gPresenter && gPresenter->PresentSheet(sheet)) {
        // Remembered so that DisposeDialog tells the presenter to dismiss the sheet.
        sheet->presented = true;
        return;
    }
    DialogItemIndex answer;
    // The responder's choice counts only if the sheet has that button. AnswerAlert would refuse a
    // missing one, and the sheet would stay unanswered.
    if (!AskStandardAlertResponder(sheet, answer) || !AlertHasButton(sheet, answer)) {
        answer = GetAlertFallbackButton(sheet);
    }
    const AlertDescription& d = sheet->description;
    std::fprintf(stderr, "sheet (%s): %s\n    %s\n    answered: %s\n", TypeName(d.type),
                 d.message.c_str(), d.explanation.c_str(), ButtonText(sheet, answer).c_str());
    // The answer comes later, as a press of the button would.
    HICommand command{};
    command.attributes = kHICommandFromControl;
    command.commandID = ButtonCommand(answer);
    EventRef press = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeUserEvent,
                &press);
    SetEventParameter(press, kEventParamDirectObject, typeHICommand, sizeof(command), &command);
    // The event names the sheet's own target, so it goes there when it leaves the queue and
    // reaches AnswerAlert through the handler set in CreateAlert.
    EventTargetRef target = sheet->target;
    SetEventParameter(press, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    // Queued, so the code that shows the sheet gets to go on before the notify target hears the
    // answer.
    PostEventToQueue(GetMainEventQueue(), press, kEventPriorityStandard);
    ReleaseEvent(press);
}

// The CFString forms of the alert calls.

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version) {
    if (!param || version != kStdCFStringAlertVersionOne) {
        return paramErr;
    }
    *param = AlertStdCFStringAlertParamRec{};
    // The record was cleared above, so Cancel and Other have null texts and the defaults describe
    // an alert with OK alone.
    param->version = version;
    param->movable = true;
    param->defaultText = kAlertDefaultOKText;
    param->defaultButton = kAlertStdAlertOKButton;
    return noErr;
}

namespace {

// A button text of the parameters: absent (null), one of the system's own
// texts, or the caller's.
std::string ParamButtonText(CFStringRef text, CFStringRef standard, const char* standardText) {
    // The empty text is what makes AlertHasButton report the button as absent.
    if (!text) {
        return std::string();
    }
    // The system's texts are known by their pointer, not by their characters, and are never
    // converted; any other string is.
    return text == standard ? std::string(standardText) : Carbon::Internal::UTF8(text);
}

// Checks the parameters of both alerts and sheets and turns them into a description. On an error
// the description is not to be used.
OSStatus Describe(AlertType alertType, CFStringRef error, CFStringRef explanation,
                  const AlertStdCFStringAlertParamRec* param,
                  Carbon::AlertDescription& description) {
    if (!error || alertType < kAlertStopAlert || alertType > kAlertPlainAlert) {
        return paramErr;
    }
    AlertStdCFStringAlertParamRec params;
    if (param) {
        params = *param;
    } else {
        // Without parameters the alert has the default ones: movable, with a single OK button.
        GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne);
    }
    // Negative numbers are stopped here, as CreateAlert checks only the upper end of the range.
    if (params.defaultButton < 0 || params.cancelButton < 0) {
        return paramErr;
    }
    description.type = alertType;
    description.message = Carbon::Internal::UTF8(error);
    description.explanation = Carbon::Internal::UTF8(explanation);
    // A null text means "OK" here, not an absent button as it does for the other two.
    description.okText = params.defaultText && params.defaultText != kAlertDefaultOKText
                             ? Carbon::Internal::UTF8(params.defaultText)
                             : std::string("OK");
    description.cancelText = ParamButtonText(params.cancelText, kAlertDefaultCancelText, "Cancel");
    description.otherText = ParamButtonText(params.otherText, kAlertDefaultOtherText, "Don't Save");
    description.defaultButton = static_cast<DialogItemIndex>(params.defaultButton);
    description.cancelButton = static_cast<DialogItemIndex>(params.cancelButton);
    description.movable = params.movable;
    description.helpButton = params.helpButton;
    return noErr;
}

} // namespace

// The caller owns the new alert until it passes it to RunStandardAlert or DisposeDialog.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    Carbon::AlertDescription description;
    OSStatus status =
        outAlert ? Describe(alertType, error, explanation, param, description) : OSStatus{paramErr};
    return status != noErr ? status : Carbon::CreateAlert(description, outAlert);
}

// The notify target may be null; the sheet then closes on its answer without telling anyone.
OSStatus CreateStandardSheet(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param,
                             EventTargetRef notifyTarget, DialogRef* outSheet) {
    Carbon::AlertDescription description;
    OSStatus status =
        outSheet ? Describe(alertType, error, explanation, param, description) : OSStatus{paramErr};
    return status != noErr ? status : Carbon::CreateSheet(description, notifyTarget, outSheet);
}

// Null switches the responder off. A call already under way goes on with the pair it copied.
void SetStandardAlertResponder(StandardAlertResponder responder, void* context) {
    std::lock_guard<std::mutex> lock(sResponderMutex);
    sResponder = responder;
    sResponderContext = context;
}
