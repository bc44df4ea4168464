// MacFramework::PrintDialog: prints a printable. Do() counts the pages and
// shows the print dialog (a sheet on the printable's window, else modal);
// once accepted, the print loop draws the chosen pages with their title and
// footers.
#pragma once

#include "Interface/Documents/PrintableDialog.h"

namespace MacFramework {

class Paginator;

class PrintDialog : public PrintableDialog {
public:
    // Ends the document when it goes, unless End() ended it.
    class DocumentSession {
    public:
        DocumentSession(PMPrintSession session, PMPrintSettings settings, PMPageFormat format);
        ~DocumentSession();
        DocumentSession(const DocumentSession&) = delete;
        DocumentSession& operator=(const DocumentSession&) = delete;
        // Ends the document (writing it); the status of the ending.
        OSStatus End();

    private:
        PMPrintSession mSession;
        bool mEnded = false;
    };

    class PageSession {
    public:
        PageSession(PMPrintSession session, PMPageFormat format, const PMRect* rect);
        ~PageSession();
        PageSession(const PageSession&) = delete;
        PageSession& operator=(const PageSession&) = delete;

    private:
        PMPrintSession mSession;
    };

    explicit PrintDialog(Printable& printable);

    void Do();
    void InternalDone(PMPrintSession session, WindowRef window, Boolean accepted) override;
    // Prints the settings' page range; failures are shown, not thrown.
    void PrintLoop(Paginator& paginator);

    PMPrintSettings GetPrintSettings() const { return mSettings; }

    // True while a print dialog counts or prints pages; views ask it while
    // they draw. The name is the one other code knows it by.
    static bool mIsPrinting; // NOLINT(readability-identifier-naming)

private:
    PrintSettings mSettings;
};

} // namespace MacFramework
