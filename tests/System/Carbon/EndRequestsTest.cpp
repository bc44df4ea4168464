// The requests to end the program from outside: SIGTERM, SIGHUP and SIGINT
// call the program's handler on the main thread, through the event queue;
// a second signal before the handler ran ends the program as by default,
// a signal the program was started ignoring stays ignored, and a signal
// while the mouse is tracked (a menu open, a button held) is answered at
// once, not when the button goes up. Each case runs in a program of its
// own.
#include <Carbon/CarbonEvents.h>
#include <Carbon/EndRequests.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <unistd.h>

namespace {

// Ends with 7 on the main thread, 8 on another.
void EndOnTheMainThread() {
    std::_Exit(::gettid() == ::getpid() ? 7 : 8);
}

// Sends the signals to itself with the handler set, then lets the event
// loop run (bounded); ends with 9 when the handler never ran.
void SignalAndRun(std::initializer_list<int> signals, int ignoredAtStart = 0) {
    if (ignoredAtStart != 0) {
        ::signal(ignoredAtStart, SIG_IGN);
    }
    Carbon::SetEndRequestHandler(EndOnTheMainThread);
    for (int number : signals) {
        ::raise(number);
    }
    RunCurrentEventLoop(10.0);
    std::_Exit(9);
}

TEST(EndRequestsDeathTest, EachSignalReachesTheHandlerOnTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(SignalAndRun({number}), ::testing::ExitedWithCode(7), "");
    }
}

TEST(EndRequestsDeathTest, ASecondSignalEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalAndRun({SIGTERM, SIGINT}), ::testing::KilledBySignal(SIGINT), "");
}

// Started with nohup: the hang-up is no request to end.
TEST(EndRequestsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalAndRun({SIGHUP, SIGTERM}, SIGHUP), ::testing::ExitedWithCode(7), "");
}

// A menu open or a button held waits for the mouse alone (here without
// end: no mouse event comes); the signal's handler runs all the same.
void SignalWhileTrackingTheMouse() {
    Carbon::SetEndRequestHandler(EndOnTheMainThread);
    ::raise(SIGTERM);
    Point where{};
    MouseTrackingResult result = 0;
    TrackMouseLocationWithOptions(nullptr, 0, 10.0, &where, nullptr, &result);
    std::_Exit(9);
}

TEST(EndRequestsDeathTest, ASignalWhileTheMouseIsTrackedReachesTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalWhileTrackingTheMouse(), ::testing::ExitedWithCode(7), "");
}

} // namespace
