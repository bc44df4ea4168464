/*
 * Keeps one highlight rectangle for the drag over the column: entering sets it to the view's own
 * bounds, leaving empties it, and DrawHighlight fills whatever is current at draw time.
 */
#include "Mac/Interface/Sync/ICalSyncDropList.h"

#include "Mac/Interface/Sync/ICalSyncDrawing.h"

namespace Vantrell::Merrow::Interface {

void ICalSyncDropList::SetHighlight(const CGRect& rect) {
    // An unchanged rectangle returns early, so repeated calls cause no redraw.
    if (CGRectEqualToRect(rect, mHighlight)) {
        return;
    }
    if (!CGRectIsEmpty(mHighlight)) {
        Invalidate(mHighlight);
    }
    mHighlight = rect;
    if (!CGRectIsEmpty(mHighlight)) {
        Invalidate(mHighlight);
    }
}

void ICalSyncDropList::DrawHighlight(CGContextRef context) const {
    if (!CGRectIsEmpty(mHighlight)) {
        ICalSyncDrawing::FillHighlight(context, mHighlight, 0.5f);
    }
}

void ICalSyncDropList::DragEnter(DragRef) {
    CGRect bounds{};
    GetSelfRelativeBounds(bounds);
    SetHighlight(bounds);
}

void ICalSyncDropList::DragWithin(DragRef) {}

void ICalSyncDropList::DragLeave(DragRef) {
    SetHighlight(CGRect{});
}

} // namespace Vantrell::Merrow::Interface
