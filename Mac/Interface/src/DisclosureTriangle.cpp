/*
 * Wraps a Carbon disclosure triangle as a Control: a helper creates it before the base class is
 * built around it, and the constructor then attaches the command ID.
 */
#include "Interface/DisclosureTriangle.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace MacFramework {

namespace {

ControlRef MakeTriangle(Control& parent, CFStringRef title, bool expanded) {
    Rect bounds{0, 0, 13, 13};
    ControlRef triangle = nullptr;
    // The two true flags make Carbon draw the title and flip the value on a click; the starting
    // value, 1 or 0, is what IsExpanded reads.
    ThrowIfError(CreateDisclosureTriangleControl(parent.GetControlWindowRef(), &bounds,
                                                 kControlDisclosureTrianglePointDefault, title,
                                                 expanded ? 1 : 0, true, true, &triangle));
    return triangle;
}

} // namespace

DisclosureTriangle::DisclosureTriangle(Control& parent, CFStringRef title, bool expanded,
                                       UInt32 commandID)
    : Control(parent, MakeTriangle(parent, title, expanded)) {
    SetCommandID(commandID);
}

} // namespace MacFramework
