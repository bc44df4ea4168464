/*
 * Stacks children downwards. ComputeGeometry merges widths and adds up heights with the gaps
 * between. Horizontally each child is aligned by itself in the full width, while vertically
 * Vantrell::PlaceLinearly divides the height among all of them from their vertical geometries.
 */
#include "Interface/Layouts/VerticalLayout.h"

#include "Interface/Layouts/Boat.h"

namespace MacFramework {

VerticalLayout::VerticalLayout(Control& parent, short gap)
    : Layout(parent, 0)
    , mGap(gap) {}

void VerticalLayout::ComputeGeometry() {
    Geometry g;
    for (Control* child : Children()) {
        const Geometry& c = child->GetGeometry();
        // The two directions differ: width grows to take in the child, while height is extended by
        // the child below what is already there.
        g.GrowWidth(c);
        g.ExtendDown(c, mGap);
    }
    mGeometry = g;
}

void VerticalLayout::PositionSubControlsHorizontally(float min, float max) {
    for (Control* child : Children()) {
        child->SetHorizontalBoundsUsingAlignment(min, max);
    }
}

void VerticalLayout::PositionSubControlsVertically(float min, float max) {
    AxialGeometry own(GetGeometry(), kVerticalAxis);
    // One list serves both loops, so the index of a placement is also the index of its child.
    std::vector<Control*> children = Children();
    std::vector<AxialGeometry> geometries;
    geometries.reserve(children.size());
    for (Control* child : children) {
        geometries.emplace_back(child->GetGeometry(), kVerticalAxis);
    }
    float gap = mGap;
    std::vector<Vantrell::Placement> placed = Vantrell::PlaceLinearly(
        min, max, own, geometries, [gap](const AxialGeometry& previous, const AxialGeometry& next) {
            return previous.GapSize(next, gap);
        });
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->SetVerticalBoundsUsingAlignment(placed[i].mMin, placed[i].mMax,
                                                     Geometry::kNoBaseline);
    }
}

} // namespace MacFramework
