#include "Mac/Sources/HideControlHandler.h"

#include "Interface/Controls/Control.h"

HideControlHandler::HideControlHandler(WindowRef window)
    : WindowEventHandler(window)
    , mHideControl(*this, kEventClass, kEventKind) {}

OSStatus HideControlHandler::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) != kEventClass || GetEventKind(event) != kEventKind) {
        return WindowEventHandler::HandleEvent(callRef, event);
    }
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof(control),
                          nullptr, &control) != noErr ||
        control == nullptr) {
        return eventNotHandledErr;
    }
    // The event holds the view; its framework object may have gone with a
    // closed window, and then there is nothing left to hide.
    if (MacFramework::Control* object = MacFramework::Control::GetControlObject(control)) {
        object->Hide();
    }
    return noErr;
}
