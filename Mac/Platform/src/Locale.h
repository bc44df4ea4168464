// Vantrell::CFLocale::Locale: the user's current CFLocale, owned. Copies
// share it.
#pragma once

#include <CoreFoundation/CFBase.h>

namespace Vantrell::CFLocale {

class Locale {
public:
    // The current locale.
    Locale();
    Locale(const Locale& other);
    Locale& operator=(const Locale& other);
    ~Locale();

    operator CFLocaleRef() const { return mLocale; }

private:
    CFLocaleRef mLocale;
};

} // namespace Vantrell::CFLocale
