// Unicode collation over ICU collators. Locales are interned for the life of
// the process, as the system's locale references are.
#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreServices/UnicodeUtilities.h>

#include <MacErrors.h>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

using CFRuntime::ICU;

namespace {
// ICU's capacity includes the terminating zero, so the longest identifier is one less.
constexpr std::size_t kMaximumLocaleLength = ULOC_FULLNAME_CAPACITY - 1;
} // namespace

struct OpaqueLocaleRef {
    std::string identifier;
};

// Owns the ICU collator once it is assigned; deleting this object closes it.
struct OpaqueCollatorRef {
    UCollator* collator = nullptr;
    ~OpaqueCollatorRef() {
        if (collator != nullptr) {
            ICU().ucol_close(collator);
        }
    }
};

namespace {

// The mutex guards the map. Each locale is held by pointer, so a LocaleRef already handed out
// keeps its address as more are added.
struct LocaleRegistry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<OpaqueLocaleRef>> locales;
};

LocaleRegistry& Registry() {
    static LocaleRegistry* registry = new LocaleRegistry; // lives as long as the process
    return *registry;
}

// ICU calls return at once when status already holds a failure, so a run of these calls can share
// one status and be checked once at the end.
void SetAttribute(UCollator* collator, UColAttribute attribute, UColAttributeValue value,
                  UErrorCode* status) {
    ICU().ucol_setAttribute(collator, attribute, value, status);
}

} // namespace

// Spellings with the same canonical form share one LocaleRef: "en-US" and "en_US" both become
// "en_US". The registry keeps ownership, so callers must not delete the result.
OSStatus LocaleRefFromLocaleString(const char* localeString, LocaleRef* locale) {
    if (localeString == nullptr || locale == nullptr || *localeString == '\0' ||
        std::char_traits<char>::length(localeString) > kMaximumLocaleLength) {
        return paramErr;
    }
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    ICU().uloc_canonicalize(localeString, canonical, sizeof canonical, &status);
    // A result that exactly fills the buffer earns only a warning but has no terminating zero, so
    // using it as a C string would read past the end.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return paramErr;
    }
    LocaleRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Indexing adds an empty pointer for a new name; the lock covers lookup and creation, so two
    // threads asking for one name get the same object.
    auto& entry = registry.locales[canonical];
    if (!entry) {
        entry = std::make_unique<OpaqueLocaleRef>(OpaqueLocaleRef{canonical});
    }
    *locale = entry.get();
    return noErr;
}

// Turns the option bits into ICU collator attributes. On success the caller owns the collator and
// gives it up through UCDisposeCollator; on failure past the null check *collatorRef is null.
OSStatus UCCreateCollator(LocaleRef locale, LocaleOperationVariant /*opVariant*/,
                          UCCollateOptions options, CollatorRef* collatorRef) {
    if (collatorRef == nullptr) {
        return paramErr;
    }
    *collatorRef = nullptr;
    // Null means the user's locale, which ICU takes from the environment.
    // The C locale names no language: it gets the root collation rather
    // than ICU's byte-order POSIX one.
    const char* identifier =
        locale != nullptr ? locale->identifier.c_str() : ICU().uloc_getDefault();
    if (std::strcmp(identifier, "en_US_POSIX") == 0) {
        identifier = "";
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ICU().ucol_open(identifier, &status);
    if (U_FAILURE(status)) {
        return paramErr;
    }

    const bool caseInsensitive = options & kUCCollateCaseInsensitiveMask;
    const bool diacriticInsensitive = options & kUCCollateDiacritInsensitiveMask;
    const bool widthInsensitive = options & kUCCollateWidthInsensitiveMask;
    // Case and width are both third-level differences in ICU; the case level
    // keeps case apart where width is to be ignored.
    UColAttributeValue strength = UCOL_TERTIARY;
    bool caseLevel = false;
    // Primary strength compares base letters only, so "é" equals "e", and the case level can still
    // tell "E" from "e". Secondary strength keeps accents but drops case and width. Ignoring
    // diacritics is tested first because it needs the lowest strength, whatever the other two
    // options say.
    if (diacriticInsensitive) {
        strength = UCOL_PRIMARY;
        caseLevel = !caseInsensitive;
    } else if (caseInsensitive) {
        strength = UCOL_SECONDARY;
    } else if (widthInsensitive) {
        strength = UCOL_SECONDARY;
        caseLevel = true;
    }
    SetAttribute(collator, UCOL_STRENGTH, strength, &status);
    SetAttribute(collator, UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF, &status);
    // Shifted handling at these strengths skips spaces and punctuation, so "co-op" equals "coop"
    // unless punctuation is significant.
    SetAttribute(collator, UCOL_ALTERNATE_HANDLING,
                 options & kUCCollatePunctuationSignificantMask ? UCOL_NON_IGNORABLE : UCOL_SHIFTED,
                 &status);
    // With digits read as numbers, "file2" sorts before "file10".
    SetAttribute(collator, UCOL_NUMERIC_COLLATION,
                 options & kUCCollateDigitsAsNumberMask ? UCOL_ON : UCOL_OFF, &status);
    SetAttribute(collator, UCOL_NORMALIZATION_MODE,
                 options & kUCCollateComposeInsensitiveMask ? UCOL_ON : UCOL_OFF, &status);
    if (U_FAILURE(status)) {
        ICU().ucol_close(collator);
        return paramErr;
    }
    auto* result = new (std::nothrow) OpaqueCollatorRef;
    if (result == nullptr) {
        // Nothing owns the ICU collator until it is stored in result, so each failure before that
        // must close it by hand.
        ICU().ucol_close(collator);
        return memFullErr;
    }
    result->collator = collator;
    *collatorRef = result;
    return noErr;
}

// Lengths count UTF-16 units and no terminator is needed. Either result pointer may be null if the
// caller doesn't want that answer.
OSStatus UCCompareText(CollatorRef collatorRef, const UniChar* text1Ptr, UniCharCount text1Length,
                       const UniChar* text2Ptr, UniCharCount text2Length, Boolean* equivalent,
                       SInt32* order) {
    // ICU takes signed 32-bit lengths and reads -1 as "zero-terminated", so larger counts are
    // refused before the casts below.
    if (collatorRef == nullptr || (text1Ptr == nullptr && text1Length > 0) ||
        (text2Ptr == nullptr && text2Length > 0) || text1Length > INT32_MAX ||
        text2Length > INT32_MAX) {
        return paramErr;
    }
    // Gives ICU a valid address for empty text, whose pointer may be null.
    static const UChar kEmpty = 0;
    // UniChar and UChar are both 16-bit code units.
    const UChar* text1 = text1Length > 0 ? reinterpret_cast<const UChar*>(text1Ptr) : &kEmpty;
    const UChar* text2 = text2Length > 0 ? reinterpret_cast<const UChar*>(text2Ptr) : &kEmpty;
    const UCollationResult result =
        ICU().ucol_strcoll(collatorRef->collator, text1, static_cast<int32_t>(text1Length), text2,
                           static_cast<int32_t>(text2Length));
    const SInt32 value = result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    if (order != nullptr) {
        *order = value;
    }
    if (equivalent != nullptr) {
        *equivalent = value == 0;
    }
    return noErr;
}

// Clears the caller's variable after deleting, so a second call through the same variable returns
// paramErr instead of deleting twice.
OSStatus UCDisposeCollator(CollatorRef* collatorRef) {
    if (collatorRef == nullptr || *collatorRef == nullptr) {
        return paramErr;
    }
    delete *collatorRef;
    *collatorRef = nullptr;
    return noErr;
}
