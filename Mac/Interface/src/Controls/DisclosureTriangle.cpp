/*
 * Wraps the system disclosure triangle so that its title follows its open state. A click toggles
 * the control's value; ProcessCommand then reads the new value, swaps the title and leaves the
 * command unhandled. SetOpen sets the value and title directly instead. Both end by invalidating
 * the geometry, since the two titles can differ in width.
 */
#include "Interface/Controls/DisclosureTriangle.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/CarbonEvents.h>

namespace Vantrell::Interface {

ControlRef DisclosureTriangle::MakeControl(MacFramework::Control& parent,
                                           const MacFramework::String& title) {
    const Rect bounds{0, 0, 13, 13};
    ControlRef triangle = nullptr;
    // The 0 starts it closed, the first true draws the title, and the second makes the control
    // toggle its own value when clicked, which ProcessCommand relies on.
    ThrowIfError(CreateDisclosureTriangleControl(parent.GetControlWindowRef(), &bounds,
                                                 kControlDisclosureTrianglePointDefault,
                                                 title.Get(), 0, true, true, &triangle));
    return triangle;
}

DisclosureTriangle::DisclosureTriangle(MacFramework::Control& parent,
                                       const MacFramework::String& closedTitle,
                                       const MacFramework::String& openTitle)
    : Control(parent, MakeControl(parent, closedTitle))
    , mClosedTitle(closedTitle)
    , mOpenTitle(openTitle) {
    SetCommandID(kCommand);
}

DisclosureTriangle::~DisclosureTriangle() = default;

void DisclosureTriangle::SetOpen(bool open) {
    SetValue(open ? 1 : 0);
    ThrowIfError(
        SetControlTitleWithCFString(GetControlRef(), (open ? mOpenTitle : mClosedTitle).Get()));
    InvalidateGeometry();
}

OSStatus DisclosureTriangle::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID != kCommand) {
        return Control::ProcessCommand(command, modifiers);
    }
    ThrowIfError(
        SetControlTitleWithCFString(GetControlRef(), (IsOpen() ? mOpenTitle : mClosedTitle).Get()));
    InvalidateGeometry();
    return eventNotHandledErr;
}

} // namespace Vantrell::Interface
