#include "Interface/Controls/ObjectLocatorBase.h"

#include <algorithm>

void ObjectLocatorBase::AddBase(std::int32_t bottom, std::uint64_t id) {
    // The identifier index holds positions in the order of addition: it
    // stays right as long as each position gets the identifier it had.
    if (mAddedCount < mAdded.size()) {
        if (mAdded[mAddedCount].mID != id) {
            mIndexValid = false;
        }
        mAdded[mAddedCount] = Row{bottom, id};
    } else {
        mAdded.push_back(Row{bottom, id});
        mIndexValid = false;
    }
    ++mAddedCount;

    // Rows are most often added from the top down.
    if (mRowCount == 0 || mRows[mRowCount - 1].mBottom < bottom) {
        if (mRowCount < mRows.size()) {
            mRows[mRowCount] = Row{bottom, id};
        } else {
            mRows.push_back(Row{bottom, id});
        }
        ++mRowCount;
        return;
    }
    mRows.resize(mRowCount);
    auto position =
        std::lower_bound(mRows.begin(), mRows.end(), bottom,
                         [](const Row& row, std::int32_t b) { return row.mBottom < b; });
    if (position != mRows.end() && position->mBottom == bottom) {
        position->mID = id;
        return;
    }
    mRows.insert(position, Row{bottom, id});
    ++mRowCount;
}

void ObjectLocatorBase::clear() {
    mRowCount = 0;
    mAddedCount = 0;
}

std::int32_t ObjectLocatorBase::GetTotalHeight() const {
    return mRowCount == 0 ? 0 : mRows[mRowCount - 1].mBottom;
}

std::int32_t ObjectLocatorBase::TopOf(std::size_t row) const {
    return row == 0 ? 0 : mRows[row - 1].mBottom + mSpacing;
}

std::size_t ObjectLocatorBase::FindBottom(std::int32_t bottom) const {
    const Row* begin = mRows.data();
    const Row* end = begin + mRowCount;
    const Row* found = std::lower_bound(
        begin, end, bottom, [](const Row& row, std::int32_t b) { return row.mBottom < b; });
    return found != end && found->mBottom == bottom ? std::size_t(found - begin) : mRowCount;
}

std::uint64_t ObjectLocatorBase::LocationToIDBase(std::int32_t y, std::int32_t& top,
                                                  std::int32_t& bottom) const {
    const Row* begin = mRows.data();
    const Row* end = begin + mRowCount;
    const Row* row =
        std::upper_bound(begin, end, y, [](std::int32_t v, const Row& r) { return v < r.mBottom; });
    if (row == end) {
        return 0;
    }
    bottom = row->mBottom;
    top = TopOf(std::size_t(row - begin));
    return y >= top ? row->mID : 0;
}

std::uint64_t ObjectLocatorBase::LocationToIDBase(std::int32_t y) const {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    return LocationToIDBase(y, top, bottom);
}

void ObjectLocatorBase::BuildIndex() const {
    mIndex.clear();
    mIndex.reserve(mAddedCount);
    for (std::size_t i = 0; i < mAddedCount; ++i) {
        mIndex.emplace_back(mAdded[i].mID, i);
    }
    // Sorted by identifier, then position: the last of a run is the
    // identifier's latest row.
    std::sort(mIndex.begin(), mIndex.end());
    mIndex.erase(mIndex.begin(),
                 std::unique(mIndex.rbegin(), mIndex.rend(), [](const auto& a, const auto& b) {
                     return a.first == b.first;
                 }).base());
    mIndexCount = mAddedCount;
    mIndexValid = true;
}

std::pair<std::int32_t, std::int32_t> ObjectLocatorBase::IDToLocationBase(std::uint64_t id) const {
    // A layout with fewer rows may have dropped an identifier's latest row
    // and kept an earlier one; one with more rows has rows the index lacks,
    // even where each of them has the identifier it had before.
    if (!mIndexValid || mAddedCount != mIndexCount) {
        BuildIndex();
    }
    auto found = std::lower_bound(mIndex.begin(), mIndex.end(), id,
                                  [](const std::pair<std::uint64_t, std::size_t>& entry,
                                     std::uint64_t v) { return entry.first < v; });
    if (found == mIndex.end() || found->first != id) {
        return {0, 0};
    }
    const std::int32_t bottom = mAdded[found->second].mBottom;
    const std::size_t row = FindBottom(bottom);
    return {row == mRowCount ? 0 : TopOf(row), bottom};
}
