// Run-loop sources on the main loop: a signal from another thread performs
// the source on the main thread when the event loop runs, once per signal
// burst; a source taken out of the loop (or invalidated) before the loop
// runs is not performed, and a source of another thread's loop never is.
// A source in a mode of its own performs only in a run of that mode, which
// runs nothing else.
#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFRunLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

struct Counter {
    std::atomic<int> performed{0};
    std::atomic<bool> onMainThread{true};
    int scheduled = 0;
    int cancelled = 0;
};

CFRunLoopSourceRef NewSource(Counter& counter) {
    CFRunLoopSourceContext context{};
    context.info = &counter;
    context.schedule = [](void* info, CFRunLoopRef, CFStringRef) {
        ++static_cast<Counter*>(info)->scheduled;
    };
    context.cancel = [](void* info, CFRunLoopRef, CFStringRef) {
        ++static_cast<Counter*>(info)->cancelled;
    };
    context.perform = [](void* info) {
        auto* counter = static_cast<Counter*>(info);
        ++counter->performed;
        if (::gettid() != ::getpid()) {
            counter->onMainThread = false;
        }
    };
    return CFRunLoopSourceCreate(nullptr, 0, &context);
}

void RunReadyEvents() {
    while (RunCurrentEventLoop(kEventDurationNoWait) != eventLoopTimedOutErr) {
    }
}

TEST(RunLoop, SignalFromAThreadPerformsOnTheMainLoop) {
    Counter counter;
    CFRunLoopSourceRef source = NewSource(counter);
    CFRunLoopRef main = CFRunLoopGetCurrent();
    ASSERT_EQ(main, CFRunLoopGetMain());
    CFRunLoopAddSource(main, source, kCFRunLoopDefaultMode);
    CFRunLoopAddSource(main, source, kCFRunLoopDefaultMode);
    EXPECT_EQ(counter.scheduled, 1);
    EXPECT_EQ(CFGetRetainCount(source), 2);

    std::thread([source] {
        CFRunLoopSourceSignal(source);
        CFRunLoopSourceSignal(source);
    }).join();
    EXPECT_EQ(counter.performed, 0) << "only the main loop performs";
    RunReadyEvents();
    EXPECT_EQ(counter.performed, 1);
    EXPECT_TRUE(counter.onMainThread);

    CFRunLoopSourceSignal(source);
    CFRunLoopRemoveSource(main, source, kCFRunLoopDefaultMode);
    EXPECT_EQ(counter.cancelled, 1);
    EXPECT_FALSE(CFRunLoopContainsSource(main, source, kCFRunLoopDefaultMode));
    RunReadyEvents();
    EXPECT_EQ(counter.performed, 1);

    CFRunLoopAddSource(main, source, kCFRunLoopDefaultMode);
    CFRunLoopSourceInvalidate(source);
    EXPECT_EQ(counter.cancelled, 2);
    CFRunLoopSourceSignal(source);
    RunReadyEvents();
    EXPECT_EQ(counter.performed, 1);
    EXPECT_EQ(CFGetRetainCount(source), 1);
    CFRelease(source);
}

TEST(RunLoop, AnotherThreadsLoopNeverPerforms) {
    Counter counter;
    CFRunLoopSourceRef source = NewSource(counter);
    std::thread([source] {
        CFRunLoopRef loop = CFRunLoopGetCurrent();
        EXPECT_NE(loop, CFRunLoopGetMain());
        CFRunLoopAddSource(loop, source, kCFRunLoopDefaultMode);
        CFRunLoopSourceSignal(source);
        CFRunLoopWakeUp(loop);
    }).join();
    RunReadyEvents();
    EXPECT_EQ(counter.performed, 0);
    // The thread's loop let go of the source when the thread ended.
    EXPECT_EQ(CFGetRetainCount(source), 1);
    CFRelease(source);
}

TEST(RunLoop, ASourceOfItsOwnModePerformsOnlyInARunOfThatMode) {
    const CFStringRef own = CFSTR("com.vantrell.test.own");
    Counter ownCounter;
    Counter bothCounter;
    Counter defaultCounter;
    CFRunLoopSourceRef ownSource = NewSource(ownCounter);
    CFRunLoopSourceRef bothSource = NewSource(bothCounter);
    CFRunLoopSourceRef defaultSource = NewSource(defaultCounter);
    CFRunLoopRef main = CFRunLoopGetMain();
    CFRunLoopAddSource(main, ownSource, own);
    CFRunLoopAddSource(main, bothSource, kCFRunLoopCommonModes);
    CFRunLoopAddSource(main, bothSource, own);
    CFRunLoopAddSource(main, defaultSource, kCFRunLoopDefaultMode);
    EXPECT_EQ(bothCounter.scheduled, 2) << "once for each mode";
    EXPECT_FALSE(CFRunLoopContainsSource(main, ownSource, kCFRunLoopDefaultMode));
    EXPECT_TRUE(CFRunLoopContainsSource(main, bothSource, kCFRunLoopDefaultMode));

    // A timer due now: a run of the own mode must not fire it.
    int fired = 0;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0,
        [](EventLoopTimerRef, void* count) { ++*static_cast<int*>(count); }, &fired, &timer);
    std::thread([&] {
        for (CFRunLoopSourceRef source : {ownSource, bothSource, defaultSource}) {
            CFRunLoopSourceSignal(source);
        }
    }).join();
    EXPECT_EQ(CFRunLoopRunInMode(own, 0, false), kCFRunLoopRunTimedOut);
    EXPECT_EQ(ownCounter.performed, 1);
    EXPECT_TRUE(ownCounter.onMainThread);
    EXPECT_EQ(bothCounter.performed, 1);
    EXPECT_EQ(defaultCounter.performed, 0);
    EXPECT_EQ(fired, 0);

    // The event loop performs the default mode's sources only.
    CFRunLoopSourceSignal(ownSource);
    RunReadyEvents();
    EXPECT_EQ(ownCounter.performed, 1);
    EXPECT_EQ(bothCounter.performed, 1) << "its signal was taken by the run of the own mode";
    EXPECT_EQ(defaultCounter.performed, 1);
    EXPECT_EQ(fired, 1);

    // Leaving one mode keeps the other; the last mode takes it out.
    CFRunLoopRemoveSource(main, bothSource, own);
    EXPECT_EQ(bothCounter.cancelled, 1);
    EXPECT_TRUE(CFRunLoopContainsSource(main, bothSource, kCFRunLoopCommonModes));
    CFRunLoopRemoveSource(main, bothSource, kCFRunLoopCommonModes);
    EXPECT_EQ(CFGetRetainCount(bothSource), 1);
    EXPECT_EQ(CFRunLoopRunInMode(own, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(ownCounter.performed, 2);

    CFRunLoopSourceInvalidate(ownSource);
    EXPECT_EQ(ownCounter.cancelled, 1);
    EXPECT_EQ(CFRunLoopRunInMode(own, 5, false), kCFRunLoopRunFinished)
        << "no source is left in the mode";
    RemoveEventLoopTimer(timer);
    CFRunLoopSourceInvalidate(defaultSource);
    for (CFRunLoopSourceRef source : {ownSource, bothSource, defaultSource}) {
        CFRelease(source);
    }
}

} // namespace
