// The Carbon Event Manager: events with typed parameters, event targets with
// handler stacks, the event queue, event loops and event-loop timers.
//
// Handlers run on the thread that runs the event loop (the main thread).
// PostEventToQueue, GetCurrentEventTime, QuitApplicationEventLoop and the
// event calls on an event that no other thread uses may be called from any
// thread.
#pragma once

#include <Carbon/HIGeometry.h>
#include <CoreServices/AEDataModel.h>
#include <MacErrors.h>
#include <MacTypes.h>

#include <functional>

// Event times and durations in seconds.
using EventTime = double;
using EventTimeout = EventTime;
using EventTimerInterval = EventTime;
constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationMillisecond = 0.001;
constexpr EventTime kEventDurationNoWait = 0.0;
constexpr EventTime kEventDurationForever = -1.0;

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventQueueRef* EventQueueRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef struct OpaqueMenuRef* MenuRef;
typedef struct OpaqueWindowPtr* WindowRef;

using EventParamName = OSType;
using EventParamType = OSType;
using EventAttributes = UInt32;
using EventPriority = SInt16;
using MenuItemIndex = UInt16;
using MenuCommand = UInt32;

enum { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };
enum { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };

struct EventTypeSpec {
    OSType eventClass;
    UInt32 eventKind;
};

// Event classes and kinds.
enum : OSType {
    kEventClassCommand = 'cmds',
    kEventClassApplication = 'appl',
    kEventClassMenu = 'menu',
    kEventClassWindow = 'wind',
    kEventClassControl = 'cntl',
    kEventClassHIObject = 'hiob',
    kEventClassKeyboard = 'keyb',
    kEventClassMouse = 'mous',
    kEventClassTextInput = 'text',
};
enum : UInt32 {
    kEventCommandProcess = 1,
    kEventCommandUpdateStatus = 2,
    kEventAppActivated = 1,
    kEventAppDeactivated = 2,
};
enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
};
enum : UInt32 {
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
};
enum : UInt32 {
    // Text that replaces a range: an input method's, or a correction.
    kEventTextInputUpdateActiveInputArea = 1,
    kEventTextInputUnicodeForKeyEvent = 2,
};
enum : UInt32 { kEventHIObjectInitialize = 2 };
enum : UInt32 {
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowBoundsChanged = 27,
    kEventWindowClickContentRgn = 37,
    kEventWindowClose = 72,
    kEventWindowFocusAcquired = 200,
    kEventWindowFocusRelinquish = 201,
    kEventWindowSheetOpening = 210,
    kEventWindowSheetOpened = 211,
};
enum : UInt32 {
    kEventControlHitTest = 3,
    kEventControlDraw = 4,
    kEventControlSetFocusPart = 7,
    kEventControlActivate = 9,
    kEventControlDeactivate = 10,
    // A click that asks for the view's contextual menu: the secondary
    // button, or the primary one with the control key.
    kEventControlContextualMenuClick = 12,
    kEventControlClick = 13,
    kEventControlTrack = 51,
    kEventControlGetPartRegion = 101,
    kEventControlGetPartBounds = 102,
    kEventControlBoundsChanged = 154,
    kEventControlVisibilityChanged = 157,
};

// Modifier keys in 'kmod'.
enum : UInt32 {
    cmdKey = 1 << 8,
    shiftKey = 1 << 9,
    optionKey = 1 << 11,
    controlKey = 1 << 12,
    rightShiftKey = 1 << 13,
    rightOptionKey = 1 << 14,
    rightControlKey = 1 << 15,
};
// Virtual key codes in 'kcod'.
enum : UInt32 {
    kVK_Return = 0x24,
    kVK_Tab = 0x30,
    kVK_Escape = 0x35,
    kVK_ANSI_KeypadEnter = 0x4C,
};
// Window bounds changes ('attr' of kEventWindowBoundsChanged and
// kEventControlBoundsChanged).
enum : UInt32 {
    kWindowBoundsChangeSizeChanged = 1 << 2,
    kWindowBoundsChangeOriginChanged = 1 << 3,
    kControlBoundsChangeSizeChanged = 1 << 2,
    kControlBoundsChangePositionChanged = 1 << 3,
};

// Parameter names.
enum : OSType {
    kEventParamDirectObject = '----',
    kEventParamBounds = 'boun',
    // The font panel's selection.
    kEventParamATSUFontID = 'auid',
    kEventParamATSUFontSize = 'ausz',
    kEventParamFMFontFamily = 'fmfm',
    kEventParamFMFontStyle = 'fmst',
    kEventParamFMFontSize = 'fmsz',
    kEventParamFontColor = 'fclr',
    kEventParamKeyModifiers = 'kmod',
    kEventParamPostTarget = 'ptrg',
    kEventParamMouseLocation = 'mloc',
    kEventParamWindowMouseLocation = 'wmou',
    kEventParamClickCount = 'ccnt',
    kEventParamMouseButton = 'mbtn',
    kEventParamMouseWheelAxis = 'mwax',
    kEventParamMouseWheelDelta = 'mwdl',
    kEventParamKeyCode = 'kcod',
    kEventParamKeyMacCharCodes = 'kchr',
    kEventParamKeyUnicodes = 'kuni',
    kEventParamTextInputSendText = 'tstx',
    kEventParamTextInputSendKeyboardEvent = 'tske',
    // The range (a CFRange of UTF-16 units) that the text replaces.
    kEventParamTextInputSendReplaceRange = 'trng',
    kEventParamControlPart = 'cprt',
    kEventParamAttributes = 'attr',
    kEventParamOriginalBounds = 'orct',
    kEventParamPreviousBounds = 'prct',
    kEventParamCurrentBounds = 'crct',
    kEventParamCGContextRef = 'cntx',
    kEventParamShape = 'shap',
    kEventParamControlPartBounds = 'cpbd',
};

// Parameter types (the descriptor types shared with Apple events are in
// AEDataModel.h).
enum : OSType {
    typeHICommand = 'hcmd',
    typeEventTargetRef = 'etrg',
    typeQDRectangle = 'qdrt',
    typeQDPoint = 'QDpt',
    typeHISize = 'hisz',
    typeHIPoint = 'hipt',
    typeHIRect = 'hirc',
    typeEventRef = 'evrf',
    typeFixed = 'fixd',
    typeRGBColor = 'cRGB',
    typeATSUFontID = 'auid',
    typeATSUSize = 'fixd',
    typeWindowRef = 'wind',
    typeControlRef = 'ctrl',
    typeMenuRef = 'menu',
    typeCGContextRef = 'cntx',
    typeDragRef = 'drag',
    typeControlPartCode = 'cprt',
    typeHIShapeRef = 'shap',
    typeCFRange = 'cfrg',
    // The mouse button (UInt16): 1 primary, 2 secondary, 3 middle.
    typeMouseButton = 'mbtn',
};
enum : UInt16 {
    kEventMouseButtonPrimary = 1,
    kEventMouseButtonSecondary = 2,
    kEventMouseButtonTertiary = 3,
};

// A command: from a menu item, a control or the program itself.
enum : UInt32 {
    kHICommandFromMenu = 1 << 0,
    kHICommandFromControl = 1 << 1,
    kHICommandFromWindow = 1 << 2,
};
enum : MenuCommand {
    kHICommandOK = 'ok  ',
    kHICommandCancel = 'not!',
    kHICommandOther = 'othr',
    kHICommandQuit = 'quit',
};

struct HICommand {
    UInt32 attributes;
    UInt32 commandID;
    struct {
        MenuRef menuRef;
        MenuItemIndex menuItemIndex;
    } menu;
};

// The same with its source: the menu item, the control or the window.
struct HICommandExtended {
    UInt32 attributes;
    UInt32 commandID;
    union {
        struct OpaqueControlRef* control;
        struct OpaqueWindowPtr* window;
        struct {
            MenuRef menuRef;
            MenuItemIndex menuItemIndex;
        } menu;
    } source;
};
static_assert(sizeof(HICommandExtended) == sizeof(HICommand));

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef callRef, EventRef event,
                                        void* userData);
typedef EventHandlerProcPtr EventHandlerUPP;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) {
    return proc;
}
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc) {
    return proc;
}
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) {}

// Events. An event starts with one reference; a time of 0 means now; the
// allocator is ignored.
OSStatus CreateEvent(const void* allocator, UInt32 eventClass, UInt32 eventKind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
ItemCount GetEventRetainCount(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);

// Parameters are stored as the bytes of a typed value. Reading asks for the
// stored type or typeWildCard (otherwise errAECoercionFail). A read of a
// fixed-size type must give a buffer of exactly the stored size (paramErr
// otherwise, never a partial copy); text types (typeChar, typeUnicodeText,
// typeUTF8Text) copy as much as fits and report the full size, so that a
// caller can grow its buffer and read again. A null outData only reports the
// type and size.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData);

// Handlers. A target's handlers form a stack: the one installed last is
// called first. A handler that returns eventNotHandledErr passes the event
// to the next; below every installed handler lies the target's standard
// handler, the toolbox behaviour.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData,
                             EventHandlerRef* outHandlerRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes,
                                const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes,
                                     const EventTypeSpec* list);
// Runs the handlers below the calling one, ending with the standard handler.
// A handler that calls it ends the event's way down the stack with its own
// result.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetMenuEventTarget(MenuRef menu);
// The target of the keyboard focus, where commands start: the target set
// with Carbon::SetUserFocusEventTarget, else the focused view of the window
// that takes the keys (or that window when none of its views has the
// focus), else the application.
EventTargetRef GetUserFocusEventTarget();

// The queue. Posting retains the event; the loop sends it to the target in
// its kEventParamPostTarget parameter, or else to the application, and then
// releases it. Higher priorities are taken first, in posting order within
// one priority.
EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
ItemCount GetNumEventsInQueue(EventQueueRef queue);
// Waits up to the timeout for the first queued event of one of the types
// (any event for none), higher priorities first. A pulled event is the
// caller's to release; one left in the queue is not. eventLoopTimedOutErr
// when none came. The loop is the usual taker; this serves programs and
// tests that take events themselves.
OSStatus ReceiveNextEvent(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout,
                          Boolean pullEvent, EventRef* outEvent);
// Drops every queued event unsent.
OSStatus FlushEventQueue(EventQueueRef queue);
// Sends a command to the focus (or, from a menu, to the menu first) at once.
OSStatus ProcessHICommand(const HICommand* command);

// Loops. RunApplicationEventLoop runs until QuitApplicationEventLoop; loops
// run inside one another (modal alerts, tracking). RunCurrentEventLoop runs
// for the timeout (kEventDurationNoWait: what is ready now) and returns
// eventLoopTimedOutErr, or eventLoopQuitErr after QuitEventLoop.
// The main loop belongs to the program's initial thread; every other thread
// has a loop of its own that runs nothing here.
EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();
void RunApplicationEventLoop();
void QuitApplicationEventLoop();
OSStatus RunCurrentEventLoop(EventTimeout timeout);
OSStatus QuitEventLoop(EventLoopRef loop);

// Timers fire on the loop they are installed on, when a loop runs. An
// interval of 0 or less fires once; the timer stays installed until removed.
// SetEventLoopTimerNextFireTime takes a delay from now, or
// kEventDurationForever for never.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);

// Seconds on the event clock.
EventTime GetCurrentEventTime();

// What this system adds to the Event Manager: plain targets for objects that
// the toolbox does not model yet, the focus, and the standard handlers.
namespace Carbon {

// The toolbox behaviour of a target, called when no installed handler took
// the event. It may call CallNextEventHandler, which then answers
// eventNotHandledErr.
using StandardEventHandler = std::function<OSStatus(EventTargetRef, EventHandlerCallRef, EventRef)>;

// A target whose command events travel on to its container when nothing
// below the target takes them.
EventTargetRef CreateEventTarget(EventTargetRef container);
// Removes the target's handlers; targets contained in it lose their
// container, and the focus moves to the application when it was here.
void DisposeEventTarget(EventTargetRef target);
void SetEventTargetContainer(EventTargetRef target, EventTargetRef container);
EventTargetRef GetEventTargetContainer(EventTargetRef target);
// Replaces the target's standard handler; null restores the default one.
void SetEventTargetStandardHandler(EventTargetRef target, StandardEventHandler handler);
// The default standard handler: command events go on to the container, or
// answer eventNotHandledErr at the top.
OSStatus DefaultStandardHandler(EventTargetRef target, EventHandlerCallRef callRef, EventRef event);
// Sets the focus target in place of the windows' keyboard focus; null gives
// the focus back to the windows (or the application).
void SetUserFocusEventTarget(EventTargetRef target);

// Runs a loop inside the current one until done() holds (asked before each
// event or timer), as a modal alert does.
void RunEventLoopUntil(const std::function<bool()>& done);

// Told of each application-modal loop as it starts (a modal alert, an
// application-modal Navigation or print dialog), with the window that the
// loop waits on, before the loop takes its first event: a test answers the
// dialog from there. Null removes it.
using ModalLoopObserver = void (*)(void* context, WindowRef modalWindow);
void SetModalLoopObserver(ModalLoopObserver observer, void* context);
// RunEventLoopUntil for an application-modal loop on the window: the
// observer hears of it first, unless done() holds already.
void RunModalEventLoopUntil(WindowRef modalWindow, const std::function<bool()>& done);

// The next time a timer of the main loop is due, or kEventDurationForever.
EventTime GetNextEventLoopTimerFireTime();

// How many event loops run on the main thread, one inside the other: 1 in
// the program's main loop, more while a loop runs inside it (a modal
// alert's or dialog's, or one that waits for other work to finish); 0
// outside every loop.
int CountRunningEventLoops();

// For long work on the main thread, between its steps: the windowing
// system's pending events are handled, so that the program's windows stay
// on the screen (painted from their last picture) and answer the window
// manager. Its input goes to the event queue, which the loop takes once
// the work is done; none of the program's handlers run here. Nothing off
// the main thread, or without a windowing system.
void ServeWindowingSystem();
// The same, for long work that shows a progress window
// (SetWindowShowsProgress) while it changes, in steps, what the program's
// other windows show: the input the progress window takes (a click on it,
// its own keys and the command Quit's key chooses, the window manager's
// close) goes to it at once, and the
// windows that need it are painted, but for those HoldDrawing holds. No
// timer fires and nothing else queued is handed on: the rest waits for
// the loop, in its order, once the work is done. Without a windowing
// system, the input queued for the progress window is handed on alone.
// Nothing off the main thread.
void ServeProgressWindows();

} // namespace Carbon
