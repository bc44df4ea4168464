// CFTimeZone over ICU's time zones (the tz database).
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreFoundation/CFTimeZone.h>

#include <memory>
#include <mutex>
#include <string>

using CFRuntime::ICU;

namespace {

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { ICU().ucal_close(calendar); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;

// A Gregorian calendar in the zone of the identifier; ICU gives an unknown
// identifier the zone "Etc/Unknown".
Calendar OpenCalendar(const std::u16string& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    Calendar calendar(ICU().ucal_open(reinterpret_cast<const UChar*>(identifier.c_str()),
                                      static_cast<int32_t>(identifier.size()), nullptr,
                                      UCAL_GREGORIAN, &status));
    return U_FAILURE(status) ? nullptr : std::move(calendar);
}

std::u16string ZoneIdentifierOf(const UCalendar* calendar) {
    UChar identifier[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ICU().ucal_getTimeZoneID(calendar, identifier, 128, &status);
    if (U_FAILURE(status) || length > 128) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(identifier),
                          static_cast<std::size_t>(length));
}

} // namespace

// The zone's rules are those of a calendar in it: its offsets are the
// calendar's at the moment set.
struct __CFTimeZone : CFRuntime::Object {
    __CFTimeZone(Calendar calendar, std::u16string identifier)
        : Object(CFRuntime::kTimeZoneTypeID)
        , mCalendar(std::move(calendar))
        , mIdentifier(std::move(identifier))
        , mName(__CFString::Create(mIdentifier)) {}
    ~__CFTimeZone() override { CFRelease(mName); }

    bool Equal(const Object& other) const override {
        return CFEqual(mName, static_cast<const __CFTimeZone&>(other).mName);
    }
    CFHashCode Hash() const override { return CFHash(mName); }
    std::u16string Description() const override {
        return __CFString::From(mName, "CFCopyDescription")->mUnits;
    }

    double SecondsFromGMT(CFAbsoluteTime at) const {
        std::lock_guard<std::mutex> lock(mMutex);
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucal_setMillis(mCalendar.get(), (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0,
                             &status);
        const int32_t raw = ICU().ucal_get(mCalendar.get(), UCAL_ZONE_OFFSET, &status);
        const int32_t daylight = ICU().ucal_get(mCalendar.get(), UCAL_DST_OFFSET, &status);
        return U_FAILURE(status) ? 0.0 : (raw + daylight) / 1000.0;
    }

    double SecondsFromGMTAtWallClock(CFAbsoluteTime wallClock) const {
        std::lock_guard<std::mutex> lock(mMutex);
        int32_t raw = 0;
        int32_t daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucal_setMillis(mCalendar.get(),
                             (wallClock + kCFAbsoluteTimeIntervalSince1970) * 1000.0, &status);
        ICU().ucal_getTimeZoneOffsetFromLocal(mCalendar.get(), UCAL_TZ_LOCAL_FORMER,
                                              UCAL_TZ_LOCAL_FORMER, &raw, &daylight, &status);
        return U_FAILURE(status) ? 0.0 : (raw + daylight) / 1000.0;
    }

    const Calendar mCalendar;
    const std::u16string mIdentifier;
    CFStringRef mName;
    mutable std::mutex mMutex;
};

namespace {
const __CFTimeZone* From(CFTimeZoneRef tz, const char* function) {
    return CFRuntime::Checked<const __CFTimeZone>(tz, CFRuntime::kTimeZoneTypeID, function);
}

// The system zone, made on first use; the lock and the pointer live for the
// whole run.
std::mutex& SystemZoneMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
CFTimeZoneRef sSystemZone = nullptr;
} // namespace

namespace CFRuntime {
const std::u16string& ZoneIdentifier(CFTimeZoneRef tz, const char* function) {
    return From(tz, function)->mIdentifier;
}

CFTimeInterval SecondsFromGMTAtWallClock(CFTimeZoneRef tz, CFAbsoluteTime wallClock) {
    return From(tz, "CFGregorianDateGetAbsoluteTime")->SecondsFromGMTAtWallClock(wallClock);
}
} // namespace CFRuntime

CFTypeID CFTimeZoneGetTypeID() {
    return CFRuntime::kTimeZoneTypeID;
}

CFTimeZoneRef CFTimeZoneCopySystem() {
    std::lock_guard<std::mutex> lock(SystemZoneMutex());
    if (!sSystemZone) {
        UChar identifier[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ICU().ucal_getHostTimeZone(identifier, 128, &status);
        std::u16string name = U_SUCCESS(status) && length <= 128
                                  ? std::u16string(reinterpret_cast<const char16_t*>(identifier),
                                                   static_cast<std::size_t>(length))
                                  : std::u16string(u"Etc/Unknown");
        Calendar calendar = OpenCalendar(name);
        if (!calendar) {
            CFRuntime::Fatal("CFTimeZoneCopySystem", "no calendar for the system's time zone");
        }
        name = ZoneIdentifierOf(calendar.get());
        sSystemZone = new __CFTimeZone(std::move(calendar), std::move(name));
    }
    return static_cast<CFTimeZoneRef>(CFRetain(sSystemZone));
}

void CFTimeZoneResetSystem() {
    CFTimeZoneRef old;
    {
        std::lock_guard<std::mutex> lock(SystemZoneMutex());
        old = sSystemZone;
        sSystemZone = nullptr;
    }
    if (old) {
        CFRelease(old);
    }
}

CFTimeZoneRef CFTimeZoneCopyDefault() {
    return CFTimeZoneCopySystem();
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean) {
    const std::u16string& units = __CFString::From(name, "CFTimeZoneCreateWithName")->mUnits;
    Calendar calendar = OpenCalendar(units);
    if (!calendar) {
        return nullptr;
    }
    std::u16string found = ZoneIdentifierOf(calendar.get());
    if (found.empty() || found == u"" UCAL_UNKNOWN_ZONE_ID) {
        return nullptr;
    }
    return new __CFTimeZone(std::move(calendar), std::move(found));
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) {
    return From(tz, "CFTimeZoneGetName")->mName;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return From(tz, "CFTimeZoneGetSecondsFromGMT")->SecondsFromGMT(at);
}
