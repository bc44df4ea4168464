/*
 * Nested fixed clocks form a stack linked through mPrevious, with sInnermost on top. The atomic
 * mirrors the top clock's moment, so Current can answer without reading the list.
 */
#include "Platform/FixedClock.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <limits>

namespace {
// The value the innermost fixed clock answers; kNotFixed while none lives.
constexpr std::int64_t kNotFixed = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> sFixedNow{kNotFixed};
FixedClock* sInnermost = nullptr;
} // namespace

FixedClock::FixedClock(Time now)
    : mNow(now)
    , mPrevious(sInnermost) {
    sInnermost = this;
    sFixedNow.store(now.GetValue());
}

FixedClock::~FixedClock() {
    assert(sInnermost == this && "fixed clocks end in the reverse order of their start");
    sInnermost = mPrevious;
    sFixedNow.store(mPrevious ? mPrevious->mNow.GetValue() : kNotFixed);
}

void FixedClock::Set(Time now) {
    mNow = now;
    // An outer clock only remembers its new moment here; it shows once the inner clocks have ended
    // and the destructor publishes mPrevious->mNow.
    if (sInnermost == this) {
        sFixedNow.store(now.GetValue());
    }
}

bool FixedClock::Current(Time& now) {
    const std::int64_t value = sFixedNow.load();
    if (value == kNotFixed) {
        return false;
    }
    now = Time(static_cast<std::int32_t>(value));
    return true;
}
