// The blocking hand-off: work runs on the main thread while the caller
// waits, its exception reaches the caller, and abandoning releases a waiter
// whose work the main thread will never run.
#include "Interface/Application/MainThreadHandOff.h"
#include "Support/CarbonDriver.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

using MacFramework::HandOffAbandoned;
using MacFramework::MainThreadHandOff;

namespace {

// Runs the main thread's queued events until the caller's future is ready.
template <typename T>
T PumpUntil(CarbonDriver& driver, std::future<T>& result) {
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        driver.Pump();
    }
    return result.get();
}

} // namespace

TEST(MainThreadHandOff, WorkFromAnotherThreadRunsOnTheMainThreadAndItsErrorComesBack) {
    CarbonDriver driver;
    MainThreadHandOff handOff;
    std::thread::id ranOn;
    auto done = std::async(std::launch::async, [&] {
        handOff.Run([&] { ranOn = std::this_thread::get_id(); });
        try {
            handOff.Run([] { throw std::runtime_error("disk full"); });
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    });
    EXPECT_EQ(PumpUntil(driver, done), "disk full");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadHandOff, OnTheMainThreadTheWorkRunsAtOnce) {
    MainThreadHandOff handOff;
    int calls = 0;
    handOff.Run([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(handOff.Run([] { throw std::logic_error("x"); }), std::logic_error);
}

TEST(MainThreadHandOff, AbandoningReleasesTheWaiterAndTheLateWorkDoesNothing) {
    CarbonDriver driver;
    int calls = 0;
    auto handOff = std::make_unique<MainThreadHandOff>();
    auto waiter = std::async(std::launch::async, [&] {
        try {
            handOff->Run([&] { ++calls; });
        } catch (const HandOffAbandoned&) {
            return true;
        }
        return false;
    });
    // The work is posted, but the main thread does not run it yet.
    while (GetNumEventsInQueue(GetMainEventQueue()) == 0) {
        std::this_thread::yield();
    }
    handOff->Abandon();
    EXPECT_TRUE(waiter.get());
    handOff.reset();
    // The late event finds its work abandoned.
    driver.Pump();
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
    EXPECT_EQ(calls, 0);
    MainThreadHandOff abandoned;
    abandoned.Abandon();
    EXPECT_THROW(abandoned.Run([&] { ++calls; }), HandOffAbandoned);
}
