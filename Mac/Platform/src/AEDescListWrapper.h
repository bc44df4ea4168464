// AppleEventWrappers::DescList, an owned list descriptor ('list'), with the
// readers of its items that the program uses. Items are counted from 0 here.
#pragma once

#include "Platform/AEDescWrapper.h"

#include <cstdint>

namespace AppleEventWrappers {

class DescList : public Desc {
public:
    // A new empty list.
    DescList();
    // A copy of the list.
    explicit DescList(const AEDesc* list);
    // The event's parameter coerced to a list.
    DescList(const AEDesc* event, AEKeyword keyword);

    std::int32_t size() const;
    void push_back(const AEDesc* desc);
    // Appends an 'alis' of the alias record's bytes.
    void push_back(AliasRecord** alias);

    // Item index as a file: its 'fsrf' or, when the item cannot be coerced
    // to one, its 'fss ' made into a reference.
    void Get(std::int32_t index, FSRef& ref) const;
    void Get(std::int32_t index, std::int16_t& value) const;
    // Item index coerced to the type, 8 bytes (long date-times).
    void Get(std::int32_t index, std::int64_t& value, std::uint32_t type) const;
};

} // namespace AppleEventWrappers
