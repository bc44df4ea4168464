/*
 * Builds a view that neither draws nor takes clicks; the geometry stored at construction stays, as
 * ComputeGeometry is overridden to do nothing.
 */
#include "Interface/Controls/BlankControl.h"

namespace MacFramework {
namespace {

constexpr UInt64 kBlankFeatures =
    kHIViewFeatureDoesNotDraw | kHIViewFeatureDoesNotUseSpecialParts | kHIViewFeatureIgnoresClicks;

} // namespace

BlankControl::BlankControl(Control& parent)
    : BlankControl(parent, Geometry()) {}

BlankControl::BlankControl(Control& parent, const Geometry& geometry)
    : CustomHIView(parent, kBlankFeatures) {
    mGeometry = geometry;
}

} // namespace MacFramework
