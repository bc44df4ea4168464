// ICalSyncDropList: a column of the calendar sync settings that takes drops.
// While a drag it accepts is over it, a highlight shows where it would go
// (the whole column, unless a subclass points to a place within); the
// highlight goes when the drag leaves or is dropped.
#pragma once

#include "Interface/Controls/CustomHIView.h"

#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGGeometry.h>

namespace Vantrell::Merrow::Interface {

class ICalSyncDropList : public MacFramework::CustomHIView {
public:
    using CustomHIView::CustomHIView;

    // The highlighted rectangle; empty when no drag is over the column.
    const CGRect& GetDragHilite() const { return mHighlight; }

    void DragEnter(DragRef drag) override;
    void DragWithin(DragRef drag) override;
    void DragLeave(DragRef drag) override;

protected:
    // Redraws what the old and the new highlight cover.
    void SetHighlight(const CGRect& rect);
    // Fills the highlight, under the rows.
    void DrawHighlight(CGContextRef context) const;

private:
    CGRect mHighlight{};
};

} // namespace Vantrell::Merrow::Interface
