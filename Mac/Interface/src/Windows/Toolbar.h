// MacFramework::Toolbar: a window's toolbar, whose items the window
// supplies: the toolbar's events become the window's calls.
#pragma once

#include "Interface/Windows/ToolbarEventHandler.h"

typedef struct OpaqueHIToolbarItemRef* HIToolbarItemRef;

namespace MacFramework {

class String;
class ToolbarWindow;

class Toolbar : public ToolbarEventHandler {
public:
    static const EventTypeSpec kEventTypes[5];

    static HIObjectRef CreateToolbar(const String& identifier, UInt32 attributes);

    Toolbar(ToolbarWindow& window, const String& identifier, UInt32 attributes);
    // Takes the toolbar off the window and releases it.
    ~Toolbar() override;

    void Show(bool animate);
    void Hide(bool animate);
    void SelectItem(HIToolbarItemRef item);

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

private:
    ToolbarWindow& mWindow;
    EventTypes mEventTypes;
};

} // namespace MacFramework
