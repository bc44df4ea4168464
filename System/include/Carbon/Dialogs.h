// Standard alerts. There is no window here: running an alert writes it to
// standard error and takes the answer from the responder that a test or a
// program installed, or presses the default button.
#pragma once

#include <CoreFoundation/CFBase.h>

using DialogRef = struct OpaqueDialogPtr*;
using ModalFilterUPP = struct OpaqueModalFilterProcPtr*;
using DialogItemIndex = UInt16;

using AlertType = SInt16;
inline constexpr AlertType kAlertStopAlert = 0;
inline constexpr AlertType kAlertNoteAlert = 1;
inline constexpr AlertType kAlertCautionAlert = 2;
inline constexpr AlertType kAlertPlainAlert = 3;

inline constexpr DialogItemIndex kAlertStdAlertOKButton = 1;
inline constexpr DialogItemIndex kAlertStdAlertCancelButton = 2;
inline constexpr DialogItemIndex kAlertStdAlertOtherButton = 3;
inline constexpr DialogItemIndex kAlertStdAlertHelpButton = 4;

inline constexpr UInt32 kStdCFStringAlertVersionOne = 1;

// Button texts that stand for the system's own "OK", "Cancel" and "Don't Save".
inline const CFStringRef kAlertDefaultOKText = reinterpret_cast<CFStringRef>(-1);
inline const CFStringRef kAlertDefaultCancelText = reinterpret_cast<CFStringRef>(-2);
inline const CFStringRef kAlertDefaultOtherText = reinterpret_cast<CFStringRef>(-3);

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
// A null parameter record means the defaults. The texts are retained.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Shows the alert until it is answered, returns the button, and disposes of
// the alert.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit);
void DisposeDialog(DialogRef dialog);

// Answers each alert that RunStandardAlert shows, in place of a person: gets
// the alert's type and texts and returns the button pressed. Null restores
// the default (the default button).
using StandardAlertResponder = DialogItemIndex (*)(void* context, AlertType alertType,
                                                   CFStringRef error, CFStringRef explanation);
void SetStandardAlertResponder(StandardAlertResponder responder, void* context);
