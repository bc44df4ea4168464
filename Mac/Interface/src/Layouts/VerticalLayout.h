// MacFramework::VerticalLayout: children one under another, at least a gap
// apart, sharing surplus height.
#pragma once

#include "Interface/Layouts/Layout.h"

namespace MacFramework {

class VerticalLayout : public Layout {
public:
    VerticalLayout(Control& parent, short gap);

    void ComputeGeometry() override;
    void PositionSubControlsHorizontally(float min, float max) override;
    void PositionSubControlsVertically(float min, float max) override;

private:
    short mGap;
};

} // namespace MacFramework
