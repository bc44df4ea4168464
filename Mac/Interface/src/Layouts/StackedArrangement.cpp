/*
 * Lays the owner's children over each other on one axis: the combined geometry grows to take in
 * each child, and each child is then offered the full min..max with one shared baseline.
 */
#include "Interface/Layouts/StackedArrangement.h"

#include "Interface/Controls/Control.h"

namespace MacFramework {

StackedArrangement::StackedArrangement(Control& owner, Axis axis)
    : Arrangement(owner, axis) {}

void StackedArrangement::ComputeGeometry() {
    mGeometry = AxialGeometry();
    for (int i = 0, n = CountChildren(); i < n; ++i) {
        if (Control* child = GetChild(i)) {
            mGeometry.Grow(AxialGeometry(child->GetGeometry(), mAxis));
        }
    }
}

void StackedArrangement::PositionSubcontrols(float min, float max) {
    const AxialGeometry& own = GetGeometry();
    // The own baseline is an offset from min: with min 10 and mBaseline 12 the children get 22.
    // kNoBaseline is a marker, so it goes on unchanged and never has min added.
    float baseline =
        own.mBaseline != Geometry::kNoBaseline ? min + own.mBaseline : Geometry::kNoBaseline;
    for (int i = 0, n = CountChildren(); i < n; ++i) {
        if (Control* child = GetChild(i)) {
            SetPositionOnAxis(child, min, max, baseline);
        }
    }
}

} // namespace MacFramework
