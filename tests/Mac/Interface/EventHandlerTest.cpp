// Event handlers: the command dispatch, routing through the levels, the
// alert for escaping exceptions, floating handlers, single-kind handlers and
// the event wrappers.
#include "Interface/Events/EventHandler.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Events/CarbonEventHandler.h"
#include "Interface/Events/EventParameter.h"
#include "Interface/Events/FloatingEventHandler.h"
#include "Platform/ErrorCodeException.h"
#include "Support/CarbonDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using MacFramework::CarbonEvent;
using MacFramework::CarbonEventParam;
using MacFramework::EventHandler;
using MacFramework::EventParameter;

namespace {

// Exercises event handlers against a live Carbon event system: small handlers install themselves
// on event targets, events are sent or posted, and the returned status, a log of calls or the
// recorded alerts show what happened. A sent event is answered within the call, while a posted one
// waits until the driver pumps the loop. Handlers unhook when they go out of scope, so declaration
// order and inner blocks decide which of them can see an event. The application target is shared
// by many of the tests, which makes that scoping matter.
const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess},
                                        {kEventClassCommand, kEventCommandUpdateStatus}};

// A level that records the commands it sees and takes one of them.
class Level : public EventHandler {
public:
    // The event types come last because they register against this handler, whose base, name and
    // log must already be in place. The log is held by reference, so several levels can write to
    // one list and show the order in which they were visited.
    Level(EventTargetRef target, std::string name, std::vector<std::string>& log)
        : EventHandler(target)
        , mName(std::move(name))
        , mLog(log)
        , mEventTypes(*this, 2, kCommandEvents) {}

    // Logs before deciding, so a level that passes the command on still leaves a trace. Taking it
    // returns noErr, which stops the routing; otherwise the base class supplies the status that
    // lets the next level try.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        mLog.push_back(mName + " process " + std::to_string(modifiers));
        return command.commandID == mTakes ? noErr
                                           : EventHandler::ProcessCommand(command, modifiers);
    }
    // Records the call and leaves the answer to the base class. mTakes plays no part here, so a
    // level set to take a command still does not claim its status update.
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override {
        mLog.push_back(mName + " status");
        return EventHandler::UpdateMenuCommandStatus(command);
    }
    // With 0 the level takes none of the commands sent in these tests, as their IDs are all
    // nonzero four-character codes.
    UInt32 mTakes = 0;

private:
    std::string mName;
    std::vector<std::string>& mLog;
    EventTypes mEventTypes;
};

// Builds a command event and sends it synchronously, returning the status the handlers settled on.
// A null modifiers pointer leaves that parameter out altogether instead of storing 0, which lets
// the tests check that a handler then sees 0.
OSStatus SendCommand(UInt32 kind, UInt32 commandID, UInt32 attributes, EventTargetRef target,
                     const UInt32* modifiers = nullptr) {
    CarbonEvent event(kEventClassCommand, kind);
    HICommand command{};
    command.commandID = commandID;
    command.attributes = attributes;
    event.AddParameter(kEventParamDirectObject, command);
    if (modifiers) {
        event.AddParameter(kEventParamKeyModifiers, *modifiers);
    }
    return SendEventToEventTarget(event, target);
}

// A bare window and a control inside it, contained by the application.
struct Levels {
    // The members are initialised before this body runs, in declaration order: the window must
    // exist before its target can be passed as the container of the control. Only then is there a
    // control to receive the focus.
    Levels() { Carbon::SetUserFocusEventTarget(control); }
    // Takes the focus away first, so it does not point at the target of a released control, then
    // releases the control before the window that contains it.
    ~Levels() {
        Carbon::SetUserFocusEventTarget(nullptr);
        Carbon::ReleaseHIObject(controlObject);
        Carbon::ReleaseHIObject(windowObject);
    }
    HIObjectRef windowObject = Carbon::CreateHIObject(GetApplicationEventTarget());
    EventTargetRef window = HIObjectGetEventTarget(windowObject);
    HIObjectRef controlObject = Carbon::CreateHIObject(window);
    EventTargetRef control = HIObjectGetEventTarget(controlObject);
};

} // namespace

TEST(CommandRouting, UntakenCommandsVisitEveryLevelAndEndNotHandled) {
    Levels levels;
    std::vector<std::string> log;
    Level app(GetApplicationEventTarget(), "app", log);
    Level window(levels.window, "window", log);
    Level control(levels.control, "control", log);
    // Nobody takes 'none', so the command starts at the focused control and climbs through the
    // window to the application. The installation order, application first, does not affect this.
    EXPECT_EQ(SendCommand(kEventCommandProcess, 'none', 0, GetUserFocusEventTarget()),
              eventNotHandledErr);
    EXPECT_EQ(log,
              (std::vector<std::string>{"control process 0", "window process 0", "app process 0"}));

    log.clear();
    window.mTakes = 'take';
    // 0x100 is logged in decimal, hence the 256 in the expected entries.
    UInt32 modifiers = 0x100;
    EXPECT_EQ(SendCommand(kEventCommandProcess, 'take', 0, GetUserFocusEventTarget(), &modifiers),
              noErr);
    // The application is missing from the log because the window answered noErr and ended the
    // routing.
    EXPECT_EQ(log, (std::vector<std::string>{"control process 256", "window process 256"}));
}

TEST(CommandRouting, StatusUpdatesOnlyForMenuCommands) {
    std::vector<std::string> log;
    Level app(GetApplicationEventTarget(), "app", log);
    // The handler is registered for status updates, but one whose attributes name a control as the
    // source never gets as far as UpdateMenuCommandStatus. The empty log proves it, since the
    // status alone would be the same either way.
    EXPECT_EQ(SendCommand(kEventCommandUpdateStatus, 'copy', kHICommandFromControl,
                          GetApplicationEventTarget()),
              eventNotHandledErr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(SendCommand(kEventCommandUpdateStatus, 'copy', kHICommandFromMenu,
                          GetApplicationEventTarget()),
              eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"app status"}));
}

TEST(CommandRouting, RegistrationsAddKindsThatOutliveThem) {
    std::vector<std::string> log;
    // Inherits the constructors and registers no kinds, unlike Level. Its ProcessCommand would
    // answer noErr, so a result of eventNotHandledErr means it was not called at all.
    struct Bare : EventHandler {
        using EventHandler::EventHandler;
        OSStatus ProcessCommand(const HICommand&, UInt32) override { return noErr; }
    } handler(GetApplicationEventTarget());
    EXPECT_EQ(SendCommand(kEventCommandProcess, 'x   ', 0, GetApplicationEventTarget()),
              eventNotHandledErr); // no kinds registered yet
    { EventHandler::EventType kind(handler, kEventClassCommand, kEventCommandProcess); }
    // The EventType object was destroyed at the end of its block, yet the kind it added still
    // reaches the handler.
    EXPECT_EQ(SendCommand(kEventCommandProcess, 'x   ', 0, GetApplicationEventTarget()), noErr);
}

namespace {

// A handler that throws what it is told to.
class Thrower : public EventHandler {
public:
    // The body is stored before the kind is registered, so the handler has something to run by the
    // time events can arrive.
    explicit Thrower(std::function<void()> body)
        : EventHandler(GetApplicationEventTarget())
        , mBody(std::move(body))
        , mKind(*this, 'test', 1) {}
    // Overrides the general entry point, not a command method, so whatever the body throws leaves
    // the handler directly. A body that returns normally counts as having handled the event.
    OSStatus HandleEvent(EventHandlerCallRef, EventRef) override {
        mBody();
        return noErr;
    }

private:
    std::function<void()> mBody;
    EventType mKind;
};

OSStatus SendTest() {
    CarbonEvent event('test', 1);
    return SendEventToEventTarget(event, GetApplicationEventTarget());
}

} // namespace

// What escapes a handler is told in words: the cause when its code names
// one, else an unexpected error; its source, line and code go to the log.
TEST(UnhandledExceptions, AreShownInOneStopAlertAndBecomeTheStatus) {
    const std::string unexpected = "Merrow was unable to finish what you asked because an "
                                   "unexpected error occurred. If it happens again, read the "
                                   "details in the terminal Merrow was started from.";
    const std::string notFound = "Merrow was unable to finish what you asked because the file "
                                 "or folder could not be found. It may have been moved, renamed "
                                 "or deleted.";
    // One thrown value and its expected outcome: the status the sender gets, the text the user
    // sees and a fragment that must appear in the log.
    struct Row {
        const char* name;
        std::function<void()> body;
        OSStatus status;
        std::string explanation;
        std::string logged;
    };
    // OSErr and OSStatus need separate rows because a C++ catch clause matches the exact integer
    // type, without conversion. Code -43 yields the same explanation whether it arrives in an
    // exception object or as a bare number, while -9876 falls back to the unexpected error text.
    const Row rows[] = {
        {"error code exception",
         [] { ThrowErrorCodeException(ErrorCodeException::kUnknown, -43, "/src/File.cpp", 12); },
         -43, notFound, "File.cpp line 12, type unknown, error -43"},
        {"standard exception", [] { throw std::runtime_error("boom"); }, eventInternalErr,
         "Merrow was unable to finish what you asked because an error occurred.\r\rThe error "
         "message was: boom",
         "boom"},
        {"OSErr", [] { throw OSErr(-43); }, -43, notFound, "error -43"},
        {"OSStatus", [] { throw OSStatus(-9876); }, -9876, unexpected, "error -9876"},
        {"anything else", [] { throw "a C string"; }, eventInternalErr, unexpected, "error 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new driver for each row, so that the single alert expected below belongs to this row.
        CarbonDriver driver;
        Thrower thrower(row.body);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SendTest(), row.status);
        // Capturing ends before the ASSERT below, which would leave the test at once and keep
        // stderr redirected.
        const std::string logged = testing::internal::GetCapturedStderr();
        ASSERT_EQ(driver.GetShownAlerts().size(), 1u);
        const Carbon::AlertDescription& alert = driver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.type, kAlertStopAlert);
        EXPECT_EQ(alert.message, "Merrow error");
        EXPECT_EQ(alert.explanation, row.explanation);
        EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
    }
}

TEST(UnhandledExceptions, TheLoopGoesOnAfterTheAlert) {
    CarbonDriver driver;
    int calls = 0;
    Thrower thrower([&] {
        if (++calls == 1) {
            throw std::runtime_error("first");
        }
    });
    // Both events are queued before the loop runs, so the second is already waiting when the first
    // one throws. Two calls but one alert show that the exception did not stop delivery.
    for (int i = 0; i < 2; ++i) {
        CarbonEvent event('test', 1);
        event.Post(GetApplicationEventTarget());
    }
    driver.Pump();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(driver.GetShownAlerts().size(), 1u);
}

namespace {

struct DelegateTarget {
    int calls = 0;
    OSStatus Throwing(EventHandlerCallRef, EventRef) {
        // Counted before the throw, so a call that fails is still seen.
        ++calls;
        throw std::runtime_error("silent");
    }
    OSStatus Taking(EventHandlerCallRef, EventRef) {
        ++calls;
        return noErr;
    }
};

} // namespace

// The contrast with Thrower is the point: the sender gets the same eventInternalErr for a standard
// exception, but no alert appears. An event of the same class with kind 2 does not reach the
// delegate, which leaves the count at 1.
TEST(CarbonEventHandler, CallsItsDelegateForItsKindAndSwallowsExceptions) {
    CarbonDriver driver;
    DelegateTarget target;
    {
        Vantrell::Interface::CarbonEventHandler handler(
            GetApplicationEventTarget(), 'test', 1,
            Vantrell::Interface::CarbonEventHandler::Delegate(&target, &DelegateTarget::Throwing));
        EXPECT_EQ(SendTest(), eventInternalErr);
        CarbonEvent other('test', 2);
        EXPECT_EQ(SendEventToEventTarget(other, GetApplicationEventTarget()), eventNotHandledErr);
    }
    EXPECT_EQ(target.calls, 1);
    EXPECT_TRUE(driver.GetShownAlerts().empty());
    EXPECT_EQ(SendTest(), eventNotHandledErr); // removed with its owner
}

TEST(FloatingEventHandler, RefloatPutsItInFrontOfLaterHandlers) {
    std::vector<std::string> log;
    Level forwardTo(GetApplicationEventTarget(), "forwarded", log);
    forwardTo.RemoveEventHandler(); // it only receives what the floater forwards
    forwardTo.mTakes = 'flot';
    MacFramework::FloatingEventHandler floater(GetApplicationEventTarget(), forwardTo, 2,
                                               kCommandEvents);
    Level later(GetApplicationEventTarget(), "later", log);
    // Both handlers would take 'flot', so the log names only the one that stands in front. Before
    // Refloat that is the handler installed last; afterwards the floater comes first and its
    // forwarded command is taken before the other can see it.
    later.mTakes = 'flot';
    SendCommand(kEventCommandProcess, 'flot', 0, GetApplicationEventTarget());
    EXPECT_EQ(log, (std::vector<std::string>{"later process 0"}));
    log.clear();
    floater.Refloat();
    SendCommand(kEventCommandProcess, 'flot', 0, GetApplicationEventTarget());
    EXPECT_EQ(log, (std::vector<std::string>{"forwarded process 0"}));
}

TEST(EventParameters, ReadersTakeTypesDefaultsAndTextOfAnyLength) {
    CarbonEvent event('test', 1);
    Rect rect{1, 2, 3, 4};
    event.AddParameter('rect', rect);
    // Rect is ordered top, left, bottom, right, so the bottom of {1, 2, 3, 4} is 3.
    EXPECT_EQ(EventParameter<Rect>(event, 'rect').Get().bottom, 3);
    EXPECT_THROW(EventParameter<HICommand>(event, 'rect'), ErrorCodeException);
    EXPECT_THROW(EventParameter<Rect>(event, 'none'), ErrorCodeException);
    // A default stands in for a missing parameter only. One that exists with another type still
    // throws, as the next check shows.
    EXPECT_EQ(UInt32(EventParameter<UInt32>(event, kEventParamKeyModifiers, 7)), 7u);
    EXPECT_THROW(EventParameter<UInt32>(event, 'rect', 7), ErrorCodeException); // wrong type

    const std::string text = "longer than the default buffer";
    SetEventParameter(event, 'text', typeChar, static_cast<ByteCount>(text.size()), text.data());
    EXPECT_EQ(CarbonEventParam<typeChar>(event, 'text').Get(), text);
    // The 50-character default is longer than the 30-character value, so this also shows that
    // nothing of the default remains behind the text that was read.
    EXPECT_EQ(CarbonEventParam<typeChar>(event, 'text', std::string(50, 'x')).Get(), text);
    EXPECT_EQ(CarbonEventParam<typeChar>(event, 'none').Get(), "");
    EXPECT_EQ(CarbonEventParam<typeChar>(event, 'none', "kept").Get(), "kept");

    const std::u16string unicode = u"Zeitplan f\u00fcr heute";
    // The size is in bytes, not characters: 18 UTF-16 units make 36 bytes.
    SetEventParameter(event, 'utxt', typeUnicodeText,
                      static_cast<ByteCount>(unicode.size() * sizeof(char16_t)), unicode.data());
    EXPECT_EQ(CarbonEventParam<typeUnicodeText>(event, 'utxt').Get(), unicode);

    ControlPartCode part = 5;
    SetEventParameter(event, 'cprt', typeControlPartCode, sizeof(part), &part);
    EXPECT_EQ(CarbonEventParam<typeControlPartCode>(event, 'cprt').Get(), 5);
}

TEST(CarbonEvent, PostAimsAtTheTargetAndSendToReachesTheControl) {
    CarbonDriver driver;
    HIObjectRef object = Carbon::CreateHIObject(nullptr);
    std::vector<std::string> log;
    Level level(HIObjectGetEventTarget(object), "object", log);
    level.mTakes = 'post';
    {
        CarbonEvent event(kEventClassCommand, kEventCommandProcess);
        HICommand command{};
        command.commandID = 'post';
        event.AddParameter(kEventParamDirectObject, command);
        // noErr here only says that the event was queued. The wrapper is gone before the loop is
        // pumped, so the queued event must outlive it.
        EXPECT_EQ(event.Post(HIObjectGetEventTarget(object)), noErr);
    }
    driver.Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"object process 0"}));
    Carbon::ReleaseHIObject(object);
}
