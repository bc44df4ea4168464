/*
 * Collects the settings of a standard alert in one parameter record and then shows it. The setters
 * fill the record that the constructor loaded with the system defaults, so they must run before
 * either display call. DisplayAlert blocks until a button is pressed and returns its number, while
 * DisplaySheet returns at once and leaves the answer to the notify target. A toolbox failure in
 * creating, running or showing throws.
 */
#include "Interface/Windows/StdAlert.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {

StdAlert::StdAlert() {
    OSStatus status = GetStandardAlertDefaultParams(&mParams, kStdCFStringAlertVersionOne);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
}

StdAlert* StdAlert::Create() {
    return new StdAlert();
}

void StdAlert::SetMovable(bool movable) {
    mParams.movable = movable;
}

void StdAlert::SetHelpButton(bool helpButton) {
    mParams.helpButton = helpButton;
}

void StdAlert::SetOKButton(String text) {
    // The record holds only a pointer to the text, so the member takes the text first and outlives
    // the argument.
    mOKText = text;
    mParams.defaultText = mOKText.Get();
}

void StdAlert::AddCancelButton(String text) {
    mCancelText = text;
    mParams.cancelText = mCancelText.Get();
    if (mParams.defaultButton != kAlertStdAlertCancelButton)
        mParams.cancelButton = kAlertStdAlertCancelButton;
}

void StdAlert::AddOtherButton(String text) {
    mOtherText = text;
    mParams.otherText = mOtherText.Get();
}

void StdAlert::SetDefaultButton(short button) {
    mParams.defaultButton = button;
    // One button does not keep both roles: after AddCancelButton has made button 2 the cancel
    // button, SetDefaultButton(2) leaves cancel at 0.
    if (mParams.cancelButton == button)
        mParams.cancelButton = 0;
}

void StdAlert::SetCancelButton(short button) {
    mParams.cancelButton = button;
    if (mParams.defaultButton == button)
        mParams.defaultButton = 0;
}

DialogItemIndex StdAlert::DisplayAlert(short alertType, String message, String explanation) {
    DialogRef alert = nullptr;
    OSStatus status =
        CreateStandardAlert(alertType, message.Get(), explanation.Get(), &mParams, &alert);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    DialogItemIndex item = 0;
    status = RunStandardAlert(alert, nullptr, &item);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    return item;
}

void StdAlert::DisplaySheet(short alertType, String message, String explanation,
                            EventTargetRef notify, WindowRef parent) {
    DialogRef sheet = nullptr;
    OSStatus status =
        CreateStandardSheet(alertType, message.Get(), explanation.Get(), &mParams, notify, &sheet);
    if (status != noErr)
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    WindowRef window = GetDialogWindow(sheet);
    status = ShowSheetWindow(window, parent);
    if (status != noErr) {
        // Never shown, so never answered: nobody else would dispose of it.
        DisposeDialog(sheet);
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    // Kept only once the sheet shows; a failed one is disposed of above.
    mDialog = sheet;
    BringToFront(window);
}

} // namespace MacFramework
