// A signed span of minutes: the difference of two times, a period, a lead
// time, a duration or a half-life.
#pragma once

#include <cstdint>

class Minutes {
public:
    constexpr Minutes() = default;
    constexpr Minutes(std::int32_t minutes)
        : mValue(minutes) {}

    constexpr std::int32_t GetValue() const { return mValue; }
    constexpr operator std::int32_t() const { return mValue; }
    constexpr Minutes abs() const { return mValue < 0 ? Minutes(-mValue) : *this; }

private:
    std::int32_t mValue = 0;
};

// The product as Minutes, kept within the 32-bit range.
Minutes operator*(std::int32_t factor, Minutes minutes);
