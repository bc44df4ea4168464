/*
 * Links a control to an object that arranges its children along one axis. The constructor
 * registers the arrangement with its owner, and geometry is computed on demand and cached until
 * invalidated. Subclasses reach the children through the owner, so no child list is kept here.
 */
#include "Interface/Layouts/Arrangement.h"

#include "Interface/Controls/Control.h"

namespace MacFramework {

Arrangement::Arrangement(Control& owner, Axis axis)
    : mOwner(owner)
    , mAxis(axis) {
    if (axis == kVerticalAxis) {
        owner.SetVerticalArrangement(this);
    } else if (axis == kHorizontalAxis) {
        owner.SetHorizontalArrangement(this);
    }
}

const AxialGeometry& Arrangement::GetGeometry() {
    if (mGeometryInvalid) {
        // Cleared first, so that an Invalidate during the computation still forces another one.
        mGeometryInvalid = false;
        ComputeGeometry();
    }
    return mGeometry;
}

void Arrangement::SetPositionOnAxis(Control* child, float min, float max, float baseline) {
    if (mAxis == kVerticalAxis) {
        child->SetVerticalBoundsUsingAlignment(min, max, baseline);
    } else if (mAxis == kHorizontalAxis) {
        // The baseline has a meaning only vertically and is dropped here.
        child->SetHorizontalBoundsUsingAlignment(min, max);
    }
}

int Arrangement::CountChildren() const {
    return mOwner.CountSubControls();
}

Control* Arrangement::GetChild(int index) const {
    return mOwner.GetSubControl(static_cast<UInt16>(index));
}

} // namespace MacFramework
