// Unicode collation: locale-aware comparison of UTF-16 texts.
#pragma once

#include <MacTypes.h>

struct OpaqueLocaleRef;
using LocaleRef = OpaqueLocaleRef*;
struct OpaqueCollatorRef;
using CollatorRef = OpaqueCollatorRef*;
using LocaleOperationVariant = UInt32;
using UCCollateOptions = UInt32;

enum : UCCollateOptions {
    kUCCollateComposeInsensitiveMask = 1 << 1,
    kUCCollateWidthInsensitiveMask = 1 << 2,
    kUCCollateCaseInsensitiveMask = 1 << 3,
    kUCCollateDiacritInsensitiveMask = 1 << 4,
    kUCCollatePunctuationSignificantMask = 1 << 15,
    kUCCollateDigitsOverrideMask = 1 << 16,
    kUCCollateDigitsAsNumberMask = 1 << 17,
    kUCCollateStandardOptions = kUCCollateComposeInsensitiveMask | kUCCollateWidthInsensitiveMask,
};

// A locale by its identifier ("sv", "de_DE"). Locales live as long as the
// process. A null LocaleRef elsewhere means the user's current locale.
OSStatus LocaleRefFromLocaleString(const char* localeString, LocaleRef* locale);

// A collator for the locale, with the options above; the operation variant
// is not used here.
OSStatus UCCreateCollator(LocaleRef locale, LocaleOperationVariant opVariant,
                          UCCollateOptions options, CollatorRef* collatorRef);

// Compares two texts: *order is -1, 0 or 1, *equivalent is whether order is 0.
OSStatus UCCompareText(CollatorRef collatorRef, const UniChar* text1Ptr, UniCharCount text1Length,
                       const UniChar* text2Ptr, UniCharCount text2Length, Boolean* equivalent,
                       SInt32* order);

// Disposes of the collator and sets *collatorRef to null.
OSStatus UCDisposeCollator(CollatorRef* collatorRef);
