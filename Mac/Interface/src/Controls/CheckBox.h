// MacFramework::CheckBox: a check box whose title may wrap: with an ideal
// wrapping width it asks for that width and for the height of its title
// wrapped at the width it is given.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class CheckBox : public Control {
public:
    static constexpr float kMinimumWrappedWidth = 200.0f;

    CheckBox(Control& parent, CFStringRef title, SInt32 initialValue, bool autoToggle);

    void SetIdealWrappingWidth(float width);

    void SetHorizontalFrame(float min, float max) override;
    void ComputeGeometry() override;
    void GetBoundsAdjustment(Geometry::HIMargins& margins) override;
    float AdjustBaseline(float baseline) override;

private:
    static ControlRef MakeControl(Control& parent, CFStringRef title, SInt32 initialValue,
                                  bool autoToggle);
    // The title's height wrapped at the width.
    float WrappedHeight(float width);

    float mIdealWrappingWidth = 0;
};

} // namespace MacFramework
