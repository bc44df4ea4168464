// CFTimeZone over ICU's time zones (the tz database).
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFTimeZone.h>

#include <unicode/basictz.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

struct __CFTimeZone : CFRuntime::Object {
    explicit __CFTimeZone(icu::TimeZone* zone)
        : Object(CFRuntime::kTimeZoneTypeID)
        , mZone(zone) {
        icu::UnicodeString id;
        mZone->getID(id);
        mName = __CFString::Create(std::u16string(id.getBuffer(), id.length()));
    }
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
        int32_t raw = 0;
        int32_t daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        mZone->getOffset((at + kCFAbsoluteTimeIntervalSince1970) * 1000.0, false, raw, daylight,
                         status);
        return U_FAILURE(status) ? 0.0 : (raw + daylight) / 1000.0;
    }

    double SecondsFromGMTAtWallClock(CFAbsoluteTime wallClock) const {
        std::lock_guard<std::mutex> lock(mMutex);
        int32_t raw = 0;
        int32_t daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        UDate date = (wallClock + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
        if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(mZone.get())) {
            basic->getOffsetFromLocal(date, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw,
                                      daylight, status);
        } else {
            mZone->getOffset(date, true, raw, daylight, status);
        }
        return U_FAILURE(status) ? 0.0 : (raw + daylight) / 1000.0;
    }

    std::unique_ptr<icu::TimeZone> mZone;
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
icu::TimeZone* CloneICUTimeZone(CFTimeZoneRef tz, const char* function) {
    const __CFTimeZone* zone = From(tz, function);
    std::lock_guard<std::mutex> lock(zone->mMutex);
    return zone->mZone->clone();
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
        sSystemZone = new __CFTimeZone(icu::TimeZone::detectHostTimeZone());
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
    icu::UnicodeString id(units.data(), static_cast<int32_t>(units.size()));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString found;
    if (!zone || zone->getID(found) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
        return nullptr;
    }
    return new __CFTimeZone(zone.release());
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) {
    return From(tz, "CFTimeZoneGetName")->mName;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
    return From(tz, "CFTimeZoneGetSecondsFromGMT")->SecondsFromGMT(at);
}
