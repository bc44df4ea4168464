// Event parameters, handler stacks, the standard handler and command routing
// over plain targets.
#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test builds its own events and targets, sends or routes an event, and compares the returned
// status and, where handlers run, the log they wrote, whose order shows who was called and when.
// EventGuard and TargetGuard tie events and targets to the test's scope, while handlers are
// removed by hand because a Recorder holds only a reference to its installation. The application
// target and the user focus are shared by the whole process, so a test that installs on the
// application target must remove its handler before it ends.
struct EventGuard {
    explicit EventGuard(UInt32 eventClass = 'test', UInt32 kind = 1) {
        // EXPECT rather than ASSERT, because an ASSERT returns from the function on failure and a
        // constructor cannot do that.
        EXPECT_EQ(CreateEvent(nullptr, eventClass, kind, 0, kEventAttributeNone, &event), noErr);
    }
    ~EventGuard() { ReleaseEvent(event); }
    EventRef event = nullptr;
};

// A handler that writes its name into a log and answers a fixed status,
// optionally calling the next handler first.
struct Recorder {
    std::string name;
    // Borrowed from the test. Recorders on different targets share one log, so the entries show
    // the order across all of them.
    std::vector<std::string>* log;
    // Not handled by default, so the event goes on to the handlers below and a test sees the full
    // path.
    OSStatus answer = eventNotHandledErr;
    bool callNext = false;
    EventHandlerRef ref = nullptr;

    // The data pointer is the Recorder given to InstallEventHandler, so a Recorder must stay at
    // its address for as long as its handler can be called.
    static OSStatus Handle(EventHandlerCallRef callRef, EventRef event, void* data) {
        auto* self = static_cast<Recorder*>(data);
        self->log->push_back(self->name);
        if (self->callNext) {
            OSStatus below = CallNextEventHandler(callRef, event);
            // Written after the call returns, so the entries of the lower handlers stand between
            // this recorder's two lines.
            self->log->push_back(self->name + " after " + std::to_string(below));
        }
        return self->answer;
    }
    // A recorder keeps one reference, so call Remove before installing it again. A failed ASSERT
    // leaves only this function, and the test goes on.
    void Install(EventTargetRef target, UInt32 eventClass = 'test', UInt32 kind = 1) {
        EventTypeSpec spec{eventClass, kind};
        ASSERT_EQ(InstallEventHandler(target, Handle, 1, &spec, this, &ref), noErr);
    }
    void Remove() {
        RemoveEventHandler(ref);
        // A later RemoveEventHandler(ref) then passes null, which the test on accumulating kinds
        // expects to be answered with paramErr.
        ref = nullptr;
    }
};

struct TargetGuard {
    explicit TargetGuard(EventTargetRef container)
        : target(Carbon::CreateEventTarget(container)) {}
    // Disposes whatever the member holds at the end of the scope. A test that disposes the target
    // early must set the member to null, or it would be disposed twice. Guards declared later go
    // first, so inner targets normally go before their containers.
    ~TargetGuard() { Carbon::DisposeEventTarget(target); }
    EventTargetRef target;
};

HICommand Command(UInt32 id, UInt32 attributes = 0) {
    HICommand command{};
    command.commandID = id;
    command.attributes = attributes;
    return command;
}

} // namespace

TEST(EventParameters, FixedSizeValuesReadBackOnlyWithTheirOwnSizeAndType) {
    EventGuard e;
    HICommand command = Command('undo', kHICommandFromMenu);
    ASSERT_EQ(SetEventParameter(e.event, kEventParamDirectObject, typeHICommand, sizeof(command),
                                &command),
              noErr);

    HICommand read{};
    EventParamType type = 0;
    ByteCount size = 0;
    EXPECT_EQ(GetEventParameter(e.event, kEventParamDirectObject, typeHICommand, &type,
                                sizeof(read), &size, &read),
              noErr);
    EXPECT_EQ(read.commandID, UInt32('undo'));
    EXPECT_EQ(type, EventParamType(typeHICommand));
    EXPECT_EQ(size, sizeof(HICommand));

    // A short buffer is refused, never filled with part of the value.
    unsigned char small[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetEventParameter(e.event, kEventParamDirectObject, typeHICommand, nullptr,
                                sizeof(small), nullptr, small),
              paramErr);
    EXPECT_EQ(small[0], 9);
    UInt32 number = 0;
    // The parameter exists but holds another type, which is a different error from the missing
    // name asked for next.
    EXPECT_EQ(GetEventParameter(e.event, kEventParamDirectObject, typeUInt32, nullptr,
                                sizeof(number), nullptr, &number),
              errAECoercionFail);
    EXPECT_EQ(GetEventParameter(e.event, kEventParamKeyModifiers, typeUInt32, nullptr,
                                sizeof(number), nullptr, &number),
              eventParameterNotFoundErr);
    // The wildcard takes the stored type; a null buffer only asks for the size.
    EXPECT_EQ(
        GetEventParameter(e.event, kEventParamDirectObject, typeWildCard, &type, 0, &size, nullptr),
        noErr);
    EXPECT_EQ(size, sizeof(HICommand));
}

// Unlike a fixed-size value, text may be cut: the call succeeds, fills the 2 bytes with "a " and
// reports all 29, so a caller can come back with a larger buffer.
TEST(EventParameters, TextReportsItsFullSizeWhenTheBufferIsShort) {
    EventGuard e;
    const std::string text = "a longer text than the buffer";
    SetEventParameter(e.event, 'text', typeChar, text.size(), text.data());
    char buffer[2] = {};
    ByteCount size = 0;
    EXPECT_EQ(GetEventParameter(e.event, 'text', typeChar, nullptr, sizeof(buffer), &size, buffer),
              noErr);
    EXPECT_EQ(size, text.size());
    // The length is given because the two bytes leave no room for a terminator.
    EXPECT_EQ(std::string(buffer, 2), "a ");
}

TEST(EventParameters, EventsAreCountedByReferences) {
    EventRef event = nullptr;
    // No EventGuard here, since the test balances the count itself: 1 from creation, 2 after the
    // retain, 1 after the first release, and the last release gives up the creation's reference.
    ASSERT_EQ(CreateEvent(nullptr, 'test', 7, 12.5, kEventAttributeNone, &event), noErr);
    EXPECT_EQ(GetEventClass(event), UInt32('test'));
    EXPECT_EQ(GetEventKind(event), 7u);
    EXPECT_EQ(GetEventTime(event), 12.5);
    EXPECT_EQ(RetainEvent(event), event);
    EXPECT_EQ(GetEventRetainCount(event), 2u);
    ReleaseEvent(event);
    EXPECT_EQ(GetEventRetainCount(event), 1u);
    ReleaseEvent(event);
}

TEST(HandlerStacks, NewestFirstAndReinstallingFloatsToTheTop) {
    TargetGuard t(nullptr);
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log}, c{"c", &log};
    a.Install(t.target);
    b.Install(t.target);
    c.Install(t.target);
    EventGuard e;
    EXPECT_EQ(SendEventToEventTarget(e.event, t.target), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));

    log.clear();
    a.Remove();
    a.Install(t.target);
    // After the reinstall the order is a, c, b, so b is reached last and its noErr becomes the
    // result of the send.
    b.answer = noErr;
    EXPECT_EQ(SendEventToEventTarget(e.event, t.target), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
    a.Remove();
    b.Remove();
    c.Remove();
}

TEST(HandlerStacks, HandlersSeeOnlyTheirKindsAndKindsAccumulate) {
    TargetGuard t(nullptr);
    std::vector<std::string> log;
    Recorder a{"a", &log};
    a.Install(t.target, 'test', 1);
    EventGuard other('test', 2);
    SendEventToEventTarget(other.event, t.target);
    EXPECT_TRUE(log.empty());
    EventTypeSpec more{'test', 2};
    // Extends the installed handler through its reference, so the kind 2 event that passed it by
    // before now reaches it.
    ASSERT_EQ(AddEventTypesToHandler(a.ref, 1, &more), noErr);
    SendEventToEventTarget(other.event, t.target);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    a.Remove();
    EXPECT_EQ(RemoveEventHandler(a.ref), paramErr); // already gone
}

TEST(HandlerStacks, CallNextReachesTheStandardHandlerLastAndEndsTheWayDown) {
    TargetGuard t(nullptr);
    std::vector<std::string> log;
    Carbon::SetEventTargetStandardHandler(t.target,
                                          [&](EventTargetRef, EventHandlerCallRef, EventRef) {
                                              log.push_back("standard");
                                              // A status that differs from eventNotHandledErr
                                              // (-9874 in the log), so "lower after -1" shows that
                                              // CallNextEventHandler hands back the standard
                                              // handler's own answer.
                                              return OSStatus(-1);
                                          });
    Recorder lower{"lower", &log}, upper{"upper", &log};
    lower.callNext = true;
    lower.answer = eventNotHandledErr;
    upper.callNext = true;
    upper.answer = eventNotHandledErr;
    // Installed first, so it lies below upper: upper calls lower, lower calls the standard
    // handler, and the "after" lines come back in reverse.
    lower.Install(t.target);
    upper.Install(t.target);
    EventGuard e;
    // Each handler that called the next one ends the event's way with its own
    // answer, so nothing below runs twice.
    EXPECT_EQ(SendEventToEventTarget(e.event, t.target), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower", "standard", "lower after -1",
                                             "upper after -9874"}));
    lower.Remove();
    upper.Remove();
}

TEST(HandlerStacks, AHandlerRemovedDuringDispatchIsNotCalled) {
    TargetGuard t(nullptr);
    std::vector<std::string> log;
    Recorder victim{"victim", &log};
    victim.Install(t.target);
    struct Remover {
        Recorder* victim;
        static OSStatus Handle(EventHandlerCallRef, EventRef, void* data) {
            static_cast<Remover*>(data)->victim->Remove();
            return eventNotHandledErr;
        }
    } remover{&victim};
    EventTypeSpec spec{'test', 1};
    EventHandlerRef ref = nullptr;
    // Installed after the victim, so it runs first. It answers not handled, so only the removal
    // keeps the event from going on to the victim.
    InstallEventHandler(t.target, Remover::Handle, 1, &spec, &remover, &ref);
    EventGuard e;
    SendEventToEventTarget(e.event, t.target);
    EXPECT_TRUE(log.empty());
    RemoveEventHandler(ref);
}

TEST(CommandRouting, CommandsBubbleFromTheFocusToTheApplication) {
    // Each target names the next one out as its container: focus, group, window, application.
    TargetGuard window(GetApplicationEventTarget());
    TargetGuard group(window.target);
    TargetGuard focus(group.target);
    Carbon::SetUserFocusEventTarget(focus.target);
    std::vector<std::string> log;
    Recorder app{"app", &log}, win{"window", &log}, grp{"group", &log}, foc{"focus", &log};
    app.Install(GetApplicationEventTarget(), kEventClassCommand, kEventCommandProcess);
    win.Install(window.target, kEventClassCommand, kEventCommandProcess);
    grp.Install(group.target, kEventClassCommand, kEventCommandProcess);
    foc.Install(focus.target, kEventClassCommand, kEventCommandProcess);

    HICommand command = Command('none');
    EXPECT_EQ(ProcessHICommand(&command), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"focus", "group", "window", "app"}));

    // Taken inside: the outer levels never see it.
    log.clear();
    grp.answer = noErr;
    EXPECT_EQ(ProcessHICommand(&command), noErr);
    EXPECT_EQ(log, (std::vector<std::string>{"focus", "group"}));

    // A disposed focus hands the focus back to the application.
    Carbon::DisposeEventTarget(focus.target);
    focus.target = nullptr;
    log.clear();
    EXPECT_EQ(GetUserFocusEventTarget(), GetApplicationEventTarget());
    EXPECT_EQ(ProcessHICommand(&command), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"app"}));
    // foc has no Remove here because its target is already disposed.
    app.Remove();
    win.Remove();
    grp.Remove();
}

TEST(CommandRouting, DisposingAContainerCutsOnlyTheTargetsStillInsideIt) {
    TargetGuard first(nullptr);
    TargetGuard second(nullptr);
    TargetGuard moved(first.target);
    TargetGuard stays(first.target);
    TargetGuard inner(stays.target);
    Carbon::SetEventTargetContainer(moved.target, second.target);

    Carbon::DisposeEventTarget(first.target);
    first.target = nullptr;
    EXPECT_EQ(Carbon::GetEventTargetContainer(moved.target), second.target);
    EXPECT_EQ(Carbon::GetEventTargetContainer(stays.target), nullptr);
    // Only the direct link to the disposed container is cut. inner lies in stays, which still
    // exists, so it keeps its container.
    EXPECT_EQ(Carbon::GetEventTargetContainer(inner.target), stays.target);

    // A target disposed before its container leaves nothing behind in it.
    Carbon::DisposeEventTarget(moved.target);
    moved.target = nullptr;
    Carbon::DisposeEventTarget(second.target);
    second.target = nullptr;
    TargetGuard fresh(nullptr);
    EXPECT_EQ(Carbon::GetEventTargetContainer(fresh.target), nullptr);
}

TEST(CommandRouting, OtherEventsStayAtTheirTarget) {
    TargetGuard window(GetApplicationEventTarget());
    std::vector<std::string> log;
    Recorder app{"app", &log};
    // Listens for the same class and kind as the event sent below, so an empty log means the event
    // did not bubble as a command would, even though the window lies inside the application.
    app.Install(GetApplicationEventTarget());
    EventGuard e;
    EXPECT_EQ(SendEventToEventTarget(e.event, window.target), eventNotHandledErr);
    EXPECT_TRUE(log.empty());
    app.Remove();
}

TEST(CommandRouting, AnExceptionInAHandlerBecomesAnInternalError) {
    TargetGuard t(nullptr);
    EventTypeSpec spec{'test', 1};
    EventHandlerRef ref = nullptr;
    // The lambda names its return type because a body that only throws would otherwise be deduced
    // as void. An int is thrown since it is no std::exception, so catching that type alone would
    // not be enough.
    InstallEventHandler(
        t.target, [](EventHandlerCallRef, EventRef, void*) -> OSStatus { throw 42; }, 1, &spec,
        nullptr, &ref);
    EventGuard e;
    EXPECT_EQ(SendEventToEventTarget(e.event, t.target), eventInternalErr);
    RemoveEventHandler(ref);
}
