/*
 * Ties a print or page-setup dialog to its window and reports printing errors. AttachToWindow()
 * stores the dialog's address as a window property, Done() reads it back to route the sheet's
 * answer to the right object, and DetachFromWindow() removes it before the dialog dies. Errors of
 * either form pass one filter that keeps success and cancelling silent.
 */
#include "Interface/Documents/PrintableDialog.h"

#include "Interface/Documents/Printable.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

namespace MacFramework {

namespace {

// Setting, finding and removing the property must use this same pair.
constexpr OSType kPropertyCreator = 'Dara';
constexpr OSType kDialogTag = 'Pdwp';

// The failure in words; its code and source go to standard error.
void ShowPrintingError(const ErrorCodeException& error) {
    const String action = String::Localized("print", "the action of a failed print");
    Vantrell::LogError(action, error);
    StdAlert alert;
    alert.DisplayAlert(kAlertStopAlert, String::Localized("Printing Error", ""),
                       Vantrell::CreateErrorMessage(action, error));
}

} // namespace

PrintableDialog::PrintableDialog(Printable& printable)
    : mPrintable(printable) {}

PrintableDialog::~PrintableDialog() = default;

void PrintableDialog::SetupPageFormatForPrinting() {
    mPrintable.GetPageFormat().Validate(mSession);
}

PMSheetDoneUPP PrintableDialog::GetDoneUPP() {
    // One callback wrapper serves all dialogs and is never disposed of, so it outlives any open
    // sheet.
    static const PMSheetDoneUPP done = NewPMSheetDoneUPP(Done);
    return done;
}

void PrintableDialog::AttachToWindow() {
    WindowRef window = mPrintable.GetWindow();
    if (window == nullptr) {
        return;
    }
    // The property holds the bytes of this pointer. It must be typed as the base class, because
    // FindForWindow() reads it back as a PrintableDialog*.
    PrintableDialog* self = this;
    SetWindowProperty(window, kPropertyCreator, kDialogTag, sizeof self, &self);
}

void PrintableDialog::DetachFromWindow(WindowRef window) {
    if (window != nullptr) {
        RemoveWindowProperty(window, kPropertyCreator, kDialogTag);
    }
}

PrintableDialog* PrintableDialog::FindForWindow(WindowRef window) {
    PrintableDialog* dialog = nullptr;
    if (window == nullptr || GetWindowProperty(window, kPropertyCreator, kDialogTag, sizeof dialog,
                                               nullptr, &dialog) != noErr) {
        return nullptr;
    }
    return dialog;
}

void PrintableDialog::Done(PMPrintSession session, WindowRef window, Boolean accepted) {
    // With no dialog on the window the answer is dropped.
    if (PrintableDialog* dialog = FindForWindow(window)) {
        dialog->InternalDone(session, window, accepted);
    }
}

void PrintableDialog::PostPrintingError(OSStatus status) {
    if (status == noErr || status == kPMCancel) {
        return;
    }
    // Wrapped as an exception so both overloads show the same alert.
    ShowPrintingError(ErrorCodeException(ErrorCodeException::kOSStatus, status, nullptr, 0));
}

void PrintableDialog::PostPrintingError(const ErrorCodeException& exception) {
    std::int32_t code = exception.GetErrorCode();
    if (code == noErr || code == kPMCancel) {
        return;
    }
    ShowPrintingError(exception);
}

} // namespace MacFramework
