/*
 * Builds a Carbon push button and corrects its layout figures for its size. Both constructors
 * create the control before the Control base takes it, then run SetUp in their bodies, because
 * SetUp needs the finished ControlRef and its window. The geometry overrides choose their numbers
 * by GetSize().
 */
#include "Interface/Controls/PushButton.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

#include <cmath>

namespace MacFramework {

ControlRef PushButton::MakeControl(Control& parent, CFStringRef title) {
    // A Rect runs top, left, bottom, right, so this is 20 high and 120 wide.
    Rect bounds{0, 0, 20, 120};
    ControlRef button = nullptr;
    ThrowIfError(CreatePushButtonControl(parent.GetControlWindowRef(), &bounds, title, &button));
    return button;
}

ControlRef PushButton::MakeClassicControl(const unsigned char* title) {
    Rect bounds{0, 0, 20, 120};
    // Made without a window, so that the parent embeds it like any other.
    ControlRef button = NewControl(nullptr, &bounds, title, true, 0, 0, 1, pushButProc, nullptr);
    if (!button) {
        // NewControl reports failure only by a null result, so an error code is supplied here to
        // throw.
        ThrowIfError(paramErr);
    }
    return button;
}

PushButton::PushButton(Control& parent, CFStringRef title, UInt32 commandID, bool isDefault)
    : Control(parent, MakeControl(parent, title)) {
    SetUp(commandID, isDefault);
}

PushButton::PushButton(Control& parent, const unsigned char* title, UInt32 commandID,
                       bool isDefault)
    : Control(parent, MakeClassicControl(title)) {
    SetUp(commandID, isDefault);
}

void PushButton::SetUp(UInt32 commandID, bool isDefault) {
    // The results of these are of no consequence to the button.
    ControlRef button = GetControlRef();
    SetControlCommandID(button, commandID);
    WindowRef window = GetControlWindowRef();
    if (commandID == kHICommandCancel) {
        Boolean cancel = true;
        // The tag marks the button itself, while the window call below names it as the one Escape
        // presses. A button can be both cancel and default, as the two tests are independent.
        SetControlData(button, kControlNoPart, kControlPushButtonCancelTag, sizeof(cancel),
                       &cancel);
        SetWindowCancelButton(window, button);
    }
    if (isDefault) {
        Boolean isDefaultButton = true;
        SetControlData(button, kControlNoPart, kControlPushButtonDefaultTag,
                       sizeof(isDefaultButton), &isDefaultButton);
        SetWindowDefaultButton(window, button);
    }
}

void PushButton::ComputeGeometry() {
    Control::ComputeGeometry();
    switch (GetSize()) {
    case kControlSizeSmall:
        // Added on top of the base's result, so Control::ComputeGeometry must run first. Automatic
        // size takes the default branch and gets 12.
        mGeometry.IncreaseFullMargins(10, 10, 10, 10);
        break;
    case kControlSizeMini:
        mGeometry.IncreaseFullMargins(8, 8, 8, 8);
        break;
    default:
        mGeometry.IncreaseFullMargins(12, 12, 12, 12);
        break;
    }
}

void PushButton::GetBoundsAdjustment(Geometry::HIMargins& margins) {
    switch (GetSize()) {
    case kControlSizeSmall:
        margins = {1, -1, -1, 1};
        break;
    case kControlSizeMini:
        margins = {0, 1, -5, -1};
        break;
    case kControlSizeNormal:
    case kControlSizeAuto:
        margins = {0, 0, 1, 0};
        break;
    default:
        // Other sizes leave the caller's margins as they came.
        break;
    }
}

float PushButton::AdjustBaseline(float baseline) {
    switch (GetSize()) {
    case kControlSizeSmall:
        // Rounds down to a whole point after the shift: 13 gives 12 here and 10 for mini.
        return std::floor(baseline - 0.5f);
    case kControlSizeMini:
        return std::floor(baseline - 2.5f);
    default:
        return baseline;
    }
}

} // namespace MacFramework
