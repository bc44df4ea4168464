#include "Platform/Number.h"

#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>
#include <MacErrors.h>

namespace MacFramework {
Number::Number(CFNumberRef number)
    : mNumber(number) {}

// The type constant must match the parameter's width in each of these constructors, because
// CFNumberCreate reads that many bytes through the pointer.
Number::Number(std::int16_t value)
    : mNumber(CFNumberCreate(nullptr, kCFNumberSInt16Type, &value)) {}

Number::Number(std::int32_t value)
    : mNumber(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value)) {}

Number::Number(std::int64_t value)
    : mNumber(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value)) {}

Number::Number(float value)
    : mNumber(CFNumberCreate(nullptr, kCFNumberFloatType, &value)) {}

Number::Number(double value)
    : mNumber(CFNumberCreate(nullptr, kCFNumberDoubleType, &value)) {}

// The null range asks for the whole string to parse. Null text or a null formatter skips the call
// and ends in the same exception.
Number::Number(CFStringRef text, CFNumberFormatterRef formatter)
    : mNumber(text && formatter
                  ? CFNumberFormatterCreateNumberFromString(nullptr, formatter, text, nullptr, 0)
                  : nullptr) {
    if (!mNumber) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
}

double Number::ToDouble() const {
    double value = 0;
    // CFNumberGetValue also returns false for a lossy conversion, such as the 64-bit integer
    // 9007199254740993.
    if (!mNumber || !CFNumberGetValue(mNumber.Get(), kCFNumberDoubleType, &value)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return value;
}

} // namespace MacFramework
