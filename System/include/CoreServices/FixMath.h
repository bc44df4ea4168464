// Fixed-point numbers: Fixed is 16.16, Fract is 2.30. Products and
// conversions round to the nearest unit and saturate at the type's ends.
#pragma once

#include <MacTypes.h>

#include <cmath>
#include <cstdint>
#include <limits>

using Fixed = SInt32;
using Fract = SInt32;

struct FixedPoint {
    Fixed x;
    Fixed y;
};

enum : Fixed { fixed1 = 0x00010000 };
enum : Fract { fract1 = 0x40000000 };

namespace FixMathDetail {
inline SInt32 Saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<SInt32>::max())) {
        return std::numeric_limits<SInt32>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<SInt32>::min())) {
        return std::numeric_limits<SInt32>::min();
    }
    return static_cast<SInt32>(std::lround(value));
}
} // namespace FixMathDetail

inline Fixed FixMul(Fixed a, Fixed b) {
    return FixMathDetail::Saturate(static_cast<double>(a) * b / 65536.0);
}
inline Fixed Long2Fix(SInt32 value) {
    return FixMathDetail::Saturate(static_cast<double>(value) * 65536.0);
}
inline Fixed X2Fix(double value) {
    return FixMathDetail::Saturate(value * 65536.0);
}
inline double Fix2X(Fixed value) {
    return value / 65536.0;
}
inline Fract X2Frac(double value) {
    return FixMathDetail::Saturate(value * 1073741824.0);
}
inline double Frac2X(Fract value) {
    return value / 1073741824.0;
}
inline Fract Fix2Frac(Fixed value) {
    return FixMathDetail::Saturate(static_cast<double>(value) * 16384.0);
}
inline Fixed Frac2Fix(Fract value) {
    return FixMathDetail::Saturate(value / 16384.0);
}
// The cosine and sine of an angle in radians given as Fixed.
inline Fract FracCos(Fixed radians) {
    return X2Frac(std::cos(Fix2X(radians)));
}
inline Fract FracSin(Fixed radians) {
    return X2Frac(std::sin(Fix2X(radians)));
}
