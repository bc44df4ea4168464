/*
 * Keeps rows in two maps, bottom to identifier and identifier to bottom, filled together by
 * AddBase and emptied together by clear. Lookups by position search the first; lookups by
 * identifier go through the second and then the first to derive the top.
 */
#include "Interface/ObjectLocatorBase.h"

void ObjectLocatorBase::AddBase(std::int32_t bottom, std::uint64_t id) {
    mByBottom[bottom] = id;
    mByID[id] = bottom;
}

void ObjectLocatorBase::clear() {
    mByBottom.clear();
    mByID.clear();
}

std::int32_t ObjectLocatorBase::GetTotalHeight() const {
    return mByBottom.empty() ? 0 : mByBottom.rbegin()->first;
}

// With spacing 2 and bottoms 10 and 25, the second row's top is 12.
std::int32_t ObjectLocatorBase::TopOf(ByBottom::const_iterator row) const {
    return row == mByBottom.begin() ? 0 : std::prev(row)->first + mSpacing;
}

std::uint64_t ObjectLocatorBase::LocationToIDBase(std::int32_t y, std::int32_t& top,
                                                  std::int32_t& bottom) const {
    // A bottom is exclusive: with those rows, y = 10 finds the second row but lies above its top,
    // so the answer is 0.
    auto row = mByBottom.upper_bound(y);
    if (row == mByBottom.end()) {
        return 0;
    }
    bottom = row->first;
    top = TopOf(row);
    return y >= top ? row->second : 0;
}

std::uint64_t ObjectLocatorBase::LocationToIDBase(std::int32_t y) const {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    return LocationToIDBase(y, top, bottom);
}

std::pair<std::int32_t, std::int32_t> ObjectLocatorBase::IDToLocationBase(std::uint64_t id) const {
    auto found = mByID.find(id);
    if (found == mByID.end()) {
        return {0, 0};
    }
    std::int32_t bottom = found->second;
    auto row = mByBottom.find(bottom);
    return {row == mByBottom.end() ? 0 : TopOf(row), bottom};
}
