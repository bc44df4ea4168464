// MacFramework::NumericFormat: numbers to text with a Unicode number pattern
// (such as "#,##0.00") in the user's locale. Copies share the formatter.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

namespace MacFramework {

class String;

class NumericFormat {
public:
    // A decimal-style formatter of the current locale with the pattern.
    // Throws ErrorCodeException (-4960) when the formatter cannot be made.
    explicit NumericFormat(CFStringRef pattern);

    String Format(CFNumberRef number) const;

    operator CFNumberFormatterRef() const { return mFormatter.Get(); }

private:
    RetainedCFTypeRef<CFNumberFormatterRef> mFormatter;
};

} // namespace MacFramework
