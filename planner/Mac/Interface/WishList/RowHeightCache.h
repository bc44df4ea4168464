// RowHeightCache: what a task list remembers of its rows' heights, so that
// laying out thousands of rows again (a resize, a new order) measures only
// the names it has not seen at that width. Each row's entry holds the name
// it measured (kept alive, so the same string object means the same text); a
// renamed task is measured again. A one-line name keeps its natural width:
// at any width it fits in, its height is its one-line height. Wrapped
// heights are kept for the last few widths. The cache knows one font; the
// list clears it when the font changes.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class RowHeightCache {
public:
    // The text's height wrapped at the width.
    using MeasureHeight = std::function<std::int32_t(const MacFramework::String&, float)>;
    // The text's width on one line.
    using MeasureWidth = std::function<float(const MacFramework::String&)>;

    // The one-line height is that of any text on one line in the font with
    // no character outside the font's own scripts; other names are
    // measured.
    RowHeightCache(MeasureHeight height, MeasureWidth width)
        : mMeasureHeight(std::move(height))
        , mMeasureWidth(std::move(width)) {}

    // The name's height wrapped at the width, for the row of the key,
    // measured at most once per name and width.
    std::int32_t Height(std::uint64_t key, const MacFramework::String& name, float width);
    void Clear() {
        mEntries.clear();
        mPlainLineHeight = -1;
    }
    std::size_t Size() const { return mEntries.size(); }
    // Forgets everything once it holds more than the given number of rows
    // (deleted tasks leave theirs behind).
    void Trim(std::size_t rows) {
        if (mEntries.size() > rows) {
            mEntries.clear();
        }
    }

private:
    struct Entry {
        MacFramework::String mName;
        // Whether the name is one line wide enough (no line breaks).
        bool mOneLine = false;
        float mNaturalWidth = 0;
        std::int32_t mOneLineHeight = 0;
        // (width, height), newest last.
        std::vector<std::pair<std::int32_t, std::int32_t>> mWrapped;
    };

    void Measure(Entry& entry);

    MeasureHeight mMeasureHeight;
    MeasureWidth mMeasureWidth;
    std::unordered_map<std::uint64_t, Entry> mEntries;
    // The one-line height of plain text in the font; -1 until measured.
    std::int32_t mPlainLineHeight = -1;
};
