// MacFramework::StdAlert: a standard alert or alert sheet with a message, an
// explanation and up to three buttons: 1 OK (the default), 2 cancel, 3 other.
#pragma once

#include "Platform/String.h"

#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>

namespace MacFramework {

class StdAlert {
public:
    // The default standard-alert parameters; a failure throws
    // ErrorCodeException with the status.
    StdAlert();
    // A new alert on the heap; the caller deletes it.
    static StdAlert* Create();

    void SetMovable(bool movable);
    void SetHelpButton(bool helpButton);
    // The default button's text.
    void SetOKButton(String text);
    // Adds a cancel button, which becomes button 2 unless button 2 is the
    // default.
    void AddCancelButton(String text);
    void AddOtherButton(String text);
    // The default (cancel) button; when the cancel (default) button was the
    // same one, it becomes none (0).
    void SetDefaultButton(short button);
    void SetCancelButton(short button);

    // Shows the alert (alert type 0 stop, 1 note, 2 caution, 3 plain) with the
    // message as its main text and the explanation below it, until a button
    // is pressed; returns the button's number. Failures throw
    // ErrorCodeException with the status.
    DialogItemIndex DisplayAlert(short alertType, String message, String explanation);
    // Shows the alert as a sheet on the parent window and returns at once;
    // the button pressed later reaches the notify target as a command
    // (kHICommandOK, kHICommandCancel or kHICommandOther). Failures throw
    // ErrorCodeException with the status.
    void DisplaySheet(short alertType, String message, String explanation, EventTargetRef notify,
                      WindowRef parent);

private:
    // The sheet last shown; the system disposes of it once it is answered.
    DialogRef mDialog = nullptr;
    AlertStdCFStringAlertParamRec mParams;
    // Keep the texts alive that the parameters point to.
    String mOKText;
    String mCancelText;
    String mOtherText;
};

} // namespace MacFramework
