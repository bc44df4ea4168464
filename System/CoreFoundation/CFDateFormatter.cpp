// CFDateFormatter over an ICU date format. ICU formats are not safe to use
// from two threads at once, so each formatter guards its own.
//
// The wall-clock time a text shows is the formatter's zone's in the system's
// time-zone database, as every other conversion of the program has it; ICU's
// own copy of the zones may be older. The format's calendar is in the zone
// by its name (so that names such as "EST" show) while ICU's rules agree at
// the instant formatted, and otherwise in a zone of the fixed offset.
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFRuntimeICU.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using CFRuntime::ICU;

const CFStringRef kCFDateFormatterTimeZone = CFSTR("kCFDateFormatterTimeZone");

namespace {

struct FormatCloser {
    void operator()(UDateFormat* format) const { ICU().udat_close(format); }
};
using Format = std::unique_ptr<UDateFormat, FormatCloser>;

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { ICU().ucal_close(calendar); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;

// A calendar in ICU's zone of the name; none when ICU does not know it.
Calendar ICUZoneCalendar(const std::u16string& zoneID) {
    UErrorCode status = U_ZERO_ERROR;
    Calendar calendar(ICU().ucal_open(reinterpret_cast<const UChar*>(zoneID.c_str()),
                                      static_cast<int32_t>(zoneID.size()), nullptr, UCAL_GREGORIAN,
                                      &status));
    if (U_FAILURE(status) || !calendar) {
        return nullptr;
    }
    UChar found[128];
    const int32_t length = ICU().ucal_getTimeZoneID(calendar.get(), found, 128, &status);
    const std::u16string unknown = u"" UCAL_UNKNOWN_ZONE_ID;
    if (U_FAILURE(status) || length > 128 ||
        unknown.compare(0, unknown.size(), reinterpret_cast<const char16_t*>(found),
                        static_cast<std::size_t>(length)) == 0) {
        return nullptr;
    }
    return calendar;
}

// ICU's name of a zone of a fixed offset from GMT: "GMT+05:45",
// "GMT-00:53:28".
std::u16string FixedOffsetID(long offset) {
    const long size = std::labs(offset);
    char text[32];
    if (size % 60 == 0) {
        std::snprintf(text, sizeof text, "GMT%c%02ld:%02ld", offset < 0 ? '-' : '+', size / 3600,
                      size / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "GMT%c%02ld:%02ld:%02ld", offset < 0 ? '-' : '+',
                      size / 3600, size / 60 % 60, size % 60);
    }
    return CFRuntime::FromUTF8(text);
}

// The text an ICU call writes into a buffer it is given, measured first;
// false when the call fails.
template <typename Call>
bool Text(Call call, std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = call(nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return false;
    }
    text.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    call(reinterpret_cast<UChar*>(text.data()), length, &status);
    return U_SUCCESS(status);
}

// The format's pattern; false when it has none (a format that is not made
// of a pattern).
bool Pattern(const UDateFormat* format, std::u16string& pattern) {
    return Text(
        [format](UChar* buffer, int32_t capacity, UErrorCode* status) {
            return ICU().udat_toPattern(format, false, buffer, capacity, status);
        },
        pattern);
}

bool ToICUStyle(CFDateFormatterStyle style, UDateFormatStyle& icuStyle) {
    switch (style) {
    case kCFDateFormatterNoStyle:
        icuStyle = UDAT_NONE;
        return true;
    case kCFDateFormatterShortStyle:
        icuStyle = UDAT_SHORT;
        return true;
    case kCFDateFormatterMediumStyle:
        icuStyle = UDAT_MEDIUM;
        return true;
    case kCFDateFormatterLongStyle:
        icuStyle = UDAT_LONG;
        return true;
    case kCFDateFormatterFullStyle:
        icuStyle = UDAT_FULL;
        return true;
    default:
        return false;
    }
}
} // namespace

struct __CFDateFormatter : CFRuntime::Object {
    __CFDateFormatter(Format format, CFLocaleRef locale, const std::u16string& pattern,
                      CFTimeZoneRef zone, const std::u16string& zoneID)
        : Object(CFRuntime::kDateFormatterTypeID)
        , mFormat(std::move(format))
        , mLocale(static_cast<CFLocaleRef>(CFRetain(locale)))
        , mPattern(__CFString::Create(pattern))
        , mZone(static_cast<CFTimeZoneRef>(CFRetain(zone)))
        , mICUZone(ICUZoneCalendar(zoneID))
        , mFormatZoneID(zoneID) {}
    ~__CFDateFormatter() override {
        CFRelease(mLocale);
        CFRelease(mPattern);
        CFRelease(mZone);
    }

    // Puts the format's calendar in the zone of the ICU name, unless it is
    // there already. Called under the lock.
    void MoveFormatTo(const std::u16string& zoneID) {
        if (zoneID == mFormatZoneID) {
            return;
        }
        // The format keeps a copy of the calendar it is given: a copy of its
        // own calendar, moved to the zone.
        UErrorCode status = U_ZERO_ERROR;
        Calendar calendar(ICU().ucal_clone(ICU().udat_getCalendar(mFormat.get()), &status));
        if (U_FAILURE(status) || !calendar) {
            return;
        }
        ICU().ucal_setTimeZone(calendar.get(), reinterpret_cast<const UChar*>(zoneID.c_str()),
                               static_cast<int32_t>(zoneID.size()), &status);
        if (U_SUCCESS(status)) {
            ICU().udat_setCalendar(mFormat.get(), calendar.get());
            mFormatZoneID = zoneID;
        }
    }

    // Readies the format for the instant: the zone by name when ICU gives it
    // the system's offset there, else the offset itself. Called under the
    // lock.
    void ShowClockAt(CFAbsoluteTime at, UDate milliseconds) {
        const long offset = std::lround(CFTimeZoneGetSecondsFromGMT(mZone, at));
        if (mICUZone) {
            UErrorCode status = U_ZERO_ERROR;
            ICU().ucal_setMillis(mICUZone.get(), milliseconds, &status);
            const long icuOffset =
                static_cast<long>(ICU().ucal_get(mICUZone.get(), UCAL_ZONE_OFFSET, &status)) +
                ICU().ucal_get(mICUZone.get(), UCAL_DST_OFFSET, &status);
            if (U_SUCCESS(status) && icuOffset == offset * 1000) {
                MoveFormatTo(CFRuntime::ZoneIdentifier(
                    mZone, "CFDateFormatterCreateStringWithAbsoluteTime"));
                return;
            }
        }
        MoveFormatTo(FixedOffsetID(offset));
    }

    std::u16string Description() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        return u"<CFDateFormatter " + __CFString::From(mPattern, "CFCopyDescription")->mUnits +
               u">";
    }

    mutable std::mutex mMutex;
    Format mFormat;
    const CFLocaleRef mLocale;
    // The pattern that CFDateFormatterGetFormat hands out; replaced (and the
    // old one released) by CFDateFormatterSetFormat.
    CFStringRef mPattern;
    // The zone whose clock the texts show, a calendar in ICU's zone of its
    // name (none when ICU does not know the name), and the ICU zone the
    // format's calendar is in now.
    CFTimeZoneRef mZone;
    Calendar mICUZone;
    std::u16string mFormatZoneID;
};

namespace {
__CFDateFormatter* From(CFDateFormatterRef formatter, const char* function) {
    return CFRuntime::Checked<__CFDateFormatter>(formatter, CFRuntime::kDateFormatterTypeID,
                                                 function);
}
} // namespace

CFTypeID CFDateFormatterGetTypeID() {
    return CFRuntime::kDateFormatterTypeID;
}

CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle) {
    UDateFormatStyle icuDateStyle;
    UDateFormatStyle icuTimeStyle;
    if (!locale || !ToICUStyle(dateStyle, icuDateStyle) || !ToICUStyle(timeStyle, icuTimeStyle)) {
        return nullptr;
    }
    if (dateStyle == kCFDateFormatterNoStyle && timeStyle == kCFDateFormatterNoStyle) {
        // No style at all is a format of an empty pattern.
        icuDateStyle = UDAT_PATTERN;
        icuTimeStyle = UDAT_PATTERN;
    }
    CFTimeZoneRef zone = CFTimeZoneCopyDefault();
    const std::u16string zoneID = CFRuntime::ZoneIdentifier(zone, "CFDateFormatterCreate");
    UErrorCode status = U_ZERO_ERROR;
    Format format(ICU().udat_open(icuTimeStyle, icuDateStyle, CFRuntime::LocaleIdentifier(locale),
                                  reinterpret_cast<const UChar*>(zoneID.c_str()),
                                  static_cast<int32_t>(zoneID.size()), u"", 0, &status));
    std::u16string pattern;
    __CFDateFormatter* formatter = nullptr;
    if (U_SUCCESS(status) && format && Pattern(format.get(), pattern)) {
        formatter = new __CFDateFormatter(std::move(format), locale, pattern, zone, zoneID);
    }
    CFRelease(zone);
    return formatter;
}

void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterSetFormat");
    const std::u16string& units =
        __CFString::From(formatString, "CFDateFormatterSetFormat")->mUnits;
    std::lock_guard<std::mutex> lock(object->mMutex);
    ICU().udat_applyPattern(object->mFormat.get(), false,
                            reinterpret_cast<const UChar*>(units.data()),
                            static_cast<int32_t>(units.size()));
    std::u16string pattern;
    Pattern(object->mFormat.get(), pattern);
    CFRelease(object->mPattern);
    object->mPattern = __CFString::Create(pattern);
}

CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterGetFormat");
    std::lock_guard<std::mutex> lock(object->mMutex);
    return object->mPattern;
}

void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterSetProperty");
    if (!key || !value || !CFEqual(key, kCFDateFormatterTimeZone) ||
        CFGetTypeID(value) != CFTimeZoneGetTypeID()) {
        return;
    }
    const auto zone = static_cast<CFTimeZoneRef>(value);
    const std::u16string& zoneID = CFRuntime::ZoneIdentifier(zone, "CFDateFormatterSetProperty");
    Calendar icuZone = ICUZoneCalendar(zoneID);
    CFRetain(zone);
    std::lock_guard<std::mutex> lock(object->mMutex);
    CFRelease(object->mZone);
    object->mZone = zone;
    object->mICUZone = std::move(icuZone);
}

CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef,
                                                        CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterCreateStringWithAbsoluteTime");
    const UDate milliseconds = (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
    if (!std::isfinite(milliseconds)) {
        return nullptr;
    }
    std::u16string text;
    bool formatted = false;
    {
        std::lock_guard<std::mutex> lock(object->mMutex);
        object->ShowClockAt(at, milliseconds);
        formatted = Text(
            [object, milliseconds](UChar* buffer, int32_t capacity, UErrorCode* status) {
                return ICU().udat_format(object->mFormat.get(), milliseconds, buffer, capacity,
                                         nullptr, status);
            },
            text);
    }
    return formatted ? __CFString::Create(text) : nullptr;
}

CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef alloc, CFDateFormatterRef formatter,
                                                CFDateRef date) {
    return CFDateFormatterCreateStringWithAbsoluteTime(alloc, formatter,
                                                       CFDateGetAbsoluteTime(date));
}
