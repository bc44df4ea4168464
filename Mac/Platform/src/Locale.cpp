#include "Platform/Locale.h"

#include <CoreFoundation/CFLocale.h>

namespace Vantrell::CFLocale {

Locale::Locale()
    : mLocale(CFLocaleCopyCurrent()) {}

Locale::Locale(const Locale& other)
    : mLocale(other.mLocale) {
    CFRetain(mLocale);
}

Locale& Locale::operator=(const Locale& other) {
    if (other.mLocale != mLocale) {
        CFRetain(other.mLocale);
        CFRelease(mLocale);
        mLocale = other.mLocale;
    }
    return *this;
}

Locale::~Locale() {
    CFRelease(mLocale);
}

} // namespace Vantrell::CFLocale
