// ObjectLocatorBase: which row of a list of rows of different heights lies
// at a vertical position, and where a given object's row is. Rows stack
// from 0 downward with a fixed spacing; only their bottoms are stored.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

class ObjectLocatorBase {
public:
    using ByBottom = std::map<std::int32_t, std::uint64_t>;

    // A walk over the rows in order of their bottoms.
    class const_iterator_base {
    public:
        const_iterator_base(std::int32_t spacing, std::int32_t low,
                            ByBottom::const_iterator position)
            : mSpacing(spacing)
            , mLow(low)
            , mPosition(position) {}

        std::int32_t Low() const { return mLow; }
        std::int32_t High() const { return mPosition->first; }
        std::uint64_t IDBase() const { return mPosition->second; }
        const_iterator_base& operator++() {
            mLow = mPosition->first + mSpacing;
            ++mPosition;
            return *this;
        }
        friend bool operator==(const const_iterator_base& a, const const_iterator_base& b) {
            return a.mPosition == b.mPosition;
        }

    private:
        std::int32_t mSpacing;
        std::int32_t mLow;
        ByBottom::const_iterator mPosition;
    };

    explicit ObjectLocatorBase(std::int32_t spacing)
        : mSpacing(spacing) {}

    // Records a row; an existing entry with the same key is replaced.
    void AddBase(std::int32_t bottom, std::uint64_t id);
    void clear();
    std::int32_t GetTotalHeight() const;
    // The identifier of the row holding y (0 in a gap or past the last row).
    // When some row ends below y, top and bottom receive its extent.
    std::uint64_t LocationToIDBase(std::int32_t y, std::int32_t& top, std::int32_t& bottom) const;
    std::uint64_t LocationToIDBase(std::int32_t y) const;
    // The row's top and bottom; (0, 0) for an identifier never recorded.
    std::pair<std::int32_t, std::int32_t> IDToLocationBase(std::uint64_t id) const;

    const_iterator_base begin_base() const { return {mSpacing, 0, mByBottom.begin()}; }
    const_iterator_base end_base() const { return {mSpacing, 0, mByBottom.end()}; }

private:
    std::int32_t TopOf(ByBottom::const_iterator row) const;

    ByBottom mByBottom;
    std::map<std::uint64_t, std::int32_t> mByID;
    std::int32_t mSpacing;
};
