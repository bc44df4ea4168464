// PlaceID32: a place ID held in 32 bits (the low half of a PlaceID), as the
// handheld application's preferences store it: one big-endian unsigned
// 32-bit integer.
#pragma once

#include "Engine/RecordTypes.h"

#include <cstdint>

class DataInputStream;
class DataOutputStream;

struct PlaceID32 {
    PlaceID32() = default;
    explicit PlaceID32(PlaceID id)
        : mValue(static_cast<std::uint32_t>(id)) {}

    // The place ID with a zero high half.
    PlaceID Get() const { return mValue; }
    bool operator==(const PlaceID32&) const = default;

    std::uint32_t mValue = 0;
};

DataInputStream& operator>>(DataInputStream& stream, PlaceID32& id);
DataOutputStream& operator<<(DataOutputStream& stream, PlaceID32 id);
