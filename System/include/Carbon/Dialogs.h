// Standard alerts: a message, an explanation and up to three buttons, run as
// a modal loop until a person (through the presenter) or a test answers.
// With nobody to answer, the alert is written to standard error and takes
// its default button at once, so a program without a screen never blocks.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

#include <string>

typedef struct OpaqueDialogPtr* DialogRef;
using AlertType = SInt16;
using DialogItemIndex = UInt16;

enum : AlertType {
    kAlertStopAlert = 0,
    kAlertNoteAlert = 1,
    kAlertCautionAlert = 2,
    kAlertPlainAlert = 3,
};
enum : DialogItemIndex {
    kAlertStdAlertOKButton = 1,
    kAlertStdAlertCancelButton = 2,
    kAlertStdAlertOtherButton = 3,
    kAlertStdAlertHelpButton = 4,
};
typedef bool (*ModalFilterProcPtr)(DialogRef dialog, EventRef event, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;

inline constexpr UInt32 kStdCFStringAlertVersionOne = 1;

// Button texts that stand for the system's own "OK", "Cancel" and "Don't Save".
inline const CFStringRef kAlertDefaultOKText = reinterpret_cast<CFStringRef>(-1);
inline const CFStringRef kAlertDefaultCancelText = reinterpret_cast<CFStringRef>(-2);
inline const CFStringRef kAlertDefaultOtherText = reinterpret_cast<CFStringRef>(-3);

// The parameters of a standard alert. A null cancel or other text leaves that
// button out; a null default text is "OK".
struct AlertStdCFStringAlertParamRec {
    UInt32 version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText;
    CFStringRef cancelText;
    CFStringRef otherText;
    SInt16 defaultButton;
    SInt16 cancelButton;
    UInt16 position;
    OptionBits flags;
};

// Fills the defaults: an "OK" default button and nothing else.
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version);
// A null parameter record means the defaults. The texts are copied.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);

// Runs the alert in a loop of its own until it is answered, then disposes
// of it. The number of the button hit goes to outItemHit. Who answers: the
// presenter when one takes the alert (below); else the responder, when one
// is set; else nobody, and the alert takes its fallback button. Without a
// presenter the alert is written to standard error.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex* outItemHit);
void DisposeDialog(DialogRef dialog);

// Standard sheets: the same alert as a sheet window, shown with
// ShowSheetWindow on its parent. Showing it returns at once; the button
// pressed later hides and disposes of the sheet and reaches the notify
// target as a process-command event (kHICommandOK, kHICommandCancel or
// kHICommandOther). With nobody to answer, the sheet is written to standard
// error and answered through the queue, as an alert would be.
OSStatus CreateStandardSheet(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param,
                             EventTargetRef notifyTarget, DialogRef* outSheet);
typedef struct OpaqueWindowPtr* WindowRef;
// The sheet window of a standard sheet (null for an alert), and back.
WindowRef GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);

// Answers each alert that no presenter takes, in place of a person: gets the
// alert's type and texts and returns the button pressed. Null removes it.
// Any thread may set it; it is called on the loop's thread.
using StandardAlertResponder = DialogItemIndex (*)(void* context, AlertType alertType,
                                                   CFStringRef error, CFStringRef explanation);
void SetStandardAlertResponder(StandardAlertResponder responder, void* context);

// What this system adds: alerts described in UTF-8, the answer, and the
// presenter that shows them.
namespace Carbon {

struct AlertDescription {
    AlertType type = kAlertStopAlert;
    std::string message;
    std::string explanation;
    // The OK button is always there; the cancel and other buttons only with
    // a text.
    std::string okText = "OK";
    std::string cancelText;
    std::string otherText;
    DialogItemIndex defaultButton = kAlertStdAlertOKButton;
    DialogItemIndex cancelButton = 0;
    bool movable = false;
    bool helpButton = false;
};

OSStatus CreateAlert(const AlertDescription& description, DialogRef* outAlert);
OSStatus CreateSheet(const AlertDescription& description, EventTargetRef notifyTarget,
                     DialogRef* outSheet);
const AlertDescription& GetAlertDescription(DialogRef alert);
bool AlertHasButton(DialogRef alert, DialogItemIndex button);
// The button taken when nobody answers: the default button, else the cancel
// button, else OK.
DialogItemIndex GetAlertFallbackButton(DialogRef alert);
// The target that receives the alert's button presses: process-command
// events with kHICommandOK, kHICommandCancel or kHICommandOther.
EventTargetRef GetAlertEventTarget(DialogRef alert);
// Ends a running alert (or a shown sheet) with that button; paramErr for a
// button it lacks.
OSStatus AnswerAlert(DialogRef alert, DialogItemIndex button);

// Shows alerts to a person or a test. PresentAlert is called on the loop's
// thread as a modal alert starts to run; a presenter that takes it answers
// later through the alert's event target or AnswerAlert, and gets
// DismissAlert when the alert ends. A presenter that declines (false) leaves
// the alert to be logged and to take its fallback button.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual bool PresentAlert(DialogRef alert) = 0;
    virtual void DismissAlert(DialogRef alert) { (void)alert; }
    // A standard sheet was shown; a presenter that takes it answers later.
    // Declining leaves it to be logged and answered with its fallback button.
    virtual bool PresentSheet(DialogRef sheet) {
        (void)sheet;
        return false;
    }
};
// Null: no presenter. The caller keeps the presenter alive while it is set.
void SetAlertPresenter(AlertPresenter* presenter);
AlertPresenter* GetAlertPresenter();

} // namespace Carbon
