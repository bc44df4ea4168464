// CFLocale: an ICU locale identifier.
#include "CFRuntime.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFRuntimeICU.h>

#include <unicode/uloc.h>

using CFRuntime::ICU;

// Wraps a locale identifier as an object, holding it once as UTF-8 for ICU and once as a CFString
// for callers. CFLocaleCreate canonicalizes the requested name first, while CFLocaleCopyCurrent
// takes ICU's default as it is. Both forms are fixed at construction, so equality on one and
// hashing on the other stay consistent.
struct __CFLocale : CFRuntime::Object {
    explicit __CFLocale(const std::string& identifier)
        : Object(CFRuntime::kLocaleTypeID)
        , mIdentifier(identifier)
        , mName(__CFString::Create(CFRuntime::FromUTF8(identifier))) {}
    ~__CFLocale() override { CFRelease(mName); }

    bool Equal(const Object& other) const override {
        return mIdentifier == static_cast<const __CFLocale&>(other).mIdentifier;
    }
    CFHashCode Hash() const override { return CFHash(mName); }
    std::u16string Description() const override { return CFRuntime::FromUTF8(mIdentifier); }

    const std::string mIdentifier;
    const CFStringRef mName;
};

namespace CFRuntime {
// The pointer belongs to the locale object and is valid only while that object lives.
const char* LocaleIdentifier(CFLocaleRef locale) {
    return Checked<const __CFLocale>(locale, kLocaleTypeID, "CFLocale")->mIdentifier.c_str();
}
} // namespace CFRuntime

CFTypeID CFLocaleGetTypeID() {
    return CFRuntime::kLocaleTypeID;
}

CFLocaleRef CFLocaleCopyCurrent() {
    return new __CFLocale(ICU().uloc_getDefault());
}

void CFLocaleSetCurrentIdentifier(const char* identifier) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the environment again when given null.
    ICU().uloc_setDefault(identifier, &status);
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
    if (!localeIdentifier) {
        return nullptr;
    }
    std::string requested =
        CFRuntime::ToUTF8(__CFString::From(localeIdentifier, "CFLocaleCreate")->mUnits);
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        ICU().uloc_canonicalize(requested.c_str(), canonical, sizeof canonical, &status);
    // A length equal to the buffer size is refused too, since it leaves no room for the
    // terminator. The identifier is then kept as requested, so creation still succeeds.
    if (U_FAILURE(status) || length >= static_cast<int32_t>(sizeof canonical)) {
        return new __CFLocale(requested);
    }
    return new __CFLocale(std::string(canonical, length));
}

// Returns the locale's own string without retaining it; a caller that needs it after the locale is
// released must retain it.
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
    return CFRuntime::Checked<const __CFLocale>(locale, CFRuntime::kLocaleTypeID,
                                                "CFLocaleGetIdentifier")
        ->mName;
}
