// RowHeightCache: what a task list remembers of its names' heights, so that
// laying out thousands of rows again (a resize, a new order) measures only
// the names it has not seen at that width. A one-line name keeps its natural
// width: at any width it fits, its height is its one-line height, whatever
// the width. Wrapped heights are kept per width for the last few widths.
// The cache knows one font; the list clears it when the font changes.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class RowHeightCache {
public:
    // The text's height wrapped at the width.
    using MeasureHeight = std::function<std::int32_t(const MacFramework::String&, float)>;
    // The text's width on one line.
    using MeasureWidth = std::function<float(const MacFramework::String&)>;

    RowHeightCache(MeasureHeight height, MeasureWidth width)
        : mMeasureHeight(std::move(height))
        , mMeasureWidth(std::move(width)) {}

    // The name's height wrapped at the width, measured at most once per
    // name and width.
    std::int32_t Height(const MacFramework::String& name, float width);
    void Clear() { mEntries.clear(); }
    std::size_t Size() const { return mEntries.size(); }
    // Forgets everything once it holds more than the given number of names
    // (renamed and deleted tasks leave their old names behind).
    void Trim(std::size_t names) {
        if (mEntries.size() > names) {
            mEntries.clear();
        }
    }

private:
    struct Entry {
        // Whether the name is one line wide enough (no line breaks).
        bool mOneLine = false;
        float mNaturalWidth = 0;
        std::int32_t mOneLineHeight = 0;
        // (width, height), newest last.
        std::vector<std::pair<std::int32_t, std::int32_t>> mWrapped;
    };

    MeasureHeight mMeasureHeight;
    MeasureWidth mMeasureWidth;
    std::unordered_map<std::u16string, Entry> mEntries;
};
