// Event handlers of the interface objects, the command dispatch and the
// last-resort alert for exceptions that escape a handler.
#include "Interface/Events/EventHandler.h"

#include "Interface/Events/EventParameter.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Menus.h>

#include <cstdio>
#include <exception>

namespace MacFramework {

// The error is logged before the alert is tried, so the log has it even when the alert throws and
// only the explanation reaches standard error.
void ShowUnhandledException(const std::exception& error) {
    const String action =
        String::Localized("finish what you asked", "the action of an unexpected failure");
    Vantrell::LogError(action, error);
    const String explanation = Vantrell::CreateErrorMessage(action, error);
    try {
        StdAlert alert;
        alert.DisplayAlert(kAlertStopAlert, String::Localized("Merrow error"), explanation);
    } catch (...) {
        std::fprintf(stderr, "Merrow: %s\n", explanation.to_utf8().c_str());
    }
}

// Keeps the table's address and not a copy, so the table has to live as long as Reinstall may be
// called. The handler must be installed already.
EventHandler::EventTypes::EventTypes(EventHandler& handler, UInt32 count,
                                     const EventTypeSpec* table)
    : mHandler(handler)
    , mCount(count)
    , mTable(table) {
    Reinstall();
}

void EventHandler::EventTypes::Reinstall() {
    mHandler.AddEventTypes(mCount, mTable);
}

// The local spec is enough because the toolbox copies the kinds during the call. Unlike
// EventTypes, this registration has no way to add its kind again after the handler is reinstalled.
EventHandler::EventType::EventType(EventHandler& handler, UInt32 eventClass, UInt32 eventKind)
    : mHandler(handler)
    , mEventClass(eventClass)
    , mEventKind(eventKind) {
    EventTypeSpec spec{mEventClass, mEventKind};
    mHandler.AddEventTypes(1, &spec);
}

EventHandler::EventHandler(EventTargetRef target)
    : mTarget(target) {
    InstallEventHandler(target);
}

// Once removed, the toolbox can no longer call back with a pointer to this destroyed object.
EventHandler::~EventHandler() {
    RemoveEventHandler();
}

// While a handler is installed the target argument is ignored; moving to another target takes
// RemoveEventHandler first. A new installation starts with no event kinds, so they have to be
// added again afterwards.
void EventHandler::InstallEventHandler(EventTargetRef target) {
    if (mHandler) {
        return;
    }
    // One callback pointer serves all handlers and is made on first use; the object is told apart
    // by the user data, which is this.
    static const EventHandlerUPP sCallback = NewEventHandlerUPP(HandleEventCallback);
    ThrowIfError(::InstallEventHandler(target, sCallback, 0, nullptr, this, &mHandler));
}

void EventHandler::RemoveEventHandler() {
    if (mHandler) {
        ::RemoveEventHandler(mHandler);
        // Cleared so that a second removal does nothing and InstallEventHandler can install again.
        mHandler = nullptr;
    }
}

void EventHandler::AddEventTypes(UInt32 count, const EventTypeSpec* table) {
    ThrowIfError(AddEventTypesToHandler(mHandler, count, table));
}

OSStatus EventHandler::HandleEventCallback(EventHandlerCallRef callRef, EventRef event,
                                           void* userData) {
    if (!userData) {
        return eventNotHandledErr;
    }
    // A C++ exception must not unwind through the toolbox's C frames, so it is turned into a
    // status here.
    try {
        return static_cast<EventHandler*>(userData)->HandleEvent(callRef, event);
    } catch (...) {
        return ReportUnhandledException();
    }
}

OSStatus EventHandler::ReportUnhandledException() {
    try {
        // Rethrows the current exception to sort it by type. Outside a catch block there is none,
        // and this would end the program.
        throw;
    } catch (const ErrorCodeException& e) {
        ShowUnhandledException(e);
        return e.GetErrorCode();
    } catch (const std::exception& e) {
        ShowUnhandledException(e);
        return eventInternalErr;
    } catch (OSErr code) {
        ShowUnhandledException(ErrorCodeException(ErrorCodeException::kOSStatus, code, nullptr, 0));
        return code;
    } catch (OSStatus code) {
        ShowUnhandledException(ErrorCodeException(ErrorCodeException::kOSStatus, code, nullptr, 0));
        return code;
    } catch (...) {
        ShowUnhandledException(ErrorCodeException(ErrorCodeException::kUnknown, 0, nullptr, 0));
        return eventInternalErr;
    }
}

OSStatus EventHandler::HandleEvent(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassCommand) {
        return eventNotHandledErr;
    }
    switch (GetEventKind(event)) {
    case kEventCommandProcess: {
        // A command event without its HICommand throws here, and HandleEventCallback turns that
        // into a status; missing modifiers just count as 0.
        HICommand command = EventParameter<HICommand>(event, kEventParamDirectObject);
        UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers, 0);
        return ProcessCommand(command, modifiers);
    }
    case kEventCommandUpdateStatus: {
        HICommand command = EventParameter<HICommand>(event, kEventParamDirectObject);
        // Only a command that comes from a menu has valid menu fields for an override to update.
        if (command.attributes & kHICommandFromMenu) {
            return UpdateMenuCommandStatus(command);
        }
        return eventNotHandledErr;
    }
    default:
        return eventNotHandledErr;
    }
}

// Default for handlers that know no commands; overrides should give the same answer for commands
// they do not know, so that the event travels on.
OSStatus EventHandler::UpdateMenuCommandStatus(const HICommand&) {
    return eventNotHandledErr;
}

OSStatus EventHandler::ProcessCommand(const HICommand&, UInt32) {
    return eventNotHandledErr;
}

// This and the constructors below only choose the target. Each installs a handler without event
// kinds, so no event arrives until some are added.
ApplicationEventHandler::ApplicationEventHandler()
    : EventHandler(GetApplicationEventTarget()) {}

WindowEventHandler::WindowEventHandler(WindowRef window)
    : EventHandler(GetWindowEventTarget(window))
    , mWindow(window) {}

ControlEventHandler::ControlEventHandler(ControlRef control)
    : EventHandler(GetControlEventTarget(control))
    , mControl(control) {}

MenuEventHandler::MenuEventHandler(MenuRef menu)
    : EventHandler(GetMenuEventTarget(menu))
    , mMenu(menu) {}

HIObjectEventHandler::HIObjectEventHandler(HIObjectRef object)
    : EventHandler(HIObjectGetEventTarget(object))
    , mObject(object) {}

} // namespace MacFramework
