// RowHeightCache: what a task list remembers of its rows' heights, so that
// laying out thousands of rows again (a resize, a new order) measures only
// the names it has not seen at that width. Each row's entry holds the name
// it measured (kept alive, so the same string object means the same text); a
// renamed task is measured again. A one-line name keeps its natural width:
// at any width it fits in, its height is its one-line height. Wrapped
// heights are kept for the last few widths. The cache knows one font; the
// list clears it when the font changes.
//
// Laying out a long list for the first time would measure every name. A name
// of plain characters first gets an upper bound of its width from the
// widths of its characters, each measured once; only a name whose bound does
// not fit is measured itself.
#pragma once

#include "Platform/String.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Vantrell::Merrow::Interface {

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
        Forget();
        mPlainLineHeight = -1;
        mCharacterWidths.fill(-1.0f);
    }
    std::size_t Size() const { return mEntries.size(); }
    // Forgets everything once it holds more than the given number of rows
    // (deleted tasks leave theirs behind).
    void Trim(std::size_t rows) {
        if (mEntries.size() > rows) {
            Forget();
        }
    }

private:
    struct Entry {
        std::uint64_t mKey = 0;
        MacFramework::String mName;
        // Whether the name is one line wide enough (no line breaks).
        bool mOneLine = false;
        // The one-line width, or an upper bound of it until measured.
        float mNaturalWidth = 0;
        bool mWidthIsBound = false;
        std::int32_t mOneLineHeight = 0;
        // (width, height), newest last.
        std::vector<std::pair<std::int32_t, std::int32_t>> mWrapped;
    };

    // A place of the open-addressed index: the row's key and its entry's
    // position plus one (0 for a free place).
    struct Slot {
        std::uint64_t mKey = 0;
        std::uint32_t mEntry = 0;
    };

    void Measure(Entry& entry);
    // The row's entry; added unmeasured (with an empty name) when new.
    Entry& Find(std::uint64_t key, bool& added);
    void Index(std::uint64_t key, std::uint32_t entry);
    void Forget();
    // At least the width of the plain name on one line.
    float WidthBound(const MacFramework::String& name);

    MeasureHeight mMeasureHeight;
    MeasureWidth mMeasureWidth;
    // The entries in the order the rows were first seen, which is the
    // order a layout asks for them again: the entry after the last one
    // found is tried first, so a layout mostly walks the entries in order
    // instead of jumping through the index.
    std::vector<Entry> mEntries;
    std::vector<Slot> mSlots;
    std::size_t mLast = 0;
    // The one-line height of plain text in the font; -1 until measured.
    std::int32_t mPlainLineHeight = -1;
    // The widths of the plain characters measured so far; -1 until then.
    std::array<float, 0x0370> mCharacterWidths = [] {
        std::array<float, 0x0370> widths{};
        widths.fill(-1.0f);
        return widths;
    }();
};

} // namespace Vantrell::Merrow::Interface
