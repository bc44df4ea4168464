/*
 * Produces the printed pages one at a time and uses the same step, without drawing, to count or
 * skip them. The page counter is the shared state: PrintNextPage advances it, and Reset must come
 * before a new pass.
 */
#include "Interface/Documents/Paginator.h"

#include "Interface/Documents/PrintDialog.h"
#include "Interface/Documents/Printable.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/MacTextEditor.h>
#include <Carbon/QuickDraw.h>

namespace MacFramework {

Paginator::Paginator(PrintDialog& dialog)
    : mDialog(dialog) {}

Paginator::~Paginator() = default;

bool Paginator::PrintNextPage(CGContextRef context, const PMRect& rect, bool draw) {
    // The document has exactly one page, so a second call reports the end.
    if (mPageCounter != 0) {
        return false;
    }
    if (draw) {
        Rect box = ToQuickDrawRect(rect);
        String text = String::Localized("Hello, World!", "");
        TXNTextBoxOptionsData options{};
        options.optionTags = kTXNUseCGContextRefMask;
        options.options = context;
        // In the system font, as the title.
        ThrowIfError(TXNDrawCFStringTextBox(text.Get(), &box,
                                            Printable::GetSystemStyle().GetATSUStyle(), &options));
    }
    // The counter also advances when nothing is drawn; CountPages and SkipToPage rely on this.
    ++mPageCounter;
    return true;
}

void Paginator::Reset() {
    mPageCounter = 0;
}

std::uint32_t Paginator::CountPages() {
    Printable& printable = mDialog.GetPrintable();
    Reset();
    std::uint32_t count = 0;
    PMRect rect{};
    while (true) {
        // Pages are numbered from 1. The first round makes count 1, the second asks for page 2,
        // gets false and ends the loop.
        printable.GetPagePrintRect(count + 1, rect);
        if (!PrintNextPage(nullptr, rect, false)) {
            break;
        }
        ++count;
    }
    // Leaves the paginator at the first page, ready for printing.
    Reset();
    return count;
}

void Paginator::SkipToPage(std::uint32_t n) {
    Printable& printable = mDialog.GetPrintable();
    Reset();
    PMRect rect{};
    // Stops just before page n: for n = 1 nothing is skipped.
    for (std::uint32_t page = 1; page < n; ++page) {
        printable.GetPagePrintRect(page, rect);
        if (!PrintNextPage(nullptr, rect, false)) {
            break;
        }
    }
}

} // namespace MacFramework
