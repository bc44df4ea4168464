// ObjectLocatorBase: which row of a list of rows of different heights lies
// at a vertical position, and where a given object's row is. Rows stack
// from 0 downward with a fixed spacing; only their bottoms are stored.
//
// A list lays its rows out again often (every step of a live resize), with
// the same objects in the same order and only the bottoms moved. The rows
// are kept in flat arrays that clear() empties without freeing, and the
// index from identifier to row stays valid while each row is added with the
// identifier it had before, so such a layout allocates nothing and sorts
// nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class ObjectLocatorBase {
public:
    struct Row {
        std::int32_t mBottom;
        std::uint64_t mID;
    };

    // A walk over the rows in order of their bottoms.
    class const_iterator_base {
    public:
        const_iterator_base(std::int32_t spacing, std::int32_t low, const Row* position)
            : mSpacing(spacing)
            , mLow(low)
            , mPosition(position) {}

        std::int32_t Low() const { return mLow; }
        std::int32_t High() const { return mPosition->mBottom; }
        std::uint64_t IDBase() const { return mPosition->mID; }
        const_iterator_base& operator++() {
            mLow = mPosition->mBottom + mSpacing;
            ++mPosition;
            return *this;
        }
        friend bool operator==(const const_iterator_base& a, const const_iterator_base& b) {
            return a.mPosition == b.mPosition;
        }

    private:
        std::int32_t mSpacing;
        std::int32_t mLow;
        const Row* mPosition;
    };

    explicit ObjectLocatorBase(std::int32_t spacing)
        : mSpacing(spacing) {}

    // Records a row; an existing entry with the same key is replaced. An
    // identifier recorded twice is found at its later row.
    void AddBase(std::int32_t bottom, std::uint64_t id);
    void clear();
    std::int32_t GetTotalHeight() const;
    // The identifier of the row holding y (0 in a gap or past the last row).
    // When some row ends below y, top and bottom receive its extent.
    std::uint64_t LocationToIDBase(std::int32_t y, std::int32_t& top, std::int32_t& bottom) const;
    std::uint64_t LocationToIDBase(std::int32_t y) const;
    // The row's top and bottom; (0, 0) for an identifier never recorded.
    std::pair<std::int32_t, std::int32_t> IDToLocationBase(std::uint64_t id) const;

    const_iterator_base begin_base() const { return {mSpacing, 0, mRows.data()}; }
    const_iterator_base end_base() const { return {mSpacing, 0, mRows.data() + mRowCount}; }

private:
    std::int32_t TopOf(std::size_t row) const;
    // The row whose bottom is the given one, or mRowCount.
    std::size_t FindBottom(std::int32_t bottom) const;
    void BuildIndex() const;

    // The rows by bottom; only the first mRowCount are current.
    std::vector<Row> mRows;
    std::size_t mRowCount = 0;
    // Every row added since clear(), in the order added; only the first
    // mAddedCount are current.
    std::vector<Row> mAdded;
    std::size_t mAddedCount = 0;
    // (identifier, position in mAdded of its latest row), sorted; valid
    // only while mIndexValid.
    mutable std::vector<std::pair<std::uint64_t, std::size_t>> mIndex;
    mutable bool mIndexValid = true;
    // The rows added when the index was built.
    mutable std::size_t mIndexCount = 0;
    std::int32_t mSpacing;
};
