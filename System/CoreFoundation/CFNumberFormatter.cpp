// CFNumberFormatter over an ICU number format. ICU formats are not safe to
// use from two threads at once, so each formatter guards its own.
#include "CFRuntime.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>
#include <CoreFoundation/CFRuntimeICU.h>

#include <unicode/unum.h>

#include <memory>
#include <mutex>

using CFRuntime::ICU;

namespace {
// Formats and parses numbers through an ICU format that each formatter owns and closes by way of
// this deleter. Creation picks the ICU style for a locale and records the resulting pattern as a
// string; setting a new format replaces both together. The later calls use the format and the
// pattern under the formatter's mutex, so that one thread cannot swap or reconfigure them while
// another is using them.
struct FormatCloser {
    void operator()(UNumberFormat* format) const { ICU().unum_close(format); }
};
using Format = std::unique_ptr<UNumberFormat, FormatCloser>;

std::u16string Pattern(const UNumberFormat* format) {
    UErrorCode status = U_ZERO_ERROR;
    // The first call has no buffer and only measures. ICU reports that as an overflow error, so
    // the status must be reset, or the second call would return at once without writing.
    int32_t length = ICU().unum_toPattern(format, false, nullptr, 0, &status);
    std::u16string pattern(length, u'\0');
    status = U_ZERO_ERROR;
    // The buffer has no spare unit for a terminator; ICU answers that with a warning, which
    // U_FAILURE does not count as an error.
    ICU().unum_toPattern(format, false, reinterpret_cast<UChar*>(pattern.data()), length, &status);
    return U_FAILURE(status) ? std::u16string() : pattern;
}
} // namespace

struct __CFNumberFormatter : CFRuntime::Object {
    // Takes over the format and retains the locale. The pattern is read from mFormat, so mFormat
    // has to be declared before mPattern, because members are initialized in declaration order.
    __CFNumberFormatter(Format format, CFLocaleRef locale)
        : Object(CFRuntime::kNumberFormatterTypeID)
        , mFormat(std::move(format))
        , mLocale(static_cast<CFLocaleRef>(CFRetain(locale)))
        , mPattern(__CFString::Create(Pattern(mFormat.get()))) {}
    ~__CFNumberFormatter() override {
        CFRelease(mLocale);
        CFRelease(mPattern);
    }

    std::u16string Description() const override {
        // CFNumberFormatterSetFormat may release mPattern at any time, so the string is read under
        // the lock.
        std::lock_guard<std::mutex> lock(mMutex);
        return u"<CFNumberFormatter " + __CFString::From(mPattern, "CFCopyDescription")->mUnits +
               u">";
    }

    // Guards mFormat and mPattern. It is mutable so that the const Description can take it.
    mutable std::mutex mMutex;
    Format mFormat;
    const CFLocaleRef mLocale;
    // The pattern that CFNumberFormatterGetFormat hands out; replaced (and the
    // old one released) by CFNumberFormatterSetFormat.
    CFStringRef mPattern;
};

namespace {
__CFNumberFormatter* From(CFNumberFormatterRef formatter, const char* function) {
    return CFRuntime::Checked<__CFNumberFormatter>(formatter, CFRuntime::kNumberFormatterTypeID,
                                                   function);
}
} // namespace

CFTypeID CFNumberFormatterGetTypeID() {
    return CFRuntime::kNumberFormatterTypeID;
}

CFNumberFormatterRef CFNumberFormatterCreate(CFAllocatorRef, CFLocaleRef locale,
                                             CFNumberFormatterStyle style) {
    // A null locale is refused, not replaced by the current one.
    if (!locale) {
        return nullptr;
    }
    UNumberFormatStyle icuStyle;
    switch (style) {
    case kCFNumberFormatterNoStyle:
    case kCFNumberFormatterDecimalStyle:
        icuStyle = UNUM_DECIMAL;
        break;
    case kCFNumberFormatterCurrencyStyle:
        icuStyle = UNUM_CURRENCY;
        break;
    case kCFNumberFormatterPercentStyle:
        icuStyle = UNUM_PERCENT;
        break;
    case kCFNumberFormatterScientificStyle:
        icuStyle = UNUM_SCIENTIFIC;
        break;
    case kCFNumberFormatterSpellOutStyle:
        icuStyle = UNUM_SPELLOUT;
        break;
    default:
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    Format format(ICU().unum_open(icuStyle, nullptr, 0, CFRuntime::LocaleIdentifier(locale),
                                  nullptr, &status));
    // A failed open leaves the smart pointer null, and the closer is not run for null.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // No-style shares the decimal format opened above and differs only in the pattern applied
    // here; a failure drops the half-configured format.
    if (style == kCFNumberFormatterNoStyle) {
        // Whole numbers without grouping.
        ICU().unum_applyPattern(format.get(), false, u"#", -1, nullptr, &status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
    }
    return new __CFNumberFormatter(std::move(format), locale);
}

void CFNumberFormatterSetFormat(CFNumberFormatterRef formatter, CFStringRef formatString) {
    __CFNumberFormatter* object = From(formatter, "CFNumberFormatterSetFormat");
    const std::u16string& pattern =
        __CFString::From(formatString, "CFNumberFormatterSetFormat")->mUnits;
    std::lock_guard<std::mutex> lock(object->mMutex);
    UErrorCode status = U_ZERO_ERROR;
    // The pattern is tried on a clone, so a rejected one leaves the formatter exactly as it was.
    // The caller is not told; reading the format back shows whether the change took.
    Format trial(ICU().unum_clone(object->mFormat.get(), &status));
    if (U_FAILURE(status)) {
        return;
    }
    ICU().unum_applyPattern(trial.get(), false, reinterpret_cast<const UChar*>(pattern.data()),
                            static_cast<int32_t>(pattern.size()), nullptr, &status);
    if (U_FAILURE(status)) {
        return;
    }
    object->mFormat = std::move(trial);
    // Ends the life of a string handed out earlier by CFNumberFormatterGetFormat unless the caller
    // retained it. The new pattern was applied before this point, so passing in that very string
    // still works.
    CFRelease(object->mPattern);
    // Reads the pattern back from ICU instead of keeping the caller's text, so the stored string
    // reflects what the format really uses.
    object->mPattern = __CFString::Create(Pattern(object->mFormat.get()));
}

// The string is not retained for the caller. It stays valid until the next
// CFNumberFormatterSetFormat or the end of the formatter, whichever comes first.
CFStringRef CFNumberFormatterGetFormat(CFNumberFormatterRef formatter) {
    __CFNumberFormatter* object = From(formatter, "CFNumberFormatterGetFormat");
    std::lock_guard<std::mutex> lock(object->mMutex);
    return object->mPattern;
}

CFStringRef CFNumberFormatterCreateStringWithNumber(CFAllocatorRef, CFNumberFormatterRef formatter,
                                                    CFNumberRef number) {
    __CFNumberFormatter* object = From(formatter, "CFNumberFormatterCreateStringWithNumber");
    if (!number) {
        return nullptr;
    }
    std::u16string text(64, u'\0');
    std::lock_guard<std::mutex> lock(object->mMutex);
    // Two passes at most: 64 units suffice for ordinary numbers, and the second pass uses the size
    // ICU asked for.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The status starts fresh on each pass, since ICU functions do nothing when handed an
        // earlier failure.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length;
        auto* buffer = reinterpret_cast<UChar*>(text.data());
        auto capacity = static_cast<int32_t>(text.size());
        if (CFNumberIsFloatType(number)) {
            double value = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &value);
            length = ICU().unum_formatDouble(object->mFormat.get(), value, buffer, capacity,
                                             nullptr, &status);
        } else {
            // Integers keep their own path, because going through double would round large ones:
            // 9007199254740993 would come out ending in 2.
            SInt64 value = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &value);
            length = ICU().unum_formatInt64(object->mFormat.get(), value, buffer, capacity, nullptr,
                                            &status);
        }
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the full length needed without the terminator, so a result
            // of 100 units is retried with 101.
            text.assign(length + 1, u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            return nullptr;
        }
        // Cuts off the unused zero units, which would otherwise become part of the string.
        text.resize(length);
        return __CFString::Create(std::move(text));
    }
    return nullptr;
}

CFNumberRef CFNumberFormatterCreateNumberFromString(CFAllocatorRef, CFNumberFormatterRef formatter,
                                                    CFStringRef string, CFRange* rangep,
                                                    CFOptionFlags options) {
    __CFNumberFormatter* object = From(formatter, "CFNumberFormatterCreateNumberFromString");
    const std::u16string& units =
        __CFString::From(string, "CFNumberFormatterCreateNumberFromString")->mUnits;
    auto size = static_cast<CFIndex>(units.size());
    CFRange range = rangep ? *rangep : CFRange{0, size};
    // The length is compared with what remains after the location, not added to it, so huge values
    // cannot overflow. A location equal to the size passes as an empty range.
    if (range.location < 0 || range.length < 0 || range.location > size ||
        range.length > size - range.location) {
        return nullptr;
    }
    bool integersOnly = options & kCFNumberFormatterParseIntegersOnly;
    std::lock_guard<std::mutex> lock(object->mMutex);
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const auto* text = reinterpret_cast<const UChar*>(units.data()) + range.location;
    double value = 0;
    SInt64 integer = 0;
    if (integersOnly) {
        // The attribute changes the shared format, so it is switched on and off again inside the
        // same lock; left on, it would affect later parses.
        ICU().unum_setAttribute(object->mFormat.get(), UNUM_PARSE_INT_ONLY, true);
        integer =
            ICU().unum_parseInt64(object->mFormat.get(), text, range.length, &position, &status);
        ICU().unum_setAttribute(object->mFormat.get(), UNUM_PARSE_INT_ONLY, false);
    } else {
        value =
            ICU().unum_parseDouble(object->mFormat.get(), text, range.length, &position, &status);
    }
    // A position of zero means nothing was read. Without a range the whole string must be
    // consumed: integers-only parsing of "12.5" with a point as separator stops at position 2 of 4
    // and gives null.
    if (U_FAILURE(status) || position == 0 || (!rangep && position != range.length)) {
        return nullptr;
    }
    if (rangep) {
        // Reports how much was used, leaving the location alone. The same "12.5" with a range of
        // {0, 4} yields 12 and changes the range to {0, 2}. On failure the range is not touched.
        rangep->length = position;
    }
    if (integersOnly) {
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &integer);
    }
    return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
}
