/*
 * Creates dates from the no-date instant or the system clock, or retains an existing one, and
 * wraps the reference.
 */
#include "Platform/CFDate.h"

#include <CoreFoundation/CFDate.h>

namespace Vantrell {

CFDate::CFDate()
    : mDate(CFDateCreate(nullptr, kNeverAbsoluteTime)) {}

CFDate CFDate::Now() {
    return CFDate(RetainedCFTypeRef(CFDateCreate(nullptr, CFAbsoluteTimeGetCurrent())));
}

CFDate CFDate::Retain(CFDateRef date) {
    return CFDate(RetainedCFTypeRef<CFDateRef>::Retain(date));
}

} // namespace Vantrell
