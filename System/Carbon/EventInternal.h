// The inside of events, targets and handlers, shared by the event and loop
// sources of the Carbon stand-in.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct OpaqueEventRef {
    struct Parameter {
        EventParamType type;
        std::vector<unsigned char> bytes;
        // A reference the event holds on an object parameter (a shape).
        std::shared_ptr<const void> held;
    };
    std::atomic<ItemCount> references{1};
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    EventTime when = 0;
    EventAttributes attributes = 0;
    std::map<EventParamName, Parameter> parameters;
    std::atomic<bool> inQueue{false};
};

namespace Carbon::Internal {

// Sends a posted event to its post target (or the application) as the loop
// takes it from the queue.
void DispatchPostedEvent(EventRef event);
// Keeps the modifier keys of a mouse or keyboard event, as the loop takes
// it from the queue, for GetCurrentKeyModifiers.
void NoteInputModifiers(EventRef event);
// Lets the windowing system paint (the loop hooks' idle), when installed.
void RunIdleHooks();
// Whether a windowing system runs under the loop (a person can answer).
bool HasEventLoopHooks();
// Runs the event-loop timers that are due, each once.
void FireDueTimers();
// Writes a line about a fault that the toolbox absorbs to standard error.
void LogFault(const char* what);
// Events of the kind are handed on also by the loops that otherwise wait
// for the mouse alone (an open menu, a button held, a drag), rather than
// waiting in the queue until the button goes up: requests that must be
// answered whatever the person holds. From any thread.
void ServeWhileTracking(const EventTypeSpec& kind);
// The kinds so served.
std::vector<EventTypeSpec> KindsServedWhileTracking();
// Whether the loop leaves the queued input event where it is for now: keys
// and clicks meant for a window the person turned to while a progress
// window keeps the program's windows from input (Carbon::
// SetWindowShowsProgress). They are taken, in their order, once it goes.
// earlierWaits: whether input queued before this one waits; then input for
// any main window waits behind it, so that no key or click overtakes
// another (a name typed after New Task's key never reaches the window before
// the key did). Clicks for the progress window, its own keys, and input for
// a question in front of it are taken as always; other keys typed into the
// progress window wait for the window that takes the keys once it goes.
// Keys held (Carbon::HoldKeys) wait too. Main thread.
bool InputWaits(EventRef event, bool earlierWaits);
// Whether the queued event is input the progress window takes now: a key
// or a press for it (or a sheet on it) that it answers itself, or the
// window manager's request to close it. Main thread.
bool IsProgressWindowInput(EventRef event);

} // namespace Carbon::Internal
