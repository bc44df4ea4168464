/*
 * Formats numbers through one CFNumberFormatter, made in the constructor and reused by each Format
 * call. The pattern replaces the one of the decimal style, while the locale still supplies the
 * separators.
 */
#include "Platform/NumericFormat.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/Locale.h"
#include "Platform/String.h"

#include <CoreFoundation/CFNumberFormatter.h>
#include <MacErrors.h>

namespace MacFramework {
NumericFormat::NumericFormat(CFStringRef pattern)
    : mFormatter(CFNumberFormatterCreate(nullptr, Vantrell::CFLocale::Locale(),
                                         kCFNumberFormatterDecimalStyle)) {
    if (!mFormatter) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, coreFoundationUnknownErr);
    }
    CFNumberFormatterSetFormat(mFormatter.Get(), pattern);
}

// The created string is already owned, so it is adopted without another retain.
String NumericFormat::Format(CFNumberRef number) const {
    return String::AlreadyRetained(
        CFNumberFormatterCreateStringWithNumber(nullptr, mFormatter.Get(), number));
}

} // namespace MacFramework
