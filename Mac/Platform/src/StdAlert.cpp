/*
 * Reads the default alert parameters once at construction and uses them for every alert the object
 * shows. DisplayAlert builds the dialog from them and the two texts, then runs it modally; each
 * step that fails throws its status.
 */
#include "StdAlert.h"

#include "ErrorCodeException.h"
#include "String.h"

namespace MacFramework {

StdAlert::StdAlert() {
    OSStatus status = GetStandardAlertDefaultParams(&mParams, kStdCFStringAlertVersionOne);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
}

StdAlert* StdAlert::Create() {
    return new StdAlert();
}

DialogItemIndex StdAlert::DisplayAlert(short alertType, String message, String explanation) {
    DialogRef alert = nullptr;
    OSStatus status = CreateStandardAlert(alertType, message, explanation, &mParams, &alert);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
    DialogItemIndex item = 0;
    // The call returns once the alert is dismissed; the null filter leaves its events to the
    // standard handling.
    status = RunStandardAlert(alert, nullptr, &item);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status, __FILE__, __LINE__);
    return item;
}

} // namespace MacFramework
