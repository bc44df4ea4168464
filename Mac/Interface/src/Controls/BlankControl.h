// MacFramework::BlankControl: an empty, click-through view with a fixed
// size request, used as a spacer.
#pragma once

#include "Interface/Controls/CustomHIView.h"

namespace MacFramework {

class BlankControl : public CustomHIView {
public:
    // No size at all.
    explicit BlankControl(Control& parent);
    BlankControl(Control& parent, const Geometry& geometry);

    // The stored request stands.
    void ComputeGeometry() override {}
};

} // namespace MacFramework
