// MacFramework::Layout: a view that draws nothing and divides the space it
// is given among its children (its framework sub-controls in subview
// order, hidden ones included), from a size request it computes from
// theirs.
#pragma once

#include "Interface/Controls/CustomHIView.h"

#include <vector>

namespace MacFramework {

class Layout : public CustomHIView {
public:
    // A view with the features and subviews.
    Layout(Control& parent, UInt64 features);

    void GetContentBounds(CGRect& bounds) override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    // The structure (-1): the layout bounds grown by the draw margins.
    OSStatus GetPartBounds(ControlPartCode part, CGRect& bounds) override;

protected:
    // The children, in subview order.
    std::vector<Control*> Children() const;
};

} // namespace MacFramework
