/*
 * Serves the windowing system from the work's own steps, no oftener than a shared interval allows.
 */
#include "Mac/Sources/LiveWindowsProgress.h"

#include <Carbon/CarbonEvents.h>

namespace {

std::chrono::steady_clock::duration gServeInterval = std::chrono::milliseconds(50);

} // namespace

LiveWindowsProgress::LiveWindowsProgress()
    : mLastServed(std::chrono::steady_clock::now()) {}

void LiveWindowsProgress::Step() {
    const auto now = std::chrono::steady_clock::now();
    // With 50 ms, steps at 30, 60 and 100 ms after construction serve once, at 60; an interval of
    // 0 lets each step through.
    if (now - mLastServed < gServeInterval) {
        return;
    }
    mLastServed = now;
    Carbon::ServeWindowingSystem();
}

void LiveWindowsProgress::SetServeInterval(std::chrono::steady_clock::duration interval) {
    gServeInterval = interval;
}
