// CFDateFormatter over an ICU SimpleDateFormat. ICU formats are not safe to
// use from two threads at once, so each formatter guards its own.
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFTimeZoneObject.h"

#include <CoreFoundation/CFDateFormatter.h>
#include <CoreFoundation/CFLocale.h>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <memory>
#include <mutex>

const CFStringRef kCFDateFormatterTimeZone = CFSTR("kCFDateFormatterTimeZone");

namespace {
std::u16string Pattern(const icu::SimpleDateFormat& format) {
    icu::UnicodeString pattern;
    format.toPattern(pattern);
    return std::u16string(pattern.getBuffer(), pattern.length());
}

icu::UnicodeString ICUString(CFStringRef string, const char* function) {
    const std::u16string& units = __CFString::From(string, function)->mUnits;
    return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

bool ToICUStyle(CFDateFormatterStyle style, icu::DateFormat::EStyle& icuStyle) {
    switch (style) {
    case kCFDateFormatterNoStyle:
        icuStyle = icu::DateFormat::kNone;
        return true;
    case kCFDateFormatterShortStyle:
        icuStyle = icu::DateFormat::kShort;
        return true;
    case kCFDateFormatterMediumStyle:
        icuStyle = icu::DateFormat::kMedium;
        return true;
    case kCFDateFormatterLongStyle:
        icuStyle = icu::DateFormat::kLong;
        return true;
    case kCFDateFormatterFullStyle:
        icuStyle = icu::DateFormat::kFull;
        return true;
    default:
        return false;
    }
}
} // namespace

struct __CFDateFormatter : CFRuntime::Object {
    __CFDateFormatter(std::unique_ptr<icu::SimpleDateFormat> format, CFLocaleRef locale)
        : Object(CFRuntime::kDateFormatterTypeID)
        , mFormat(std::move(format))
        , mLocale(static_cast<CFLocaleRef>(CFRetain(locale)))
        , mPattern(__CFString::Create(Pattern(*mFormat))) {}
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
    std::unique_ptr<icu::SimpleDateFormat> mFormat;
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
    icu::DateFormat::EStyle icuDateStyle;
    icu::DateFormat::EStyle icuTimeStyle;
    if (!locale || !ToICUStyle(dateStyle, icuDateStyle) || !ToICUStyle(timeStyle, icuTimeStyle)) {
        return nullptr;
    }
    icu::Locale icuLocale(CFRuntime::LocaleIdentifier(locale));
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (dateStyle == kCFDateFormatterNoStyle && timeStyle == kCFDateFormatterNoStyle) {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), icuLocale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
    } else {
        std::unique_ptr<icu::DateFormat> styled(
            icu::DateFormat::createDateTimeInstance(icuDateStyle, icuTimeStyle, icuLocale));
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get());
        if (!simple) {
            return nullptr;
        }
        static_cast<void>(styled.release()); // owned by format from here
        format.reset(simple);
    }
    CFTimeZoneRef zone = CFTimeZoneCopyDefault();
    format->adoptTimeZone(CFRuntime::CloneICUTimeZone(zone, "CFDateFormatterCreate"));
    CFRelease(zone);
    return new __CFDateFormatter(std::move(format), locale);
}

void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterSetFormat");
    icu::UnicodeString pattern = ICUString(formatString, "CFDateFormatterSetFormat");
    std::lock_guard<std::mutex> lock(object->mMutex);
    object->mFormat->applyPattern(pattern);
    CFRelease(object->mPattern);
    object->mPattern = __CFString::Create(Pattern(*object->mFormat));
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
    icu::TimeZone* zone = CFRuntime::CloneICUTimeZone(static_cast<CFTimeZoneRef>(value),
                                                      "CFDateFormatterSetProperty");
    std::lock_guard<std::mutex> lock(object->mMutex);
    object->mFormat->adoptTimeZone(zone);
}

CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef,
                                                        CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at) {
    __CFDateFormatter* object = From(formatter, "CFDateFormatterCreateStringWithAbsoluteTime");
    const UDate milliseconds = (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
    if (!std::isfinite(milliseconds)) {
        return nullptr;
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    {
        std::lock_guard<std::mutex> lock(object->mMutex);
        object->mFormat->format(milliseconds, text, nullptr, status);
    }
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return __CFString::Create(std::u16string(text.getBuffer(), text.length()));
}

CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef alloc, CFDateFormatterRef formatter,
                                                CFDateRef date) {
    return CFDateFormatterCreateStringWithAbsoluteTime(alloc, formatter,
                                                       CFDateGetAbsoluteTime(date));
}
