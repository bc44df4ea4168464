// Vantrell::TimeZone: an owned CFTimeZone. Copies share the zone.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

namespace Vantrell {

class TimeZone {
public:
    // Adopts the reference.
    explicit TimeZone(CFTimeZoneRef zone);

    // The zone the program uses by default.
    static TimeZone Default();
    // The zone the system runs in.
    static TimeZone System();
    // The zone named "GMT", or "UTC" when there is no "GMT".
    static TimeZone GMT();

    operator CFTimeZoneRef() const { return mZone.Get(); }

private:
    RetainedCFTypeRef<CFTimeZoneRef> mZone;
};

} // namespace Vantrell
