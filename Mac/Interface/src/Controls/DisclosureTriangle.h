// Vantrell::Interface::DisclosureTriangle: a theme disclosure triangle with
// a title that names what opening it shows and what closing it hides. It
// toggles itself; its command ('Disc') carries on to the window, which
// shows or hides the part it governs.
#pragma once

#include "Interface/Controls/Control.h"
#include "Platform/String.h"

namespace Vantrell::Interface {

class DisclosureTriangle : public MacFramework::Control {
public:
    static constexpr UInt32 kCommand = 'Disc';

    // Closed, showing the closed title. A failure to create the triangle
    // throws ErrorCodeException.
    DisclosureTriangle(MacFramework::Control& parent, const MacFramework::String& closedTitle,
                       const MacFramework::String& openTitle);
    ~DisclosureTriangle() override;

    bool IsOpen() const { return GetValue() != 0; }
    // Opens or closes it without a click, with the matching title; no
    // command is sent.
    void SetOpen(bool open);

    // 'Disc' retitles the triangle and is left for the window.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    static ControlRef MakeControl(MacFramework::Control& parent, const MacFramework::String& title);

private:
    MacFramework::String mClosedTitle;
    MacFramework::String mOpenTitle;
};

} // namespace Vantrell::Interface
