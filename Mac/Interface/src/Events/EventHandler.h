// The object behind every Carbon event target of the interface: it installs
// one handler on its target and turns the events into virtual calls. Menu
// commands arrive as ProcessCommand and UpdateMenuCommandStatus; a level that
// does not know a command answers eventNotHandledErr, so that the command
// travels on to the next level (control, window, application).
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/HIObject.h>
#include <Carbon/MacWindows.h>

#include <exception>

namespace MacFramework {

class String;

// Shows a failure that escaped a handler in a stop alert that says in words
// what failed and what to do; the exception's source, line and code go to
// standard error. When even the alert fails, its text goes there too.
void ShowUnhandledException(const std::exception& error);

class EventHandler {
public:
    // Registers a constant table of event kinds with a handler. Destroying the
    // registration removes nothing: the kinds stay until the handler goes.
    class EventTypes {
    public:
        EventTypes(EventHandler& handler, UInt32 count, const EventTypeSpec* table);
        // Adds the table's kinds to the handler as it is installed now.
        void Reinstall();

    private:
        EventHandler& mHandler;
        UInt32 mCount;
        const EventTypeSpec* mTable;
    };

    // Registers one event kind with a handler.
    class EventType {
    public:
        EventType(EventHandler& handler, UInt32 eventClass, UInt32 eventKind);

    private:
        EventHandler& mHandler;
        UInt32 mEventClass;
        UInt32 mEventKind;
    };

    // Installs the handler on the target, for no kinds yet.
    explicit EventHandler(EventTargetRef target);
    virtual ~EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // The command dispatch: process-command and (for menu commands only)
    // update-status events become ProcessCommand and UpdateMenuCommandStatus;
    // everything else answers eventNotHandledErr.
    virtual OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event);
    virtual OSStatus UpdateMenuCommandStatus(const HICommand& command);
    virtual OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers);

    // Does nothing when installed; failures throw ErrorCodeException.
    void InstallEventHandler(EventTargetRef target);
    void RemoveEventHandler();
    // Adds event kinds to the installed handler; failures throw.
    void AddEventTypes(UInt32 count, const EventTypeSpec* table);

    EventTargetRef GetEventTarget() const { return mTarget; }

    // Inside a catch block: shows the exception being handled as
    // ShowUnhandledException does (a thrown status counts as an
    // ErrorCodeException of that code) and answers the status it stands for
    // (its code, else eventInternalErr).
    static OSStatus ReportUnhandledException();
    EventHandlerRef GetEventHandlerRef() const { return mHandler; }

private:
    // The one toolbox entry of every EventHandler. Exceptions end here: they
    // are shown in an alert (ReportUnhandledException) and become the status.
    static OSStatus HandleEventCallback(EventHandlerCallRef callRef, EventRef event,
                                        void* userData);

    EventTargetRef mTarget;
    EventHandlerRef mHandler = nullptr;
};

// The application's target.
class ApplicationEventHandler : public EventHandler {
public:
    ApplicationEventHandler();
};

class WindowEventHandler : public EventHandler {
public:
    explicit WindowEventHandler(WindowRef window);
    WindowRef GetWindowRef() const { return mWindow; }

private:
    WindowRef mWindow;
};

class ControlEventHandler : public EventHandler {
public:
    explicit ControlEventHandler(ControlRef control);
    ControlRef GetControlRef() const { return mControl; }

private:
    ControlRef mControl;
};

class MenuEventHandler : public EventHandler {
public:
    explicit MenuEventHandler(MenuRef menu);
    MenuRef GetMenuRef() const { return mMenu; }

private:
    MenuRef mMenu;
};

class HIObjectEventHandler : public EventHandler {
public:
    explicit HIObjectEventHandler(HIObjectRef object);
    HIObjectRef GetHIObjectRef() const { return mObject; }

private:
    HIObjectRef mObject;
};

} // namespace MacFramework
