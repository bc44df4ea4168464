/*
 * Places the owner's children in a row on one axis. ComputeGeometry folds their geometries into
 * mGeometry through Extend. PositionSubcontrols later gives the same geometries and the same gap
 * to Vantrell::PlaceLinearly, then hands each placement back to its child.
 */
#include "Interface/Layouts/SpreadArrangement.h"

#include "Interface/Controls/Control.h"
#include "Interface/Layouts/Boat.h"

#include <vector>

namespace MacFramework {

SpreadArrangement::SpreadArrangement(Control& owner, Axis axis, float gap)
    : Arrangement(owner, axis)
    , mGap(gap) {}

void SpreadArrangement::ComputeGeometry() {
    mGeometry = AxialGeometry();
    for (int i = 0, n = CountChildren(); i < n; ++i) {
        if (Control* child = GetChild(i)) {
            mGeometry.Extend(AxialGeometry(child->GetGeometry(), mAxis), mGap);
        }
    }
}

void SpreadArrangement::PositionSubcontrols(float min, float max) {
    const AxialGeometry& own = GetGeometry();
    std::vector<Control*> children;
    std::vector<AxialGeometry> geometries;
    // The two vectors are filled together, so a null child is missing from both and placements[i]
    // below still belongs to children[i].
    for (int i = 0, n = CountChildren(); i < n; ++i) {
        if (Control* child = GetChild(i)) {
            children.push_back(child);
            geometries.emplace_back(child->GetGeometry(), mAxis);
        }
    }
    // A local copy lets the lambda capture the number alone and not this.
    float gap = mGap;
    std::vector<Vantrell::Placement> placements = Vantrell::PlaceLinearly(
        min, max, own, geometries, [gap](const AxialGeometry& previous, const AxialGeometry& next) {
            return previous.GapSize(next, gap);
        });
    for (std::size_t i = 0; i < children.size(); ++i) {
        SetPositionOnAxis(children[i], placements[i].mMin, placements[i].mMax,
                          Geometry::kNoBaseline);
    }
}

} // namespace MacFramework
