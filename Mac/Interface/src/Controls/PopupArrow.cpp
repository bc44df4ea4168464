/*
 * Creates a Toolbox popup arrow and asks the layout for a fixed 32 by 32, whatever the orientation
 * or size passed in, which affect only the arrow drawn.
 */
#include "Interface/Controls/PopupArrow.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

ControlRef PopupArrow::MakeControl(Control& parent, UInt16 orientation, UInt16 size) {
    // The same extent as ComputeGeometry reports.
    Rect bounds{0, 0, 32, 32};
    ControlRef arrow = nullptr;
    ThrowIfError(
        CreatePopupArrowControl(parent.GetControlWindowRef(), &bounds, orientation, size, &arrow));
    return arrow;
}

PopupArrow::PopupArrow(Control& parent, UInt16 orientation, UInt16 size)
    : Control(parent, MakeControl(parent, orientation, size)) {}

void PopupArrow::ComputeGeometry() {
    mGeometry = Geometry();
    mGeometry.IncreaseSize(32, 32);
}

} // namespace MacFramework
