// MacFramework::StackedArrangement: every child of the owner across the
// whole extent of the axis, all starting at the same place.
#pragma once

#include "Interface/Layouts/Arrangement.h"

namespace MacFramework {

class StackedArrangement : public Arrangement {
public:
    StackedArrangement(Control& owner, Axis axis);

    void PositionSubcontrols(float min, float max) override;

protected:
    void ComputeGeometry() override;
};

} // namespace MacFramework
