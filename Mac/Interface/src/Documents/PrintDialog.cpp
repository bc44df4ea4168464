/*
 * Takes a print job from the first page count to the last drawn page. Do() prepares the session
 * and settings and shows the dialog; the answer reaches InternalDone() from the sheet's callback,
 * or straight from Do() when no sheet will answer. InternalDone() prints when accepted and then
 * deletes the dialog, so nothing may touch the object afterwards. The paginator that counts in
 * Do() is gone by then, and a second one counts again before it prints.
 */
#include "Interface/Documents/PrintDialog.h"

#include "Interface/Controls/Control.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <memory>

namespace MacFramework {

bool PrintDialog::mIsPrinting = false;

namespace {

// Sets PrintDialog::mIsPrinting for its life and puts the old value back.
class PrintingFlag {
public:
    PrintingFlag()
        : mSaved(PrintDialog::mIsPrinting) {
        PrintDialog::mIsPrinting = true;
    }
    ~PrintingFlag() { PrintDialog::mIsPrinting = mSaved; }
    PrintingFlag(const PrintingFlag&) = delete;
    PrintingFlag& operator=(const PrintingFlag&) = delete;

private:
    bool mSaved;
};

} // namespace

PrintDialog::DocumentSession::DocumentSession(PMPrintSession session, PMPrintSettings settings,
                                              PMPageFormat format)
    : mSession(session) {
    // When this throws, the destructor does not run, so a document that never began is not ended.
    ThrowIfError(PMSessionBeginCGDocument(session, settings, format));
}

PrintDialog::DocumentSession::~DocumentSession() {
    // The status is dropped, since a destructor may be running while an exception unwinds;
    // PrintLoop calls End() itself to see it.
    End();
}

OSStatus PrintDialog::DocumentSession::End() {
    if (mEnded) {
        return noErr;
    }
    // Set before the call, so that a failed ending is not tried again by the destructor.
    mEnded = true;
    return PMSessionEndDocument(mSession);
}

PrintDialog::PageSession::PageSession(PMPrintSession session, PMPageFormat format,
                                      const PMRect* rect)
    : mSession(session) {
    ThrowIfError(PMSessionBeginPage(session, format, rect));
}

PrintDialog::PageSession::~PageSession() {
    PMSessionEndPage(mSession);
}

PrintDialog::PrintDialog(Printable& printable)
    : PrintableDialog(printable) {
    // Done() has only the window to find this dialog by, so the property must be in place before a
    // sheet can answer.
    AttachToWindow();
}

void PrintDialog::Do() {
    WindowRef window = mPrintable.GetWindow();
    OSStatus status = noErr;
    // Stays kPMNotImplemented unless PMSessionUseSheets changes it, so an early failure counts as
    // having no sheet.
    OSStatus sheets = kPMNotImplemented;
    Boolean accepted = false;
    try {
        SetupPageFormatForPrinting();
        if (CFStringGetLength(mPrintable.GetJobName().Get()) > 0) {
            status = PMSetJobNameCFString(mSettings, mPrintable.GetJobName().Get());
        } else {
            CFStringRef copied = nullptr;
            if (window != nullptr) {
                status = CopyWindowTitleAsCFString(window, &copied);
            }
            const RetainedCFTypeRef<CFStringRef> title(copied);
            if (status == noErr && title.Get() != nullptr) {
                status = PMSetJobNameCFString(mSettings, title.Get());
            }
        }
        if (status == noErr) {
            status = PMSessionDefaultPrintSettings(mSession, mSettings);
        }
        if (status == noErr) {
            std::uint32_t count = 0;
            {
                // The inner block ends the flag and the paginator before any alert or dialog
                // shows, so views that redraw behind it do not take themselves to be printing.
                PrintingFlag printing;
                std::unique_ptr<Paginator> paginator(mPrintable.CreatePaginator(*this));
                count = paginator->CountPages();
            }
            if (count == 0) {
                if (window != nullptr) {
                    StdAlert alert;
                    alert.DisplaySheet(kAlertStopAlert, String::Localized("Nothing to Print", ""),
                                       String::Localized("There are no pages to print.", ""),
                                       GetWindowEventTarget(window), window);
                } else {
                    StdAlert().DisplayAlert(kAlertStopAlert,
                                            String::Localized("Nothing to Print", ""),
                                            String::Localized("There are no pages to print.", ""));
                }
                // No print dialog was shown, so no callback will free this object. It is deleted
                // here, and the return must follow at once.
                InternalDone(mSession, window, false);
                return;
            }
            // Bounds the range the dialog accepts: five counted pages allow 1 to 5.
            status = PMSetPageRange(mSettings, 1, count);
        }
        if (status == noErr) {
            sheets = PMSessionUseSheets(mSession, window, GetDoneUPP());
            status =
                PMSessionPrintDialog(mSession, mSettings, mPrintable.GetPageFormat(), &accepted);
        }
        PostPrintingError(status);
    } catch (const ErrorCodeException& exception) {
        // An exception carrying noErr still has to count as a failure, or the test below could
        // leave the dialog undeleted.
        status = exception.GetErrorCode() != noErr ? exception.GetErrorCode() : kPMGeneralError;
        PostPrintingError(exception);
    }
    // With a sheet up, accepted is not the answer yet and Done() will call InternalDone() later.
    // Without one the dialog was modal: OK gives noErr and true and prints, Cancel only cleans up.
    // A failure also ends here, as no answer will come.
    if (sheets == kPMNotImplemented || status != noErr) {
        InternalDone(mSession, window, status == noErr && accepted);
    }
}

void PrintDialog::InternalDone(PMPrintSession, WindowRef window, Boolean accepted) {
    if (accepted) {
        PrintingFlag printing;
        // Whatever printing throws is caught here, so the detaching and deleting below still
        // happen.
        try {
            std::unique_ptr<Paginator> paginator(mPrintable.CreatePaginator(*this));
            PrintLoop(*paginator);
        } catch (const ErrorCodeException& exception) {
            PostPrintingError(exception);
        } catch (...) {
            PostPrintingError(paramErr);
        }
    }
    // Must come before the delete, or the window would keep a pointer to a dead dialog.
    DetachFromWindow(window);
    if (auto* control = dynamic_cast<Control*>(&mPrintable)) {
        control->Invalidate();
    }
    delete this;
}

void PrintDialog::PrintLoop(Paginator& paginator) {
    try {
        std::uint32_t count = paginator.CountPages();
        if (count == 0) {
            return; // the content went since the dialog showed
        }
        UInt32 first = 0;
        UInt32 last = 0;
        ThrowIfError(PMGetFirstPage(mSettings, &first));
        ThrowIfError(PMGetLastPage(mSettings, &last));
        // The zero check above keeps the clamp's bounds in order. With five pages, a range of 0 to
        // 99 becomes 1 to 5.
        first = std::clamp<UInt32>(first, 1, count);
        last = std::min<UInt32>(last, count);
        ThrowIfError(PMSetFirstPage(mSettings, first, false));
        ThrowIfError(PMSetLastPage(mSettings, last, false));
        PageFormat& format = mPrintable.GetPageFormat();
        // Unwinding destroys the page before the document, so a failure inside the loop closes
        // both in the right order before it is reported.
        DocumentSession document(mSession, mSettings, format);
        CFAbsoluteTime printTime = CFAbsoluteTimeGetCurrent();
        // Counting ran the paginator to its end; this brings it back to the first page wanted.
        paginator.SkipToPage(first);
        for (UInt32 page = first; page <= last; ++page) {
            // A job cancelled between pages stops here; kPMCancel is thrown and PostPrintingError
            // stays silent about it.
            ThrowIfError(PMSessionError(mSession));
            PageSession pageSession(mSession, format, nullptr);
            void* graphics = nullptr;
            ThrowIfError(PMSessionGetGraphicsContext(
                mSession, CFSTR("com.apple.graphicscontext.coregraphics"), &graphics));
            auto* context = static_cast<CGContextRef>(graphics);
            Vantrell::Graphics::Scope scope(context);
            PMRect paper{};
            PMRect pageRect{};
            ThrowIfError(PMGetAdjustedPaperRect(format, &paper));
            ThrowIfError(PMGetAdjustedPageRect(format, &pageRect));
            // Quartz measures y from the bottom of the paper. With paper from -18 to 774 down, its
            // left at -18 and the page's corner at 0, 0, the offsets are 18 and 774. Scaling comes
            // afterwards, so they stay in unscaled points.
            scope.Flip(static_cast<float>(pageRect.left - paper.left),
                       static_cast<float>(paper.bottom - pageRect.top));
            scope.Scale(static_cast<float>(mPrintable.GetScale()));
            // Page 1 alone is shrunk by the title, as counting and skipping
            // assumed.
            PMRect rect{};
            mPrintable.GetPagePrintRect(page, rect);
            if (page == 1) {
                mPrintable.PrintTitle(context);
            }
            paginator.PrintNextPage(context, rect, true);
            // The footer gets the end of the chosen range, not the count: pages 2 to 3 of five
            // read "Page 2/3" and "Page 3/3".
            mPrintable.PrintFooter(mSettings, context, page, last, printTime);
        }
        // Ended by hand because this status tells whether the document was finished.
        ThrowIfError(document.End());
        ThrowIfError(PMSessionError(mSession));
    } catch (const ErrorCodeException& exception) {
        PostPrintingError(exception);
    } catch (...) {
        PostPrintingError(paramErr);
    }
}

} // namespace MacFramework
