// MacFramework::Number: an owned CFNumber. Copies share the number.
#pragma once

#include "Platform/RetainedCFTypeRef.h"

#include <CoreFoundation/CFBase.h>

#include <cstdint>

namespace MacFramework {

class Number {
public:
    // Adopts the reference.
    explicit Number(CFNumberRef number);
    explicit Number(std::int16_t value);
    explicit Number(std::int32_t value);
    explicit Number(std::int64_t value);
    explicit Number(float value);
    explicit Number(double value);
    // The whole text parsed by the formatter; text that is not a number
    // throws ErrorCodeException with code -50.
    Number(CFStringRef text, CFNumberFormatterRef formatter);

    // Throws code -50 when the value cannot be read as a double exactly.
    double ToDouble() const;

    operator CFNumberRef() const { return mNumber.Get(); }

private:
    RetainedCFTypeRef<CFNumberRef> mNumber;
};

} // namespace MacFramework
