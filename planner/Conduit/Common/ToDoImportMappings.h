// PalmSafe::ToDoImportMappings: the handheld application's rules for
// importing To Do items into tasks, one per handheld To Do category: the
// task and place that imported items of the category get, and a flag of
// the rule. Stored inside the handheld application's preferences.
#pragma once

#include "Engine/RecordTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

class DataInputStream;
class DataOutputStream;

namespace PalmSafe {

class ToDoImportMappings {
public:
    static constexpr std::size_t kCategoryCount = 16;
    // The bytes of one rule in the stream: WishID, PlaceID, flag, reserved.
    static constexpr std::uint32_t kMappingSize = 18;
    static constexpr std::uint32_t kSize = kCategoryCount * kMappingSize;

    struct Mapping {
        WishID mWishID = 0;
        PlaceID mPlaceID = 0;
        bool mFlag = false;

        bool operator==(const Mapping&) const = default;
    };

    Mapping& operator[](std::size_t category) { return mMappings.at(category); }
    const Mapping& operator[](std::size_t category) const { return mMappings.at(category); }
    auto begin() { return mMappings.begin(); }
    auto end() { return mMappings.end(); }
    auto begin() const { return mMappings.begin(); }
    auto end() const { return mMappings.end(); }

    // The 16 rules in category order; the flag is true for any byte but 0,
    // the reserved byte is ignored.
    void Read(DataInputStream& stream);
    // The reserved byte is written 0.
    void Write(DataOutputStream& stream) const;

private:
    std::array<Mapping, kCategoryCount> mMappings{};
};

} // namespace PalmSafe
