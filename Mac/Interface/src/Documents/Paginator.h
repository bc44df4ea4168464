// MacFramework::Paginator: produces a printable's pages one after another;
// the views that print derive their own. Counting and skipping run it dry
// (no context, nothing drawn) with the same rectangles as printing.
#pragma once

#include <Carbon/PMDefinitions.h>

#include <cstdint>

typedef struct CGContext* CGContextRef;

namespace MacFramework {

class PrintDialog;

class Paginator {
public:
    explicit Paginator(PrintDialog& dialog);
    virtual ~Paginator();
    Paginator(const Paginator&) = delete;
    Paginator& operator=(const Paginator&) = delete;

    // Produces the next page into the rectangle, drawing only when draw is
    // true (then context is the page's); false when there is no further
    // page. This one produces one page reading "Hello, World!".
    virtual bool PrintNextPage(CGContextRef context, const PMRect& rect, bool draw);
    // Back to the first page.
    virtual void Reset();

    std::uint32_t CountPages();
    // The next PrintNextPage produces page n.
    void SkipToPage(std::uint32_t n);

protected:
    PrintDialog& mDialog;
    std::uint32_t mPageCounter = 0;
};

} // namespace MacFramework
