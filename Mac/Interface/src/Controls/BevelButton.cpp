/*
 * Creates a Carbon bevel button in the parent's window and passes it to the Control base; SetIcon
 * later switches its content from text only to an icon reference.
 */
#include "Interface/Controls/BevelButton.h"

#include "Interface/Drawing/Icon.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

// Runs while the base's arguments are evaluated, before the button object exists, so it works from
// its parameters alone.
ControlRef BevelButton::MakeControl(Control& parent, CFStringRef title, UInt16 thickness,
                                    UInt16 behaviour) {
    Rect bounds{0, 0, 100, 100};
    ControlButtonContentInfo content{};
    content.contentType = kControlContentTextOnly;
    ControlRef button = nullptr;
    ThrowIfError(CreateBevelButtonControl(parent.GetControlWindowRef(), &bounds, title, thickness,
                                          behaviour, &content, 0, 0, 0, &button));
    return button;
}

BevelButton::BevelButton(Control& parent, CFStringRef title, UInt16 thickness, UInt16 behaviour)
    : Control(parent, MakeControl(parent, title, thickness, behaviour)) {}

void BevelButton::SetIcon(const Icon& icon) {
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = icon.GetIconRef();
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlBevelButtonContentTag,
                                sizeof(content), &content));
    // An icon can change the size the button needs, so the geometry is dropped as well as the
    // picture.
    InvalidateGeometry();
    Invalidate();
}

} // namespace MacFramework
