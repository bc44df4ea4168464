// Vantrell::CFLocale::Locale: the user's current CFLocale, owned. Copies
// share it.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

namespace Vantrell::CFLocale {

class Locale {
public:
    // The current locale.
    Locale();

    operator CFLocaleRef() const { return mLocale.Get(); }

private:
    RetainedCFTypeRef<CFLocaleRef> mLocale;
};

} // namespace Vantrell::CFLocale
