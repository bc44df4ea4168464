// The requests to end the program from outside: SIGTERM, SIGHUP and SIGINT
// call the program's handler on the main thread, through the event queue;
// a second signal before the handler ran ends the program as by default,
// and a signal the program was started ignoring stays ignored. Each case
// runs in a program of its own.
#include <Carbon/CarbonEvents.h>
#include <Carbon/EndRequests.h>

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

} // namespace
