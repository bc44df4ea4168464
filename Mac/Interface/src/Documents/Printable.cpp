/*
 * Works out where things go on a printed page and draws the title and footer. The rectangles build
 * on one another: the print rectangle comes from the page format, margins and scale, the footer is
 * cut from its bottom, the main rectangle ends above the footer, and page 1 also gives up room for
 * the title. Counting and printing must see the same title, scale and margins, or the page breaks
 * would differ.
 */
#include "Interface/Documents/Printable.h"

#include "Interface/Documents/Document.h"
#include "Interface/Documents/PageSetupDialog.h"
#include "Interface/Documents/Paginator.h"
#include "Interface/Documents/PrintDialog.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/DateFormatter.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Printing.h>
#include <Carbon/QuickDraw.h>
#include <CoreFoundation/CFDateFormatter.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace MacFramework {

namespace {

short ToShort(double value) {
    // NaN compares false with both bounds and would pass through the clamp into an undefined cast.
    if (std::isnan(value)) {
        return 0;
    }
    // The clamp comes before the cast because casting an out-of-range double is undefined; 40000.7
    // becomes 32767.
    return static_cast<short>(std::clamp(std::trunc(value), double{SHRT_MIN}, double{SHRT_MAX}));
}

// The space kept between the main rectangle and the footer.
constexpr double kFooterGap = 36.0;

} // namespace

Rect ToQuickDrawRect(const PMRect& rect) {
    return Rect{ToShort(rect.top), ToShort(rect.left), ToShort(rect.bottom), ToShort(rect.right)};
}

Printable::Printable(Document& document, WindowRef window)
    : mWindow(window)
    , mDocument(document) {}

Printable::~Printable() {
    // A sheet still asking about this printable is answered (cancelled)
    // while the printable is here to hear it.
    PrintableDialog* dialog = PrintableDialog::FindForWindow(mWindow);
    // The window's dialog may belong to another printable, and that one is left alone.
    if (dialog != nullptr && &dialog->GetPrintable() == this) {
        Carbon::CancelPrintDialog(mWindow);
    }
}

Paginator* Printable::CreatePaginator(PrintDialog& dialog) {
    return new Paginator(dialog);
}

void Printable::DoPrint(const String& title) {
    // Set before the dialog exists, since its page count depends on the title's height on page 1.
    mTitle = title;
    (new PrintDialog(*this))->Do();
}

void Printable::DoPageSetup() {
    (new PageSetupDialog(*this))->Do();
}

void Printable::SetIsModified(bool modified) {
    // Only a real change makes the document check its state again.
    if (modified == mIsModified) {
        return;
    }
    mIsModified = modified;
    mDocument.CheckDocumentModificationState();
}

const TextFontStyle& Printable::GetSmallStyle() {
    static const TextFontStyle style(kThemeLabelFont, kThemeTextColorBlack);
    return style;
}

const TextFontStyle& Printable::GetSystemStyle() {
    static const TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    return style;
}

PMRect Printable::GetPrintRectangle() {
    PMRect paper{};
    PMRect page{};
    ThrowIfError(PMGetAdjustedPaperRect(mPageFormat, &paper));
    ThrowIfError(PMGetAdjustedPageRect(mPageFormat, &page));
    // Margins are measured from the paper's edges, not from the imageable area, which may already
    // lie further in.
    PMRect r{paper.top + mTopMargin, paper.left + mLeftMargin, paper.bottom - mBottomMargin,
             paper.right - mRightMargin};
    r.left = std::max(r.left, page.left);
    r.right = std::min(r.right, page.right);
    r.top = std::max(r.top, page.top);
    r.bottom = std::min(r.bottom, page.bottom);
    if (r.left >= r.right || r.top >= r.bottom) {
        r = page;
    }
    // The print loop scales the context by mScale, so dividing here cancels that out. With the
    // paper's top at -18, a margin of 54 gives 36; divided by 0.8 that is 45, which prints at 36
    // again.
    r.top /= mScale;
    r.left /= mScale;
    r.bottom /= mScale;
    r.right /= mScale;
    return r;
}

void Printable::GetFooterPrintRect(PMRect& rect) {
    // Measured once and kept, as the small style does not change.
    static const short footerHeight =
        static_cast<short>(GetSmallStyle().GetQDAscent() + GetSmallStyle().GetQDDescent());
    PMRect print = GetPrintRectangle();
    Rect box = ToQuickDrawRect(print);
    // Measured upward from the truncated bottom: a bottom of 900.6 and a height of 14 give a
    // footer from 886 to 900.
    box.top = static_cast<short>(box.bottom - footerHeight);
    rect = PMRect{static_cast<double>(box.top), static_cast<double>(box.left),
                  static_cast<double>(box.bottom), static_cast<double>(box.right)};
}

void Printable::GetMainPrintRect(PMRect& rect) {
    PMRect footer{};
    GetFooterPrintRect(footer);
    rect = GetPrintRectangle();
    // A footer starting at 886 leaves the main rectangle ending at 850.
    rect.bottom = footer.top - kFooterGap;
}

void Printable::GetPagePrintRect(std::uint32_t page, PMRect& rect) {
    GetMainPrintRect(rect);
    if (page == 1) {
        // Twice the height leaves one line for the title and as much again below it: a 16-unit
        // title moves the top down by 32. An untitled job loses nothing.
        rect.top += 2.0 * GetTitleHeight();
    }
}

float Printable::GetTitleHeight() const {
    if (CFStringGetLength(mTitle.Get()) == 0) {
        return 0;
    }
    Point size{};
    short baseline = 0;
    GetSystemStyle().GetTextDimensions(mTitle.Get(), size, baseline);
    return size.v;
}

float Printable::PrintTitle(CGContextRef context) {
    if (CFStringGetLength(mTitle.Get()) == 0) {
        return 0;
    }
    {
        Vantrell::Graphics::Scope scope(context);
        GetSystemStyle().DrawTextBox(mTitle.Get(), GetPrintRectangle(), context, 1);
    }
    return GetTitleHeight();
}

void Printable::PrintFooter(PMPrintSettings settings, CGContextRef context, UInt32 page,
                            UInt32 lastPage, CFAbsoluteTime printTime) {
    PMRect footer{};
    GetFooterPrintRect(footer);
    const TextFontStyle& style = GetSmallStyle();
    String time = Vantrell::CFLocale::FormatTime(printTime, kCFDateFormatterShortStyle,
                                                 kCFDateFormatterShortStyle);
    style.DrawTextBox(time.Get(), footer, context, -2);
    CFStringRef jobName = nullptr;
    // Without a job name the time and page number are still printed.
    if (PMGetJobNameCFString(settings, &jobName) == noErr && jobName != nullptr) {
        style.DrawTextBox(String::AlreadyRetained(jobName).Get(), footer, context, 1);
    }
    String pageText = String::Format(String::Localized("Page %d/%d", "page number format"),
                                     static_cast<int>(page), static_cast<int>(lastPage));
    // The three texts share one rectangle and differ only in the last argument, which places them
    // along the line.
    style.DrawTextBox(pageText.Get(), footer, context, -1);
}

} // namespace MacFramework
