// Timers on the driver's clock.
#include "Interface/Events/Timer.h"
#include "Support/CarbonDriver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using MacFramework::Timer;

namespace {

// The delegate target the tests hand to Timer. A firing is recorded as the driver's clock time, so
// a test can compare whole schedules and not only counts. The time is stored before the throw, so
// a failing firing still counts. Timer's delegate holds a bare pointer to the Counter, and the
// Counter one to the driver, so tests declare driver, counter and timer in that order and they are
// destroyed in reverse.
struct Counter {
    explicit Counter(CarbonDriver* d)
        : driver(d) {}
    CarbonDriver* driver;
    std::vector<double> fired; // clock times
    bool fail = false;
    void Fire() {
        fired.push_back(driver->Now());
        if (fail) {
            throw std::runtime_error("delegate trouble");
        }
    }
};

} // namespace

TEST(Timer, StateTable) {
    // Each row starts a timer at time 0, does something at time 1 and runs
    // the clock to 10.
    struct Row {
        const char* name;
        double delay;
        double interval;
        std::function<void(Timer&)> atOne;
        std::vector<double> fired;
    };
    // Delays count from the moment of the call. The repeating row fires at 2, 5 and 8, and its
    // next time, 11, is past the end of the run. Resetting to 4 at time 1 gives 5, and the
    // interval of 3 then gives 8.
    const Row rows[] = {
        {"one-shot fires once", 2, -1, nullptr, {2}},
        {"zero interval is one-shot", 2, 0, nullptr, {2}},
        {"repeats", 2, 3, nullptr, {2, 5, 8}},
        {"start on a running timer keeps its schedule",
         2,
         3,
         [](Timer& t) { t.StartTimer(0.5, 0.5); },
         {2, 5, 8}},
        {"reset moves the next firing", 2, 3, [](Timer& t) { t.ResetTimer(4); }, {5, 8}},
        {"reset to never", 2, 3, [](Timer& t) { t.ResetTimer(-1); }, {}},
        {"suspended", 2, 3, [](Timer& t) { t.Suspend(); }, {}},
        {"resumed keeps the remembered time",
         2,
         3,
         [](Timer& t) {
             t.Suspend();
             t.Resume();
         },
         {2, 5, 8}},
        {"stopped", 2, 3, [](Timer& t) { t.StopTimer(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CarbonDriver driver(0);
        Counter counter(&driver);
        Timer timer(fastdelegate::FastDelegate0<void>(&counter, &Counter::Fire));
        timer.StartTimer(row.delay, row.interval);
        driver.AdvanceClock(1);
        // A row with nullptr leaves the function empty, and calling an empty std::function throws
        // std::bad_function_call.
        if (row.atOne) {
            row.atOne(timer);
        }
        driver.AdvanceClock(9);
        // The comparison is exact, which works because the expected times are small whole numbers
        // that a double holds without rounding.
        EXPECT_EQ(counter.fired, row.fired);
    }
}

TEST(Timer, ResumedPastItsTimeFiresOneMillisecondLater) {
    CarbonDriver driver(0);
    Counter counter(&driver);
    Timer timer(fastdelegate::FastDelegate0<void>(&counter, &Counter::Fire));
    timer.StartTimer(2, 10);
    timer.Suspend();
    driver.AdvanceClock(5);
    EXPECT_TRUE(counter.fired.empty());
    timer.Resume();
    // The remembered time 2 is already past when the timer resumes at 5. Half a millisecond later
    // it must still be quiet, and the next step, to 5.0015, crosses the firing at 5.001.
    driver.AdvanceClock(0.0005);
    EXPECT_TRUE(counter.fired.empty());
    driver.AdvanceClock(0.001);
    ASSERT_EQ(counter.fired.size(), 1u);
    EXPECT_NEAR(counter.fired[0], 5.001, 1e-9);
    // The next firing follows the interval from there.
    driver.AdvanceClock(10);
    // The clock now stands at 15.0015, just past 5.001 + 10 = 15.001. Had the interval been
    // counted from the original time 2, firings would have been due at 12 and not here.
    EXPECT_EQ(counter.fired.size(), 2u);
}

TEST(Timer, ResumeWithoutSuspendRearmsAndStoppedTimersIgnoreCalls) {
    CarbonDriver driver(0);
    Counter counter(&driver);
    Timer timer(fastdelegate::FastDelegate0<void>(&counter, &Counter::Fire));
    timer.ResetTimer(1); // not running: nothing
    timer.Resume();
    timer.Suspend();
    EXPECT_FALSE(timer.IsRunning());
    driver.AdvanceClock(5);
    EXPECT_TRUE(counter.fired.empty());

    timer.StartTimer(3, 10);
    driver.AdvanceClock(1);
    timer.Resume(); // re-armed at its remembered time, 8
    driver.AdvanceClock(5);
    // The timer was started at 5 with a delay of 3, so it is due at 8. A Resume at 6 that counted
    // the delay afresh would have given 9. The clock stops at 11, before the repeat at 18.
    EXPECT_EQ(counter.fired, (std::vector<double>{8}));
}

TEST(Timer, AOneShotTimerStaysQuietAfterFiring) {
    CarbonDriver driver(0);
    Counter counter(&driver);
    Timer timer(fastdelegate::FastDelegate0<void>(&counter, &Counter::Fire));
    timer.StartTimer(1, 0);
    driver.AdvanceClock(2);
    EXPECT_TRUE(timer.IsRunning()); // installed until stopped
    timer.Suspend();
    timer.Resume(); // nothing is due any more
    driver.AdvanceClock(5);
    EXPECT_EQ(counter.fired, (std::vector<double>{1}));
}

TEST(Timer, AThrowingDelegateIsLoggedShowsNothingAndKeepsTheTimerRunning) {
    CarbonDriver driver(0);
    Counter counter(&driver);
    counter.fail = true;
    Timer timer(fastdelegate::FastDelegate0<void>(&counter, &Counter::Fire));
    timer.StartTimer(1, 1);
    testing::internal::CaptureStderr();
    driver.AdvanceClock(3);
    const std::string log = testing::internal::GetCapturedStderr();
    // Firings at 1, 2 and 3 all arrive, so the exception neither leaves the clock's run nor ends
    // the repeats.
    EXPECT_EQ(counter.fired.size(), 3u);
    EXPECT_TRUE(driver.GetShownAlerts().empty());
    EXPECT_EQ(log, "Timer: delegate trouble\nTimer: delegate trouble\nTimer: delegate trouble\n");
}
