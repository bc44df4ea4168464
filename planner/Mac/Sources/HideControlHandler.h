// Hides a control once the focus change that asked for it has finished. A
// list's in-place field posts ('Dara', 'HCtl') with itself as the direct
// object when it loses the keyboard focus to another control; hiding it
// inside the focus change would pull the focus from under the toolbox. The
// main window and the test main window install one handler each.
#pragma once

#include "Interface/Events/EventHandler.h"

class HideControlHandler : public MacFramework::WindowEventHandler {
public:
    static constexpr UInt32 kEventClass = 'Dara';
    static constexpr UInt32 kEventKind = 'HCtl';

    explicit HideControlHandler(WindowRef window);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

private:
    EventType mHideControl;
};
