/*
 * Keeps every child sized and placed but only one visible. Page changes all go through ShowPage,
 * which checks the index and updates mCurrentPage, where -1 means that no page has been chosen
 * yet.
 */
#include "Interface/Layouts/PagedLayout.h"

namespace MacFramework {

PagedLayout::PagedLayout(Control& parent)
    : Layout(parent, 0) {}

void PagedLayout::ShowPage(int page) {
    std::vector<Control*> children = Children();
    if (page < 0 || page >= static_cast<int>(children.size())) {
        return;
    }
    // Asking for the current page again only redraws.
    if (page != mCurrentPage) {
        mCurrentPage = page;
        // The others are hidden before the new page is shown, so two pages are never left visible
        // together.
        for (int i = 0; i < static_cast<int>(children.size()); ++i) {
            if (i != page) {
                children[i]->Hide();
            }
        }
        children[page]->Show();
    }
    Invalidate();
}

int PagedLayout::GetPageCount() const {
    return static_cast<int>(Children().size());
}

void PagedLayout::PreviousPage() {
    if (mCurrentPage >= 1) {
        ShowPage(mCurrentPage - 1);
    }
}

void PagedLayout::NextPage() {
    // The count is made signed before the subtraction, so no children gives -1 and nothing
    // happens. From -1 with three pages, the next page is 0.
    if (mCurrentPage < static_cast<int>(Children().size()) - 1) {
        ShowPage(mCurrentPage + 1);
    }
}

void PagedLayout::ComputeGeometry() {
    Geometry g;
    // Hidden pages count too, so changing page does not change the request.
    for (Control* child : Children()) {
        const Geometry& c = child->GetGeometry();
        g.GrowHeight(c);
        g.GrowWidth(c);
    }
    mGeometry = g;
}

void PagedLayout::PositionSubControlsHorizontally(float min, float max) {
    for (Control* child : Children()) {
        child->SetHorizontalBoundsUsingAlignment(min, max);
    }
}

void PagedLayout::PositionSubControlsVertically(float min, float max) {
    for (Control* child : Children()) {
        child->SetVerticalBoundsUsingAlignment(min, max, Geometry::kNoBaseline);
    }
}

void PagedLayout::RevealSubControl(Control* control) {
    std::vector<Control*> children = Children();
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
        if (children[i] == control) {
            ShowPage(i);
            break;
        }
    }
    // The page is switched first, so the base class works with the page already shown.
    Layout::RevealSubControl(control);
}

} // namespace MacFramework
