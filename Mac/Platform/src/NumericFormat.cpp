#include "Platform/NumericFormat.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/Locale.h"
#include "Platform/String.h"

#include <CoreFoundation/CFNumberFormatter.h>

namespace MacFramework {
namespace {
constexpr std::int32_t kCoreFoundationUnknownErr = -4960;
}

NumericFormat::NumericFormat(CFStringRef pattern)
    : mFormatter(CFNumberFormatterCreate(nullptr, Vantrell::CFLocale::Locale(),
                                         kCFNumberFormatterDecimalStyle)) {
    if (!mFormatter) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kCoreFoundationUnknownErr, __FILE__,
                                __LINE__);
    }
    CFNumberFormatterSetFormat(mFormatter, pattern);
}

NumericFormat::NumericFormat(const NumericFormat& other)
    : mFormatter(other.mFormatter) {
    CFRetain(mFormatter);
}

NumericFormat& NumericFormat::operator=(const NumericFormat& other) {
    if (other.mFormatter != mFormatter) {
        CFRetain(other.mFormatter);
        CFRelease(mFormatter);
        mFormatter = other.mFormatter;
    }
    return *this;
}

NumericFormat::~NumericFormat() {
    CFRelease(mFormatter);
}

String NumericFormat::Format(CFNumberRef number) const {
    return String::AlreadyRetained(
        CFNumberFormatterCreateStringWithNumber(nullptr, mFormatter, number));
}

} // namespace MacFramework
