// The inside of the Printing Manager's objects, shared by the sessions and
// the dialog windows.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Printing.h>

#include <memory>
#include <string>

struct PrintObject {
    enum class Kind : UInt8 { kSession, kSettings, kFormat };
    explicit PrintObject(Kind k)
        : kind(k) {}
    virtual ~PrintObject() = default;
    PrintObject(const PrintObject&) = delete;
    PrintObject& operator=(const PrintObject&) = delete;
    Kind kind;
    int references = 1;
};

struct OpaquePMPageFormat : PrintObject {
    OpaquePMPageFormat()
        : PrintObject(Kind::kFormat) {}
    // 0 until the session's default fills it.
    UInt8 paper = 0;
    PMOrientation orientation = kPMPortrait;
};

struct OpaquePMPrintSettings : PrintObject {
    OpaquePMPrintSettings()
        : PrintObject(Kind::kSettings) {}
    UInt32 minPage = 1;
    UInt32 maxPage = kPMPrintAllPages;
    UInt32 firstPage = 1;
    UInt32 lastPage = kPMPrintAllPages;
    std::string jobName = "Untitled";
    // Empty: the job name in the Documents folder.
    std::string path;
    bool openWhenDone = false;
};

struct PrintDialogState;

struct OpaquePMPrintSession : PrintObject {
    OpaquePMPrintSession()
        : PrintObject(Kind::kSession) {}
    ~OpaquePMPrintSession() override;
    OSStatus error = noErr;
    // Sheets: the window the next dialog attaches to, and who hears it close.
    WindowRef sheetWindow = nullptr;
    PMSheetDoneUPP sheetDone = nullptr;
    // The dialog showing, if any.
    PrintDialogState* dialog = nullptr;
    // The document being printed.
    std::unique_ptr<Carbon::PrintDocumentWriter> writer;
    PMPrintSettings documentSettings = nullptr;
    CGContextRef page = nullptr;
    int pages = 0;
};

namespace Carbon::Internal {

struct Paper {
    PaperKind kind;
    const char* name;
    // Portrait, in points.
    double width;
    double height;
};
const Paper* FindPaper(UInt8 kind);
// The paper a format uses, turned for landscape.
void PaperSize(PMPageFormat format, double* outWidth, double* outHeight);
// The user's Documents folder ("." when there is none).
std::string DocumentsFolder();
// The user's Documents folder with the job name made safe as a file name,
// ".pdf" added.
std::string DefaultPrintPath(const std::string& jobName);

// A print dialog window for the session: page setup when settings is null.
// Shown as a sheet when the session uses sheets, else run modally; *accepted
// receives a modal dialog's answer.
OSStatus RunPrintDialog(PMPrintSession session, PMPageFormat format, PMPrintSettings settings,
                        Boolean* accepted);
// The session's dialog goes away unanswered (the session is released).
void ForgetPrintDialog(PMPrintSession session);

} // namespace Carbon::Internal
