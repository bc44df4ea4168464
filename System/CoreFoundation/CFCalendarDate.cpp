// CFCalendarDate: an instant and a retained time zone. Two calendar dates
// are equal when their instants and their zones are.
#include "CFRuntime.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Pairs a point in time with the zone used to print it. Creation retains the given zone, or takes
// the default zone when none is given, so the destructor always has one reference to release. Both
// fields are const, so a date never changes after creation. The public getters go through From,
// which checks the object's type before a field is read.
struct __CFCalendarDate : CFRuntime::Object {
    __CFCalendarDate(CFAbsoluteTime at, CFTimeZoneRef zone)
        : Object(CFRuntime::kCalendarDateTypeID)
        , mTime(at)
        , mZone(zone ? static_cast<CFTimeZoneRef>(CFRetain(zone)) : CFTimeZoneCopyDefault()) {}
    ~__CFCalendarDate() override { CFRelease(mZone); }

    bool Equal(const Object& other) const override {
        const auto& date = static_cast<const __CFCalendarDate&>(other);
        return mTime == date.mTime && CFEqual(mZone, date.mZone);
    }
    // The zone is left out: equal dates have equal instants and so equal hashes, while the same
    // instant in two zones merely collides.
    CFHashCode Hash() const override { return static_cast<CFHashCode>(std::llround(mTime)); }
    // "2001-01-01 01:00:00 +0100": the wall-clock time in the zone.
    std::u16string Description() const override {
        const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(mTime, mZone);
        // Whole minutes east of GMT. The sign is printed separately, so the digits use the
        // absolute value: -210 gives "-0330".
        const long offset = std::lround(CFTimeZoneGetSecondsFromGMT(mZone, mTime) / 60);
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld%02ld",
                      static_cast<int>(date.year), date.month, date.day, date.hour, date.minute,
                      static_cast<int>(date.second), offset < 0 ? '-' : '+', std::labs(offset) / 60,
                      std::labs(offset) % 60);
        return CFRuntime::FromUTF8(text);
    }

    const CFAbsoluteTime mTime;
    const CFTimeZoneRef mZone;
};

namespace {
const __CFCalendarDate* From(CFCalendarDateRef date, const char* function) {
    return CFRuntime::Checked<const __CFCalendarDate>(date, CFRuntime::kCalendarDateTypeID,
                                                      function);
}
} // namespace

CFTypeID CFCalendarDateGetTypeID() {
    return CFRuntime::kCalendarDateTypeID;
}

CFCalendarDateRef CFCalendarDateCreate(CFAllocatorRef, CFAbsoluteTime at, CFTimeZoneRef tz) {
    return new __CFCalendarDate(at, tz);
}

CFAbsoluteTime CFCalendarDateGetAbsoluteTime(CFCalendarDateRef date) {
    return From(date, "CFCalendarDateGetAbsoluteTime")->mTime;
}

// The zone is returned without a retain, so the caller must retain it to keep it beyond the date's
// life.
CFTimeZoneRef CFCalendarDateGetTimeZone(CFCalendarDateRef date) {
    return From(date, "CFCalendarDateGetTimeZone")->mZone;
}
