// CFDateFormatter over an ICU date format. ICU formats are not safe to use
// from two threads at once, so each formatter guards its own.
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFRuntimeICU.h>

#include <cmath>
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
    __CFDateFormatter(Format format, CFLocaleRef locale, const std::u16string& pattern)
        : Object(CFRuntime::kDateFormatterTypeID)
        , mFormat(std::move(format))
        , mLocale(static_cast<CFLocaleRef>(CFRetain(locale)))
        , mPattern(__CFString::Create(pattern)) {}
    ~__CFDateFormatter() override {
        CFRelease(mLocale);
        CFRelease(mPattern);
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
    CFRelease(zone);
    UErrorCode status = U_ZERO_ERROR;
    Format format(ICU().udat_open(icuTimeStyle, icuDateStyle, CFRuntime::LocaleIdentifier(locale),
                                  reinterpret_cast<const UChar*>(zoneID.c_str()),
                                  static_cast<int32_t>(zoneID.size()), u"", 0, &status));
    std::u16string pattern;
    if (U_FAILURE(status) || !format || !Pattern(format.get(), pattern)) {
        return nullptr;
    }
    return new __CFDateFormatter(std::move(format), locale, pattern);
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
    const std::u16string& zoneID =
        CFRuntime::ZoneIdentifier(static_cast<CFTimeZoneRef>(value), "CFDateFormatterSetProperty");
    std::lock_guard<std::mutex> lock(object->mMutex);
    // The format keeps a copy of the calendar it is given: a copy of its own
    // calendar, moved to the zone.
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ICU().ucal_clone(ICU().udat_getCalendar(object->mFormat.get()), &status);
    if (U_FAILURE(status)) {
        return;
    }
    ICU().ucal_setTimeZone(calendar, reinterpret_cast<const UChar*>(zoneID.c_str()),
                           static_cast<int32_t>(zoneID.size()), &status);
    if (U_SUCCESS(status)) {
        ICU().udat_setCalendar(object->mFormat.get(), calendar);
    }
    ICU().ucal_close(calendar);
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
