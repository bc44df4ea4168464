// MacFramework::SpreadArrangement: the owner's children one after another
// along the axis, at least a gap apart, sharing surplus space.
#pragma once

#include "Interface/Layouts/Arrangement.h"

namespace MacFramework {

class SpreadArrangement : public Arrangement {
public:
    SpreadArrangement(Control& owner, Axis axis, float gap);

    void PositionSubcontrols(float min, float max) override;

protected:
    void ComputeGeometry() override;

private:
    float mGap;
};

} // namespace MacFramework
