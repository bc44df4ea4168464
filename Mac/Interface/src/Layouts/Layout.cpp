/*
 * Common ground for the layouts: it gathers the children they divide space among and reports
 * bounds that include what is drawn outside the layout bounds.
 */
#include "Interface/Layouts/Layout.h"

namespace MacFramework {

// Subviews are allowed whatever features a derived layout asks for.
Layout::Layout(Control& parent, UInt64 features)
    : CustomHIView(parent, features | kHIViewFeatureAllowsSubviews) {}

void Layout::GetContentBounds(CGRect& bounds) {
    // The qualified call goes straight to Control, past any override in CustomHIView.
    Control::GetContentBounds(bounds);
}

void Layout::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    Control::GetBoundsAdjustment(margins);
}

OSStatus Layout::GetPartBounds(ControlPartCode part, CGRect& bounds) {
    if (part != kControlStructureMetaPart) {
        return eventNotHandledErr;
    }
    GetLayoutBounds(bounds);
    // The structure is in the view's own coordinates, where a scrolled
    // layout's visible part starts at its bounds origin, not at zero.
    HIRect own;
    HIViewGetBounds(GetControlRef(), &own);
    bounds = CGRectOffset(bounds, own.origin.x, own.origin.y);
    const Geometry& g = mGeometry;
    // Draw margins of 3 on all sides turn a width of 100 at x 0 into 106 at x -3.
    bounds = CGRectMake(bounds.origin.x - g.mDrawLeft, bounds.origin.y - g.mDrawTop,
                        bounds.size.width + g.mDrawLeft + g.mDrawRight,
                        bounds.size.height + g.mDrawTop + g.mDrawBottom);
    return noErr;
}

std::vector<Control*> Layout::Children() const {
    std::vector<Control*> children;
    UInt16 count = CountSubControls();
    children.reserve(count);
    for (UInt16 i = 0; i < count; ++i) {
        // Null entries are dropped, so an index into the result need not be the subview index.
        if (Control* child = GetSubControl(i)) {
            children.push_back(child);
        }
    }
    return children;
}

} // namespace MacFramework
