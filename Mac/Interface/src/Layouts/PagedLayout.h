// MacFramework::PagedLayout: one child shown at a time, the layout as
// large as its largest page.
#pragma once

#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class PagedLayout : public Layout {
public:
    explicit PagedLayout(Control& parent);

    // Shows the page and hides the others; a page outside the children does
    // nothing.
    void ShowPage(int page);
    void PreviousPage();
    void NextPage();
    int GetCurrentPage() const { return mCurrentPage; }
    // One page per child, counted when asked, so pages added or gone later
    // count too.
    int GetPageCount() const;

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
    void RevealSubControl(Control* control) override;

private:
    int mCurrentPage = -1;
};

} // namespace MacFramework
