/*
 * Draws a separator line that can stretch either way, so a layout may use it as a horizontal or a
 * vertical rule.
 */
#include "Interface/Controls/Separator.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/StaticControls.h>

namespace MacFramework {

ControlRef Separator::MakeControl(Control& parent) {
    // Carbon takes the line's direction from the longer side, so it starts out horizontal.
    Rect bounds{0, 0, 3, 100};
    ControlRef line = nullptr;
    ThrowIfError(CreateSeparatorControl(parent.GetControlWindowRef(), &bounds, &line));
    return line;
}

Separator::Separator(Control& parent)
    : Control(parent, MakeControl(parent)) {}

void Separator::ComputeGeometry() {
    // Built from scratch, without asking the control: 4 points each way, with no practical upper
    // limit.
    mGeometry = Geometry();
    mGeometry.IncreaseSize(4.0f, 4.0f);
    mGeometry.mMaxWidth = mGeometry.mMaxHeight = Geometry::kMaxCoord;
    mGeometry.mBaseline = 4.0f;
}

} // namespace MacFramework
