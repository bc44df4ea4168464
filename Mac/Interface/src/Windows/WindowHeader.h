// MacFramework::WindowHeader: a window header strip holding a row of
// controls at their ideal widths.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class WindowHeader : public Control {
public:
    explicit WindowHeader(Control& parent);

    void ComputeGeometry() override;
    // The children are placed inside the header, in its own coordinates.
    void SetVerticalFrame(float top, float bottom) override;
    void SetHorizontalFrame(float left, float right) override;

private:
    static ControlRef MakeControl(Control& parent);

    Geometry mRow;
};

} // namespace MacFramework
