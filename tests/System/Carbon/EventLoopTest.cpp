// The queue, the loops and the timers, on the driver's manual clock.
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Installs a handler of ('test', 1) on the application that runs a function.
class AppHandler {
public:
    // The object's own address is registered as the handler's data, so an AppHandler must stay
    // where it was built. The kind lets two of them listen side by side for different events.
    explicit AppHandler(std::function<OSStatus(EventRef)> body, UInt32 kind = 1)
        : mBody(std::move(body)) {
        EventTypeSpec spec{'test', kind};
        InstallEventHandler(GetApplicationEventTarget(), Handle, 1, &spec, this, &mRef);
    }
    // Removing the handler here keeps later events from reaching a body whose captured locals are
    // gone. Tests declare those locals before the handler, so they outlive it.
    ~AppHandler() { RemoveEventHandler(mRef); }

private:
    // The toolbox takes a plain function, so this static one finds the object through the data
    // pointer and passes on the body's status as the handler's result.
    static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
        return static_cast<AppHandler*>(data)->mBody(event);
    }
    std::function<OSStatus(EventRef)> mBody;
    EventHandlerRef mRef = nullptr;
};

// The caller owns the one reference returned; handing the event to Post gives it up. The tag tells
// events of the same kind apart when a test checks their order.
EventRef NewEvent(UInt32 kind = 1, UInt32 tag = 0) {
    EventRef event = nullptr;
    CreateEvent(nullptr, 'test', kind, GetCurrentEventTime(), kEventAttributeNone, &event);
    SetEventParameter(event, 'tag ', typeUInt32, sizeof(tag), &tag);
    return event;
}

// Gives 0 for an event without a tag, which is also the default tag, so tests that compare order
// number their events from 1.
UInt32 Tag(EventRef event) {
    UInt32 tag = 0;
    GetEventParameter(event, 'tag ', typeUInt32, nullptr, sizeof(tag), nullptr, &tag);
    return tag;
}

// Takes over the caller's reference: the queue keeps its own while the event waits. The main queue
// is named outright, so this also works from another thread.
void Post(EventRef event, EventPriority priority = kEventPriorityStandard) {
    EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), event, priority), noErr);
    ReleaseEvent(event);
}

// Notes the clock's time at each firing. On the driver's manual clock these are exact values that
// can be compared with ==.
struct TimerLog {
    std::vector<EventTime> fired;
    static void Fire(EventLoopTimerRef, void* data) {
        static_cast<TimerLog*>(data)->fired.push_back(GetCurrentEventTime());
    }
};

} // namespace

// It does not matter whether the post comes before or after the loop starts, since an early event
// waits in the queue. The handler must quit the loop, or the run below would not return.
TEST(EventQueue, AnEventPostedFromAnotherThreadRunsOnTheLoopThread) {
    std::thread::id ranOn;
    AppHandler handler([&](EventRef) {
        ranOn = std::this_thread::get_id();
        QuitApplicationEventLoop();
        return noErr;
    });
    std::thread poster([] { Post(NewEvent()); });
    RunApplicationEventLoop();
    poster.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Tags 1 to 4 are posted as low, standard, high, standard and arrive as 3, 2, 4, 1: the high one
// first, the two standard ones in posting order, the low one last.
TEST(EventLoops, DispatchHigherPrioritiesFirstThenPostingOrder) {
    CarbonDriver driver;
    std::vector<UInt32> order;
    AppHandler handler([&](EventRef event) {
        order.push_back(Tag(event));
        return noErr;
    });
    Post(NewEvent(1, 1), kEventPriorityLow);
    Post(NewEvent(1, 2), kEventPriorityStandard);
    Post(NewEvent(1, 3), kEventPriorityHigh);
    Post(NewEvent(1, 4), kEventPriorityStandard);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 4u);
    driver.Pump();
    EXPECT_EQ(order, (std::vector<UInt32>{3, 2, 4, 1}));

    // An event can wait in the queue only once. The refused second post takes no reference, so a
    // single release balances the creation.
    EventRef twice = NewEvent();
    EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), twice, 1), noErr);
    EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), twice, 1), eventAlreadyPostedErr);
    ReleaseEvent(twice);
}

TEST(EventQueue, PostedEventsGoToTheirPostTarget) {
    CarbonDriver driver;
    EventTargetRef target = Carbon::CreateEventTarget(nullptr);
    int atTarget = 0;
    EventTypeSpec spec{'test', 1};
    EventHandlerRef ref = nullptr;
    InstallEventHandler(
        target,
        [](EventHandlerCallRef, EventRef, void* data) -> OSStatus {
            ++*static_cast<int*>(data);
            return noErr;
        },
        1, &spec, &atTarget, &ref);
    EventRef event = NewEvent();
    // The test keeps its own reference to this event, so it can post the same one again below.
    // That works because the first run has already taken it off the queue.
    driver.PostAndRun(event, target);
    EXPECT_EQ(atTarget, 1);
    // A target that goes away while its event waits gets nothing.
    driver.PostAndRun(event, target);
    EventRef late = NewEvent();
    // The target travels as a parameter of the event itself. It is disposed after the post and
    // before the pump, so the count must stay at the 2 reached by the runs above.
    SetEventParameter(late, kEventParamPostTarget, typeEventTargetRef, sizeof(target), &target);
    Post(late);
    Carbon::DisposeEventTarget(target);
    driver.Pump();
    EXPECT_EQ(atTarget, 2);
    ReleaseEvent(event);
}

// Event 1 starts the outer handler, which posts event 2 and waits in a loop of its own. That loop
// dispatches event 2, the log reaches two entries and the wait ends. Only then does the outer
// handler finish and the application loop act on the quit.
TEST(EventLoops, NestedLoopsEndInnermostFirst) {
    CarbonDriver driver;
    std::vector<std::string> log;
    AppHandler outer([&](EventRef) {
        log.push_back("outer start");
        Post(NewEvent(2));
        QuitApplicationEventLoop(); // ends the application loop once the inner one is done
        // The quit asked for just above must not end this inner wait. If it did, "outer end" would
        // be logged before "inner".
        Carbon::RunEventLoopUntil([&] { return log.size() == 2; });
        log.push_back("outer end");
        return noErr;
    });
    AppHandler inner(
        [&](EventRef) {
            log.push_back("inner");
            return noErr;
        },
        2);
    Post(NewEvent(1));
    RunApplicationEventLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner", "outer end"}));
}

// Another thread that makes the condition true and wakes the loop just after
// the loop looked at the condition must still end the wait. The first look
// stands for that thread; a watchdog ends a lost wait so the test fails
// rather than hangs.
TEST(EventLoops, AWakeBetweenTheConditionAndTheWaitIsNotLost) {
    std::atomic<bool> done{false};
    // A plain bool will do, as only the thread running the loop touches it; the others are shared
    // with the watchdog or stand for shared state.
    bool looked = false;
    std::atomic<bool> finished{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        // At most 200 naps of 50 ms, about 10 seconds. The short naps let a passing test end soon
        // after finished is set.
        for (int i = 0; i < 200 && !finished; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!finished) {
            // Set before the wake, so a wait ended by the watchdog is recorded by the time the
            // loop returns.
            rescued = true;
            Carbon::WakeEventLoop();
        }
    });
    Carbon::RunEventLoopUntil([&] {
        // The result is read before done is set, so the first look reports false although the
        // condition is true by the time it returns. The wake falls exactly between the look and
        // the wait, and only a remembered wake leads to a second look.
        const bool result = done;
        if (!looked) {
            looked = true;
            done = true;
            Carbon::WakeEventLoop();
        }
        return result;
    });
    finished = true;
    watchdog.join();
    EXPECT_FALSE(rescued);
}

// With nothing queued and no time to wait, the run reports a timeout. Waiting forever leaves the
// quit from the handler as the way out, and the result tells the two apart.
TEST(EventLoops, RunCurrentEventLoopTimesOutOrQuits) {
    CarbonDriver driver;
    EXPECT_EQ(RunCurrentEventLoop(kEventDurationNoWait), eventLoopTimedOutErr);
    AppHandler quitter([](EventRef) {
        QuitEventLoop(GetCurrentEventLoop());
        return noErr;
    });
    Post(NewEvent());
    EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr);
}

// A quit asked for while no loop runs is kept for the next run; were it dropped, the run would
// wait with nothing to end it.
TEST(EventLoops, AQuitBeforeTheLoopRunsEndsItAtOnce) {
    QuitApplicationEventLoop();
    RunApplicationEventLoop(); // returns at once
    SUCCEED();
}

TEST(EventLoopTimers, StateTable) {
    struct Row {
        const char* name;
        EventTime delay;
        EventTime interval;
        EventTime advance;
        std::vector<EventTime> fired; // times after the start
    };
    // In the repeating row the timer is due at 1, 3 and 5 after the start; the next, at 7, lies
    // past the advance of 6. The row with delay -3 advances by 0, so a timer already due must fire
    // without the clock moving.
    const Row rows[] = {
        {"fires after its delay", 2, 0, 5, {2}},
        {"repeats at its interval", 1, 2, 6, {1, 3, 5}},
        {"negative interval is one-shot", 1, -1, 6, {1}},
        {"delay in the past fires at once", -3, 0, 0, {0}},
        {"never without a next-fire time", kEventDurationForever, 1, 10, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new driver for each row puts the clock back to 100, which is taken off the logged
        // times below.
        CarbonDriver driver(100);
        TimerLog log;
        EventLoopTimerRef timer = nullptr;
        ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), row.delay, row.interval, TimerLog::Fire,
                                        &log, &timer),
                  noErr);
        driver.AdvanceClock(row.advance);
        std::vector<EventTime> fired;
        for (EventTime t : log.fired) {
            fired.push_back(t - 100);
        }
        EXPECT_EQ(fired, row.fired);
        EXPECT_EQ(RemoveEventLoopTimer(timer), noErr);
    }
}

// The next fire time counts from now, and the interval survives the suspension. The clock stands
// at 5 when 0.5 is set, so the timer fires at 5.5 and 6.5; 7.5 lies past the end at 7.
TEST(EventLoopTimers, NextFireTimeSuspendsAndRearms) {
    CarbonDriver driver(0);
    TimerLog log;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 1, 1, TimerLog::Fire, &log, &timer);
    SetEventLoopTimerNextFireTime(timer, kEventDurationForever);
    driver.AdvanceClock(5);
    EXPECT_TRUE(log.fired.empty());
    SetEventLoopTimerNextFireTime(timer, 0.5);
    driver.AdvanceClock(2);
    EXPECT_EQ(log.fired, (std::vector<EventTime>{5.5, 6.5}));
    // A removed timer is no longer known.
    RemoveEventLoopTimer(timer);
    EXPECT_EQ(SetEventLoopTimerNextFireTime(timer, 1), paramErr);
}

// The first firing, at 1, moves the clock to 4 from inside the routine. The firings due meanwhile
// are held back and come as a single one at 4, after the routine returns.
TEST(EventLoopTimers, ATimerNeverFiresInsideItsOwnRoutinesLoop) {
    CarbonDriver driver(0);
    struct Context {
        CarbonDriver* driver;
        std::vector<EventTime> fired;
    } context{&driver, {}};
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 1, 1,
        [](EventLoopTimerRef, void* data) {
            auto* c = static_cast<Context*>(data);
            c->fired.push_back(c->driver->Now());
            // Only the first firing moves the clock; doing so each time would make further firings
            // due without end.
            if (c->fired.size() == 1) {
                c->driver->AdvanceClock(3); // a nested loop while the routine runs
            }
        },
        &context, &timer);
    driver.AdvanceClock(1);
    // It fires again only once its routine has returned.
    EXPECT_EQ(context.fired, (std::vector<EventTime>{1, 4}));
    RemoveEventLoopTimer(timer);
}

// The count goes up before the throw, so 3 calls in 3 seconds show that the exception neither left
// AdvanceClock nor stopped the timer from repeating.
TEST(EventLoopTimers, AThrowingTimerLeavesTheLoopRunning) {
    CarbonDriver driver(0);
    int calls = 0;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 1, 1,
        [](EventLoopTimerRef, void* data) {
            ++*static_cast<int*>(data);
            throw std::runtime_error("timer trouble");
        },
        &calls, &timer);
    driver.AdvanceClock(3);
    EXPECT_EQ(calls, 3);
    RemoveEventLoopTimer(timer);
}

// No driver here, so the real clock runs. Nothing is posted either: the loop has to limit its
// sleep to the timer's 10 ms, or it would not return.
TEST(EventLoopTimers, ARunningLoopWakesForATimerOnTheSystemClock) {
    std::atomic<int> fired{0};
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0.01, 0,
        [](EventLoopTimerRef, void* data) {
            ++*static_cast<std::atomic<int>*>(data);
            QuitApplicationEventLoop();
        },
        &fired, &timer);
    RunApplicationEventLoop();
    EXPECT_EQ(fired.load(), 1);
    RemoveEventLoopTimer(timer);
}

TEST(EventLoopTimers, AnotherThreadMovingTheManualClockWakesTheLoop) {
    CarbonDriver driver(0);
    int fired = 0;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 10, 0,
        [](EventLoopTimerRef, void* data) {
            ++*static_cast<int*>(data);
            QuitApplicationEventLoop();
        },
        &fired, &timer);
    // The cast holds only while the driver is alive, as it is what puts the manual clock in place.
    Carbon::ManualEventClock* clock =
        static_cast<Carbon::ManualEventClock*>(&Carbon::GetEventClock());
    // Real time does not bring this timer closer to its 10 seconds. Moving the clock must itself
    // wake the sleeping loop so that it looks at its timers again.
    std::thread mover([clock] { clock->Advance(10); });
    RunApplicationEventLoop();
    mover.join();
    EXPECT_EQ(fired, 1);
    RemoveEventLoopTimer(timer);
}

TEST(EventLoopTimers, OnlyTheMainLoopTakesTimers) {
    EventLoopRef other = nullptr;
    // The join makes sure the other thread has stored its loop before it is used below.
    std::thread([&] { other = GetCurrentEventLoop(); }).join();
    EventLoopTimerRef timer = nullptr;
    EXPECT_EQ(InstallEventLoopTimer(
                  other, 1, 0, [](EventLoopTimerRef, void*) {}, nullptr, &timer),
              paramErr);
}
