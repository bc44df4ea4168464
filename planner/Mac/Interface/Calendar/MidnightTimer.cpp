/*
 * Arms a timer for the next local midnight and, on Reset, aims it at the one after.
 */
#include "Mac/Interface/Calendar/MidnightTimer.h"

#include "Engine/Time.h"

namespace Vantrell::Merrow::Interface {

MidnightTimer::MidnightTimer(fastdelegate::FastDelegate0<void> callback)
    : mTimer(callback) {
    mTimer.StartTimer(SecondsToNextMidnight(), -1.0);
}

void MidnightTimer::Reset() {
    mTimer.ResetTimer(SecondsToNextMidnight());
}

double MidnightTimer::SecondsToNextMidnight() {
    const Time now = Time::Now();
    // At exactly 00:00 this is the following midnight, so the delay is not zero.
    const Time midnight = now.DateOnly() + Minutes(1440);
    return midnight.AsAbsoluteTime() - now.AsAbsoluteTime();
}

} // namespace Vantrell::Merrow::Interface
