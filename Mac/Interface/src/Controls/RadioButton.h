// MacFramework::RadioButton: one choice of a radio group, on when clicked.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class String;

class RadioButton : public Control {
public:
    RadioButton(Control& parent, const String& title);

    void ComputeGeometry() override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    float AdjustBaseline(float baseline) override;
    // A baseline offset above the bottom is answered as 4 points above it.
    void GetOptimalBounds(CGRect* bounds, float* baselineOffset) override;

private:
    static ControlRef MakeControl(Control& parent, const String& title);
};

} // namespace MacFramework
