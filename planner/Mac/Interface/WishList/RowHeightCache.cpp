#include "Mac/Interface/WishList/RowHeightCache.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <string>

namespace Vantrell::Merrow::Interface {

namespace {
// The wrapped heights kept per row: a live resize passes through many
// widths, and only the last few come back.
constexpr std::size_t kWidthsKept = 4;
// A name narrower than the width by this much is taken to fit on one line
// whatever the text engine's rounding.
constexpr float kFitMargin = 2.0f;
// Characters below this are Latin, Greek and their marks, which the list's
// fonts carry themselves: a line of them is as tall as any other such line.
// Beyond it a fallback font may make the line taller.
constexpr UniChar kPlainLimit = 0x0370;
// A shaped line may be wider than its characters side by side (kerning
// that moves a pair apart): the bound allows for it.
constexpr float kBoundFactor = 1.05f;
constexpr float kBoundSlack = 2.0f;

struct Kind {
    bool lineBreak = false;
    bool plain = true;
};

Kind KindOf(const MacFramework::String& name) {
    const std::basic_string<UniChar> units(name);
    Kind kind;
    for (UniChar c : units) {
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
            kind.lineBreak = true;
        }
        if (c >= kPlainLimit) {
            kind.plain = false;
        }
    }
    return kind;
}
} // namespace

void RowHeightCache::Measure(Entry& entry) {
    const Kind kind = KindOf(entry.mName);
    entry.mOneLine = !kind.lineBreak;
    entry.mWrapped.clear();
    if (!entry.mOneLine) {
        return;
    }
    entry.mWidthIsBound = kind.plain;
    entry.mNaturalWidth = kind.plain ? WidthBound(entry.mName) : mMeasureWidth(entry.mName);
    if (kind.plain) {
        if (mPlainLineHeight < 0) {
            mPlainLineHeight = mMeasureHeight(MacFramework::String::Constant("|"), 32767.0f);
        }
        entry.mOneLineHeight = mPlainLineHeight;
    } else {
        entry.mOneLineHeight = mMeasureHeight(entry.mName, 32767.0f);
    }
}

namespace {
// The index's smallest size; it doubles whenever it is half full.
constexpr std::size_t kMinimumSlots = 64;

std::size_t SlotOf(std::uint64_t key, std::size_t slots) {
    // Fibonacci hashing spreads keys that differ only in their high or low
    // bits; the index's size is a power of two.
    return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slots - 1);
}
} // namespace

void RowHeightCache::Forget() {
    mEntries.clear();
    mSlots.clear();
    mLast = 0;
}

void RowHeightCache::Index(std::uint64_t key, std::uint32_t entry) {
    std::size_t slot = SlotOf(key, mSlots.size());
    while (mSlots[slot].mEntry != 0) {
        slot = (slot + 1) & (mSlots.size() - 1);
    }
    mSlots[slot] = Slot{key, entry + 1};
}

RowHeightCache::Entry& RowHeightCache::Find(std::uint64_t key, bool& added) {
    added = false;
    if (mLast + 1 < mEntries.size() && mEntries[mLast + 1].mKey == key) {
        return mEntries[++mLast];
    }
    if (!mSlots.empty()) {
        for (std::size_t slot = SlotOf(key, mSlots.size()); mSlots[slot].mEntry != 0;
             slot = (slot + 1) & (mSlots.size() - 1)) {
            if (mSlots[slot].mKey == key) {
                mLast = mSlots[slot].mEntry - 1;
                return mEntries[mLast];
            }
        }
    }
    if (2 * (mEntries.size() + 1) > mSlots.size()) {
        std::vector<Slot>(std::max(kMinimumSlots, 2 * mSlots.size())).swap(mSlots);
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            Index(mEntries[i].mKey, std::uint32_t(i));
        }
    }
    mLast = mEntries.size();
    Index(key, std::uint32_t(mLast));
    mEntries.emplace_back().mKey = key;
    added = true;
    return mEntries[mLast];
}

float RowHeightCache::WidthBound(const MacFramework::String& name) {
    const std::basic_string<UniChar> units(name);
    float width = 0;
    for (UniChar c : units) {
        float& character = mCharacterWidths[c];
        if (character < 0) {
            character = mMeasureWidth(MacFramework::String(&c, 1));
        }
        width += character;
    }
    return width * kBoundFactor + kBoundSlack;
}

std::int32_t RowHeightCache::Height(std::uint64_t key, const MacFramework::String& name,
                                    float width) {
    bool added = false;
    Entry& entry = Find(key, added);
    // Names are immutable strings: the same object is the same text.
    if (added || static_cast<CFStringRef>(entry.mName) != static_cast<CFStringRef>(name)) {
        if (added || !CFEqual(entry.mName.Get(), name.Get())) {
            entry.mName = name;
            Measure(entry);
        } else {
            entry.mName = name;
        }
    }
    if (entry.mOneLine && entry.mNaturalWidth + kFitMargin <= width) {
        return entry.mOneLineHeight;
    }
    if (entry.mOneLine && entry.mWidthIsBound) {
        // The bound is too wide here: the name itself may still fit.
        entry.mNaturalWidth = mMeasureWidth(entry.mName);
        entry.mWidthIsBound = false;
        if (entry.mNaturalWidth + kFitMargin <= width) {
            return entry.mOneLineHeight;
        }
    }
    const auto key32 = static_cast<std::int32_t>(width);
    for (const auto& [cachedWidth, height] : entry.mWrapped) {
        if (cachedWidth == key32) {
            return height;
        }
    }
    const std::int32_t height = mMeasureHeight(name, width);
    if (entry.mWrapped.size() == kWidthsKept) {
        entry.mWrapped.erase(entry.mWrapped.begin());
    }
    entry.mWrapped.emplace_back(key32, height);
    return height;
}

} // namespace Vantrell::Merrow::Interface
