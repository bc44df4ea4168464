/*
 * Shows the page setup dialog and finishes through InternalDone, which deletes the object, so it
 * must be created with new.
 */
#include "Interface/Documents/PageSetupDialog.h"

#include "Interface/Documents/Printable.h"
#include "Platform/ErrorCodeException.h"

namespace MacFramework {

PageSetupDialog::PageSetupDialog(Printable& printable)
    : PrintableDialog(printable) {
    AttachToWindow();
}

void PageSetupDialog::Do() {
    WindowRef window = mPrintable.GetWindow();
    try {
        SetupPageFormatForPrinting();
    } catch (const ErrorCodeException& exception) {
        PostPrintingError(exception);
        // This deletes the object, so the return must follow at once.
        InternalDone(mSession, window, false);
        return;
    }
    OSStatus sheets = PMSessionUseSheets(mSession, window, GetDoneUPP());
    Boolean accepted = false;
    OSStatus status = PMSessionPageSetupDialog(mSession, mPrintable.GetPageFormat(), &accepted);
    if (status != noErr) {
        PostPrintingError(status);
    }
    // Without sheets the dialog has already been answered, and after an error none is open.
    // Otherwise the done callback brings the answer later.
    if (sheets == kPMNotImplemented || status != noErr) {
        InternalDone(mSession, window, accepted);
    }
}

void PageSetupDialog::InternalDone(PMPrintSession, WindowRef window, Boolean accepted) {
    if (accepted) {
        mPrintable.SetIsModified(true);
    }
    DetachFromWindow(window);
    delete this;
}

} // namespace MacFramework
