// MacFramework::PrintableDialog: the base of the page-setup and print
// dialogs of a printable. A dialog lives on the heap from its Do() until
// InternalDone, which deletes it; while a sheet shows, the window's
// 'Dara'/'Pdwp' property leads from the window to the dialog.
#pragma once

#include "Interface/Documents/PrintSession.h"

#include <Carbon/Printing.h>

class ErrorCodeException;

namespace MacFramework {

class Printable;

class PrintableDialog {
public:
    explicit PrintableDialog(Printable& printable);
    virtual ~PrintableDialog();
    PrintableDialog(const PrintableDialog&) = delete;
    PrintableDialog& operator=(const PrintableDialog&) = delete;

    // Ends the dialog; deletes it.
    virtual void InternalDone(PMPrintSession session, WindowRef window, Boolean accepted) = 0;

    void SetupPageFormatForPrinting();
    // The sheets' done callback: finds the dialog through the window.
    static void Done(PMPrintSession session, WindowRef window, Boolean accepted);
    // The dialog whose sheet the window shows, or null.
    static PrintableDialog* FindForWindow(WindowRef window);
    // A stop alert for any status but noErr and kPMCancel.
    static void PostPrintingError(OSStatus status);
    static void PostPrintingError(const ErrorCodeException& exception);

    Printable& GetPrintable() const { return mPrintable; }

protected:
    static PMSheetDoneUPP GetDoneUPP();
    // The window property that leads to this dialog.
    void AttachToWindow();
    void DetachFromWindow(WindowRef window);

    Printable& mPrintable;
    PrintSession mSession;
};

} // namespace MacFramework
