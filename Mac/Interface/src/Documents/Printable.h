// MacFramework::Printable: the printing part of a view. It owns the view's
// page format, the job's title and the page-setup modified flag, lays out
// the printed pages (margins, scale, title on the first page, a footer on
// every page) and makes the paginator that produces them.
#pragma once

#include "Interface/Documents/PageFormat.h"
#include "Platform/String.h"

#include <Carbon/PMDefinitions.h>
#include <CoreFoundation/CFDate.h>
#include <MacTypes.h>

#include <cstdint>

typedef struct CGContext* CGContextRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaquePMPrintSettings* PMPrintSettings;

namespace MacFramework {

// A print rectangle in whole QuickDraw units, each side truncated and clamped
// to a short (NaN gives 0).
Rect ToQuickDrawRect(const PMRect& rect);

class Document;
class Paginator;
class PrintDialog;
class TextFontStyle;

class Printable {
public:
    Printable(Document& document, WindowRef window);
    virtual ~Printable();
    Printable(const Printable&) = delete;
    Printable& operator=(const Printable&) = delete;

    // A new paginator for a print job (the caller deletes it); this one
    // prints "Hello, World!".
    virtual Paginator* CreatePaginator(PrintDialog& dialog);

    // Prints with the title on the first page (none when empty), through
    // the print dialog.
    void DoPrint(const String& title);
    // Runs the page-setup dialog for the page format.
    void DoPageSetup();

    bool IsModified() const { return mIsModified; }
    // A change is passed on to the document's modification state.
    void SetIsModified(bool modified);

    static const TextFontStyle& GetSmallStyle();
    static const TextFontStyle& GetSystemStyle();

    // The paper inside the margins, kept inside the imageable area (the
    // whole imageable area when the margins leave nothing), in drawing
    // coordinates (divided by the scale). Failures throw.
    PMRect GetPrintRectangle();
    void GetFooterPrintRect(PMRect& rect);
    void GetMainPrintRect(PMRect& rect);
    // The rectangle the paginator fills on the page: the main rectangle,
    // below the title on page 1.
    void GetPagePrintRect(std::uint32_t page, PMRect& rect);

    // Draws the title centred at the top of the print rectangle; returns
    // its one-line height, 0 without a title.
    float PrintTitle(CGContextRef context);
    // The print time, the job's name and "Page page/lastPage" along the
    // footer.
    void PrintFooter(PMPrintSettings settings, CGContextRef context, UInt32 page, UInt32 lastPage,
                     CFAbsoluteTime printTime);

    // The job's name, which names the file a print to PDF proposes and
    // stands in the footer; the window's title when none is set.
    void SetJobName(const String& name) { mJobName = name; }
    const String& GetJobName() const { return mJobName; }

    WindowRef GetWindow() const { return mWindow; }
    PageFormat& GetPageFormat() { return mPageFormat; }
    const String& GetTitle() const { return mTitle; }
    double GetScale() const { return mScale; }

protected:
    // The title's one-line height in the system style; 0 without a title.
    float GetTitleHeight() const;

    WindowRef mWindow;
    PageFormat mPageFormat;
    String mTitle;
    String mJobName;
    Document& mDocument;
    bool mIsModified = false;
    double mScale = 0.8;
    double mTopMargin = 54.0;
    double mLeftMargin = 54.0;
    double mBottomMargin = 54.0;
    double mRightMargin = 54.0;
};

} // namespace MacFramework
