// MacFramework::StdAlert: a standard alert, shown modally.
#pragma once

#include <Carbon/Dialogs.h>

namespace MacFramework {

class String;

class StdAlert {
public:
    // The default standard-alert parameters; a failure throws
    // ErrorCodeException with the status.
    StdAlert();
    // A new alert on the heap; the caller deletes it.
    static StdAlert* Create();

    // Shows the alert (alert type 0 stop, 1 note, 2 caution, 3 plain) with the
    // message as its main text and the explanation below it, until a button
    // is pressed; returns the button's number. Failures throw
    // ErrorCodeException with the status.
    DialogItemIndex DisplayAlert(short alertType, String message, String explanation);

private:
    AlertStdCFStringAlertParamRec mParams;
};

} // namespace MacFramework
