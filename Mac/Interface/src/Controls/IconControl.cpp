/*
 * Wraps the toolbox's icon control around an Icon made from a file, a name or a creator and type.
 * Each of those constructors first makes an empty control, then builds mIcon, then calls ShowIcon
 * to join the two. Sizes are only stored by SetSize and take effect when ComputeGeometry next
 * runs.
 */
#include "Interface/Controls/IconControl.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HIImageViews.h>

namespace MacFramework {

ControlRef IconControl::MakeControl(Control& parent) {
    Rect bounds{0, 0, 128, 128};
    ControlButtonContentInfo content{};
    // The base is built before mIcon, so there is no icon to hand over yet; text-only content
    // stands in until the constructor's body sets the real one.
    content.contentType = kControlContentTextOnly;
    ControlRef control = nullptr;
    ThrowIfError(
        CreateIconControl(parent.GetControlWindowRef(), &bounds, &content, false, &control));
    return control;
}

IconControl::IconControl(Control& parent, const FSRef& file)
    : Control(parent, MakeControl(parent))
    , mIcon(file) {
    ShowIcon();
}

IconControl::IconControl(Control& parent, CFStringRef name)
    : Control(parent, MakeControl(parent))
    , mIcon(name) {
    ShowIcon();
}

IconControl::IconControl(Control& parent, UInt32 creator, UInt32 type)
    : Control(parent, MakeControl(parent))
    , mIcon(creator, type) {
    ShowIcon();
}

IconControl::IconControl(Control& parent, short resourceID)
    : Control(parent, MakeControl(parent)) {
    ControlButtonContentInfo content{};
    content.contentType = kControlContentCIconHandle;
    content.u.handle = nullptr;
    (void)resourceID; // no resource files here: the control shows nothing
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlIconContentTag,
                                sizeof(content), &content));
}

void IconControl::ShowIcon() {
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    // The content type above names which member of the union is read, so the two must change
    // together.
    content.u.iconRef = mIcon.GetIconRef();
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlIconContentTag,
                                sizeof(content), &content));
}

void IconControl::SetSize(short size) {
    SetSize(size, size);
}

void IconControl::SetSize(short width, short height) {
    mWidth = width;
    mHeight = height;
    InvalidateGeometry();
}

void IconControl::ComputeGeometry() {
    // Starting from a fresh Geometry keeps repeated calls from piling up, since both steps below
    // add to what is there.
    mGeometry = Geometry();
    mGeometry.IncreaseSize(mWidth, mHeight);
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

} // namespace MacFramework
