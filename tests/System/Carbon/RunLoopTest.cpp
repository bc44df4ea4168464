// Run-loop sources on the main loop: a signal from another thread performs
// the source on the main thread when the event loop runs, once per signal
// burst; a source taken out of the loop (or invalidated) before the loop
// runs is not performed, and a source of another thread's loop never is.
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

} // namespace
