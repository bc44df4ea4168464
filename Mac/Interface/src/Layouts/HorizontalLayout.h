// MacFramework::HorizontalLayout: children side by side, sharing surplus
// width, aligned on one text baseline.
#pragma once

#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class HorizontalLayout : public Layout {
public:
    explicit HorizontalLayout(Control& parent);

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;
};

} // namespace MacFramework
