// Vantrell::CFDate: an owned CFDate. Copies share the date.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

#include <limits>
#include <utility>

namespace Vantrell {

// The absolute time that stands for no date at all: the smallest positive
// normalized double of seconds after 2001-01-01 00:00:00 GMT, an instant no
// clock or user ever gives.
inline constexpr double kNeverAbsoluteTime = std::numeric_limits<double>::min();

class CFDate {
public:
    // No date: the instant kNeverAbsoluteTime.
    CFDate();
    // The current time.
    static CFDate Now();
    // Holds the date with a retain of its own.
    static CFDate Retain(CFDateRef date);

    operator CFDateRef() const { return mDate.Get(); }

private:
    explicit CFDate(RetainedCFTypeRef<CFDateRef> date)
        : mDate(std::move(date)) {}

    RetainedCFTypeRef<CFDateRef> mDate;
};

} // namespace Vantrell
