// Work handed to the main thread runs on the event loop.
#include "Interface/Application/ApplicationBase.h"
#include "Support/CarbonDriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The worker thread posts a call to Run, which records where it ran and how often.
struct Work {
    std::thread::id ranOn;
    int calls = 0;
    void Run() {
        ranOn = std::this_thread::get_id();
        ++calls;
        // Ends the loop the test is blocked in; without this the test would never reach its join.
        QuitApplicationEventLoop();
    }
};

} // namespace

TEST(MainThreadHandOff, ADelegateFromAnotherThreadRunsOnTheLoopThread) {
    Work work;
    std::thread worker([&] {
        MacFramework::ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&work, &Work::Run));
    });
    // Returns after Run has quit the loop, so both fields are written on this thread before the
    // checks read them.
    RunApplicationEventLoop();
    worker.join();
    EXPECT_EQ(work.calls, 1);
    EXPECT_EQ(work.ranOn, std::this_thread::get_id());
}

TEST(MainThreadHandOff, AnEmptyDelegatePostsNothing) {
    CarbonDriver driver;
    MacFramework::ApplicationBase::CallDelegateInMainThread(fastdelegate::FastDelegate0<void>());
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}
