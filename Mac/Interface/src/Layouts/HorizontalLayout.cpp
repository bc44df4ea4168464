/*
 * Sizes a row of children and then places them, one axis per call. The request is rebuilt from the
 * children's geometries and stored in mGeometry; both positioning passes read it back through
 * GetGeometry. Widths are shared out by Vantrell::PlaceLinearly, while each height is settled
 * child by child against a common baseline.
 */
#include "Interface/Layouts/HorizontalLayout.h"

#include "Interface/Layouts/Boat.h"

#include <cmath>

namespace MacFramework {

HorizontalLayout::HorizontalLayout(Control& parent)
    : Layout(parent, 0) {}

void HorizontalLayout::ComputeGeometry() {
    Geometry g;
    for (Control* child : Children()) {
        const Geometry& c = child->GetGeometry();
        g.GrowHeight(c);
        g.ExtendRight(c);
    }
    mGeometry = g;
}

void HorizontalLayout::PositionSubControlsHorizontally(float min, float max) {
    AxialGeometry own(GetGeometry(), kHorizontalAxis);
    std::vector<Control*> children = Children();
    std::vector<AxialGeometry> geometries;
    geometries.reserve(children.size());
    for (Control* child : children) {
        geometries.emplace_back(child->GetGeometry(), kHorizontalAxis);
    }
    // The result is read by child index below, so geometries must stay in the order of children.
    std::vector<Vantrell::Placement> placed = Vantrell::PlaceLinearly(
        min, max, own, geometries, [](const AxialGeometry& previous, const AxialGeometry& next) {
            return previous.GapSize(next, 0.0f);
        });
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->SetHorizontalBoundsUsingAlignment(placed[i].mMin, placed[i].mMax);
    }
}

void HorizontalLayout::PositionSubControlsVertically(float min, float max) {
    const Geometry& own = GetGeometry();
    // The row's baseline is an offset from its top: min 10 and mBaseline 14 put it at 24.
    float baseline = own.HasBaseline() ? min + own.mBaseline : Geometry::kNoBaseline;
    for (Control* child : Children()) {
        const Geometry& g = child->GetGeometry();
        bool alignsOnBaseline = baseline != Geometry::kNoBaseline && g.HasBaseline();
        // The high four bits of mAlignment hold the vertical alignment; a child that sets one is
        // left to it.
        bool hasVerticalAlignment = (child->mAlignment & 0xF0) != 0;
        if (!alignsOnBaseline && !hasVerticalAlignment && max - min > g.mMaxHeight) {
            // A control with no baseline to line up on would otherwise fill
            // the row's whole height, past its own maximum (a slider's thumb
            // grows with its height): it sits in the middle of the row.
            float top = std::floor((min + max - g.mMaxHeight) * 0.5f);
            // In a row from 0 to 40 a maximum of 21 gives floor(9.5), so the child spans 9 to 30.
            child->SetVerticalBoundsUsingAlignment(top, top + g.mMaxHeight, baseline);
            continue;
        }
        child->SetVerticalBoundsUsingAlignment(min, max, baseline);
    }
}

} // namespace MacFramework
