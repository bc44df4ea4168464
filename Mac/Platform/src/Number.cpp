#include "Platform/Number.h"

#include "Platform/ErrorCodeException.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>

namespace MacFramework {
namespace {
constexpr std::int32_t kParamErr = -50;
}

Number::Number(CFNumberRef number)
    : mNumber(number) {}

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

Number::Number(CFStringRef text, CFNumberFormatterRef formatter)
    : mNumber(text && formatter
                  ? CFNumberFormatterCreateNumberFromString(nullptr, formatter, text, nullptr, 0)
                  : nullptr) {
    if (!mNumber) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kParamErr, __FILE__, __LINE__);
    }
}

Number::Number(const Number& other)
    : mNumber(other.mNumber) {
    if (mNumber) {
        CFRetain(mNumber);
    }
}

Number& Number::operator=(const Number& other) {
    if (other.mNumber != mNumber) {
        if (other.mNumber) {
            CFRetain(other.mNumber);
        }
        if (mNumber) {
            CFRelease(mNumber);
        }
        mNumber = other.mNumber;
    }
    return *this;
}

Number::~Number() {
    if (mNumber) {
        CFRelease(mNumber);
    }
}

double Number::ToDouble() const {
    double value = 0;
    if (!mNumber || !CFNumberGetValue(mNumber, kCFNumberDoubleType, &value)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kParamErr, __FILE__, __LINE__);
    }
    return value;
}

} // namespace MacFramework
