// The Printing Manager: print sessions, print settings with a page range,
// page formats (paper and orientation) and the page-setup and print dialogs.
// Printing always goes to a PDF file: a print job's pages are drawn through
// Quartz contexts at 72 units per inch and written by the PDF writer that the
// Qt layer installs (Carbon::InstallQtPrinting).
#pragma once

#include <Carbon/PMDefinitions.h>
#include <CoreFoundation/CFBase.h>
#include <CoreServices/MacMemory.h>
#include <MacTypes.h>

#include <memory>
#include <string>

typedef struct OpaquePMPrintSession* PMPrintSession;
typedef struct OpaquePMPrintSettings* PMPrintSettings;
typedef struct OpaquePMPageFormat* PMPageFormat;
typedef const void* PMObject;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct CGContext* CGContextRef;
typedef const struct __CFURL* CFURLRef;

using PMOrientation = UInt16;
enum : PMOrientation { kPMPortrait = 1, kPMLandscape = 2 };

using PMDestinationType = UInt16;
enum : PMDestinationType { kPMDestinationFile = 2 };

enum : UInt32 { kPMPrintAllPages = 0xFFFFFFFFu };

enum : OSStatus {
    kPMCancel = 128,
    kPMGeneralError = -30870,
    kPMOutOfScope = -30871,
    kPMNotImplemented = -30873,
    kPMInvalidPrintSettings = -30875,
    kPMInvalidPageFormat = -30876,
    kPMValueOutOfRange = -30877,
};

// The graphics context kind a page is drawn through: Quartz.
inline constexpr const char kPMGraphicsContextCoreGraphicsName[] =
    "com.apple.graphicscontext.coregraphics";

// Called when a page-setup or print sheet closes.
typedef void (*PMSheetDoneProcPtr)(PMPrintSession session, WindowRef documentWindow,
                                   Boolean accepted);
typedef PMSheetDoneProcPtr PMSheetDoneUPP;
inline PMSheetDoneUPP NewPMSheetDoneUPP(PMSheetDoneProcPtr proc) {
    return proc;
}
inline void DisposePMSheetDoneUPP(PMSheetDoneUPP) {}

// Objects are counted by references; the creator holds one.
OSStatus PMRetain(PMObject object);
OSStatus PMRelease(PMObject object);

// ---- Sessions ----
OSStatus PMCreateSession(PMPrintSession* outSession);
// The status of the session's last failure (kPMCancel when the user
// cancelled), noErr when none.
OSStatus PMSessionError(PMPrintSession session);
OSStatus PMSessionSetError(PMPrintSession session, OSStatus error);

// ---- Page formats ----
// A new format without paper: PMSessionDefaultPageFormat fills it.
OSStatus PMCreatePageFormat(PMPageFormat* outFormat);
// The default paper of the user's locale (Letter where the region is the
// United States, A4 elsewhere), portrait.
OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format);
// *outChanged tells whether the format had to change; a format without
// known paper or orientation is refused with kPMInvalidPageFormat.
OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format,
                                     Boolean* outChanged);
OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* outOrientation);
OSStatus PMSetOrientation(PMPageFormat format, PMOrientation orientation, Boolean lock);
// The paper and its imageable area (18 points inside each edge), in points
// relative to the imageable area's top left corner, y growing downward; the
// paper rectangle therefore starts at (-18, -18). Landscape turns both.
OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* outRect);
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* outRect);
// The flattened format is a 16-byte record (all numbers big-endian):
//   0  4  'PMfm'
//   4  1  record version, 1
//   5  1  orientation: 1 portrait, 2 landscape
//   6  1  paper: 1 US Letter, 2 A4, 3 US Legal
//   7  1  0
//   8  4  paper width in hundredths of a point (portrait)
//   12 4  paper height in hundredths of a point (portrait)
// Unflattening refuses any other record (kPMInvalidPageFormat): a format
// written by another program is not read.
OSStatus PMFlattenPageFormat(PMPageFormat format, Handle* outFlatFormat);
OSStatus PMUnflattenPageFormat(Handle flatFormat, PMPageFormat* outFormat);

// ---- Print settings ----
OSStatus PMCreatePrintSettings(PMPrintSettings* outSettings);
// Pages 1 to all, the job name "Untitled", the PDF in the user's Documents
// folder named after the job, not opened when done.
OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings);
// The pages a user may choose from; the chosen range is set inside it.
OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 minPage, UInt32 maxPage);
OSStatus PMGetPageRange(PMPrintSettings settings, UInt32* outMinPage, UInt32* outMaxPage);
OSStatus PMGetFirstPage(PMPrintSettings settings, UInt32* outFirstPage);
OSStatus PMGetLastPage(PMPrintSettings settings, UInt32* outLastPage);
// A first page below 1 is 1.
OSStatus PMSetFirstPage(PMPrintSettings settings, UInt32 first, Boolean lock);
OSStatus PMSetLastPage(PMPrintSettings settings, UInt32 last, Boolean lock);
OSStatus PMSetJobNameCFString(PMPrintSettings settings, CFStringRef name);
OSStatus PMGetJobNameCFString(PMPrintSettings settings, CFStringRef* outName);
// The PDF file a job writes; a null location goes back to the default.
// Only files in PDF ("application/pdf") are written.
OSStatus PMSessionSetDestination(PMPrintSession session, PMPrintSettings settings,
                                 PMDestinationType destinationType, CFStringRef destinationFormat,
                                 CFURLRef destinationLocation);
// The file the job will write (retained for the caller).
OSStatus PMSessionCopyDestinationLocation(PMPrintSession session, PMPrintSettings settings,
                                          CFURLRef* outLocation);

// ---- Dialogs ----
// With a window, the next dialog of the session shows as a sheet on it and
// the done callback hears its answer; without one, kPMNotImplemented and the
// dialog runs application-modal.
OSStatus PMSessionUseSheets(PMPrintSession session, WindowRef documentWindow,
                            PMSheetDoneUPP sheetDoneProc);
// Paper and orientation. A sheet returns at once with *accepted false; a
// modal dialog returns its answer. Accepting changes the format.
OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted);
// The page range, the PDF's path and "Open when done". Accepting changes
// the settings.
OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings,
                              PMPageFormat constPageFormat, Boolean* accepted);

// ---- Printing ----
OSStatus PMSessionBeginCGDocument(PMPrintSession session, PMPrintSettings settings,
                                  PMPageFormat format);
// Writes the file (replacing an older one only once the whole document is
// written) and opens it when the settings say so. A document without pages
// writes nothing.
OSStatus PMSessionEndDocument(PMPrintSession session);
// A page of the format's paper; the page rectangle is not used.
OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect* pageFrame);
OSStatus PMSessionEndPage(PMPrintSession session);
// The page's Quartz context: the whole paper, origin at its bottom left, y
// up, 72 units per inch. Only kPMGraphicsContextCoreGraphicsName.
OSStatus PMSessionGetGraphicsContext(PMPrintSession session, CFStringRef graphicsContext,
                                     void** outContext);

// What this system adds: the PDF writer under the jobs, the dialogs'
// answers, and the opening of finished files.
namespace Carbon {

// Writes one PDF document. BeginPage gives the page's context (owned by the
// writer, valid until EndPage) or null when the page cannot be made.
class PrintDocumentWriter {
public:
    virtual ~PrintDocumentWriter() = default;
    virtual CGContextRef BeginPage(double width, double height) = 0;
    virtual void EndPage() = 0;
    // Writes the document to the path; false when it could not be written.
    virtual bool Finish(const std::string& path) = 0;
};
using PrintDocumentWriterMaker = std::unique_ptr<PrintDocumentWriter> (*)(const std::string& title);
// Null: no writer, and documents fail with kPMGeneralError.
void SetPrintDocumentWriterMaker(PrintDocumentWriterMaker maker);
// Installs the Qt layer's PDF writer (QPdfWriter) and its opener of finished
// files (the desktop's viewer through QDesktopServices).
void InstallQtPrinting();

// Opens a finished PDF when "Open when done" is on. Tests put their own.
using PrintedFileOpener = void (*)(const std::string& path);
void SetPrintedFileOpener(PrintedFileOpener opener);

OSStatus SetPrintOpenWhenDone(PMPrintSettings settings, bool open);
bool GetPrintOpenWhenDone(PMPrintSettings settings);
std::string GetPrintDestinationPath(PMPrintSettings settings);

// What a person enters in a page-setup or print dialog.
enum class PaperKind : UInt8 { kLetter = 1, kA4 = 2, kLegal = 3 };
struct PrintDialogAnswer {
    bool accept = true;
    // Page setup.
    PaperKind paper = PaperKind::kLetter;
    PMOrientation orientation = kPMPortrait;
    // Print; empty texts are left as the dialog shows them.
    std::string firstPage;
    std::string lastPage;
    std::string path;
    bool openWhenDone = false;
};
// The dialog window shown as a sheet on the window, or as the modal dialog;
// null when none shows.
WindowRef GetPrintDialogWindow(WindowRef parent);
bool IsPageSetupDialog(WindowRef dialog);
// Fills the dialog's fields as a person would and presses its button;
// false for a window that is no print dialog. For page setup only paper and
// orientation count.
bool FillPrintDialog(WindowRef dialog, const PrintDialogAnswer& answer);

// Answers print dialogs in place of a person: called as a dialog shows
// (sheet or modal) with its window, it may fill the dialog and queue a press
// of its button, or decline (false). A declined dialog waits for a person
// while a screen or a test presents the windows (event-loop hooks or an
// alert presenter are installed); with nobody there it is cancelled at once
// (written to standard error), so nothing prints unasked and nothing blocks.
using PrintDialogResponder = bool (*)(void* context, WindowRef dialog);
void SetPrintDialogResponder(PrintDialogResponder responder, void* context);

// A print or page-setup sheet on the window is answered as cancelled now
// (its done callback runs before this returns). Windows call it as they
// close, before their views go.
void CancelPrintDialog(WindowRef parent);

} // namespace Carbon
