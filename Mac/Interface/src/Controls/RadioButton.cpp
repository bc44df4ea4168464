/*
 * Wraps a Carbon radio button as a Control and tunes its margins, bounds and baseline by control
 * size. The static maker runs before the base is constructed, so it uses only its arguments.
 * Layout overrides start from the base's answer or adjust the value passed in.
 */
#include "Interface/Controls/RadioButton.h"

#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

ControlRef RadioButton::MakeControl(Control& parent, const String& title) {
    Rect bounds{0, 0, 20, 100};
    ControlRef button = nullptr;
    // Starts off (value 0); the true asks the toolbox to toggle the button itself when it is
    // clicked.
    ThrowIfError(CreateRadioButtonControl(parent.GetControlWindowRef(), &bounds, title.Get(), 0,
                                          true, &button));
    return button;
}

RadioButton::RadioButton(Control& parent, const String& title)
    : Control(parent, MakeControl(parent, title)) {}

void RadioButton::ComputeGeometry() {
    Control::ComputeGeometry();
    switch (GetSize()) {
    case kControlSizeNormal:
    case kControlSizeSmall:
        mGeometry.IncreaseFullMargins(8, 6, 8, 6);
        break;
    case kControlSizeMini:
        mGeometry.IncreaseFullMargins(6, 5, 6, 5);
        break;
    default:
        // Automatic size adds nothing here, although GetBoundsAdjustment treats it as normal.
        break;
    }
}

void RadioButton::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    switch (GetSize()) {
    case kControlSizeSmall:
        margins = {1, 1, -1, 0};
        break;
    case kControlSizeNormal:
    case kControlSizeAuto:
        margins = {2, 2, -1, 0};
        break;
    default:
        break;
    }
}

float RadioButton::AdjustBaseline(float baseline) {
    return GetSize() == kControlSizeSmall ? baseline + 1.0f : baseline;
}

void RadioButton::GetOptimalBounds(CGRect* bounds, float* baselineOffset) {
    Control::GetOptimalBounds(bounds, baselineOffset);
    // The caller may pass null for the offset. Zero and negative offsets pass through unchanged.
    if (baselineOffset && *baselineOffset > 0) {
        *baselineOffset = -4.0f;
    }
}

} // namespace MacFramework
