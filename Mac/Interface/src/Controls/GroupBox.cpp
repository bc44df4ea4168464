/*
 * MakeControl builds the toolbox's group box in the parent's window before the Control base
 * exists, hence static, and an error from the toolbox throws before there is a GroupBox.
 */
#include "Interface/Controls/GroupBox.h"

#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/StaticControls.h>

namespace MacFramework {

ControlRef GroupBox::MakeControl(Control& parent, const String& title, bool primary) {
    Rect bounds{0, 0, 100, 100};
    ControlRef box = nullptr;
    ThrowIfError(
        CreateGroupBoxControl(parent.GetControlWindowRef(), &bounds, title.Get(), primary, &box));
    return box;
}

GroupBox::GroupBox(Control& parent, const String& title, bool primary)
    : Control(parent, MakeControl(parent, title, primary)) {}

} // namespace MacFramework
