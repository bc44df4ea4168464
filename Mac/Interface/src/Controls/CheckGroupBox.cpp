/*
 * Ties the contents of a group box to the value of its check box and sizes the box around its
 * first sub-control. A toggle arrives as the command set in the constructor, a change from code
 * through SetValue; both end in EnableContents, which reads the value and applies it to the
 * sub-controls recursively.
 */
#include "Interface/Controls/CheckGroupBox.h"

#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

ControlRef CheckGroupBox::MakeControl(Control& parent, const String& title, SInt32 initialValue,
                                      bool primary, bool autoToggle) {
    Rect bounds{0, 0, 100, 100};
    ControlRef box = nullptr;
    ThrowIfError(CreateCheckGroupBoxControl(parent.GetControlWindowRef(), &bounds, title.Get(),
                                            initialValue, primary, autoToggle, &box));
    return box;
}

CheckGroupBox::CheckGroupBox(Control& parent, const String& title, SInt32 initialValue,
                             bool primary, bool autoToggle)
    : Control(parent, MakeControl(parent, title, initialValue, primary, autoToggle)) {
    SetCommandID(kToggledCommand);
}

void CheckGroupBox::EnableContents() {
    if (GetValue() != 0) {
        EnableSubControlsRecursively();
    } else {
        DisableSubControlsRecursively();
    }
}

OSStatus CheckGroupBox::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kToggledCommand) {
        EnableContents();
        // noErr marks the command as handled, so it goes no further; other commands are left to
        // Control.
        return noErr;
    }
    return Control::ProcessCommand(command, modifiers);
}

void CheckGroupBox::GetContentBounds(CGRect& bounds) {
    Control::GetContentBounds(bounds);
    // Insets of 8 at the left, right and bottom and 12 at the top: 200 by 100 at (0, 0) becomes
    // 184 by 80 at (8, 12).
    bounds = CGRectMake(bounds.origin.x + 8, bounds.origin.y + 12, bounds.size.width - 16,
                        bounds.size.height - 20);
}

void CheckGroupBox::SetValue(SInt32 value) {
    Control::SetValue(value);
    // Must follow the base call, since EnableContents reads the new value back through GetValue.
    EnableContents();
}

void CheckGroupBox::PositionSubControlsHorizontally(float min, float max) {
    // Only the first sub-control is given a frame, so several controls need a layout around them.
    if (Control* first = GetSubControl(0)) {
        first->SetHorizontalFrame(min, max);
    }
}

void CheckGroupBox::PositionSubControlsVertically(float min, float max) {
    if (Control* first = GetSubControl(0)) {
        first->SetVerticalFrame(min, max);
    }
}

void CheckGroupBox::ComputeGeometry() {
    Control::ComputeGeometry();
    if (Control* first = GetSubControl(0)) {
        CGRect layout, content;
        GetLayoutBounds(layout);
        GetContentBounds(content);
        // The room the box takes around its contents: a layout width of 200 and a content width of
        // 184 give 16, so a child with a minimum of 100 makes the box ask for 116, before margins.
        auto dw = static_cast<float>(layout.size.width - content.size.width);
        auto dh = static_cast<float>(layout.size.height - content.size.height);
        const Geometry& child = first->GetGeometry();
        mGeometry.mMinWidth = child.mMinWidth + dw;
        mGeometry.mIdealWidth = child.mIdealWidth + dw;
        mGeometry.mMaxWidth = Geometry::AddMax(child.mMaxWidth, dw);
        mGeometry.mMinHeight = child.mMinHeight + dh;
        mGeometry.mIdealHeight = child.mIdealHeight + dh;
        mGeometry.mMaxHeight = Geometry::AddMax(child.mMaxHeight, dh);
    }
    mGeometry.IncreaseFullMargins(20, 20, 20, 20);
}

} // namespace MacFramework
