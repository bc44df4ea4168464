#include "Mac/Interface/WishList/RowHeightCache.h"

#include <algorithm>

namespace {
// The wrapped heights kept per name: a live resize passes through many
// widths, and only the last few come back.
constexpr std::size_t kWidthsKept = 4;
// A name narrower than the width by this much is taken to fit on one line
// whatever the text engine's rounding.
constexpr float kFitMargin = 2.0f;

std::u16string KeyOf(const MacFramework::String& name) {
    const std::basic_string<UniChar> units = name;
    return std::u16string(units.begin(), units.end());
}

bool HasLineBreak(const std::u16string& text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
    });
}
} // namespace

std::int32_t RowHeightCache::Height(const MacFramework::String& name, float width) {
    std::u16string key = KeyOf(name);
    auto [found, added] = mEntries.try_emplace(std::move(key));
    Entry& entry = found->second;
    if (added) {
        entry.mOneLine = !HasLineBreak(found->first);
        if (entry.mOneLine) {
            entry.mNaturalWidth = mMeasureWidth(name);
            entry.mOneLineHeight = mMeasureHeight(name, 32767.0f);
        }
    }
    if (entry.mOneLine && entry.mNaturalWidth + kFitMargin <= width) {
        return entry.mOneLineHeight;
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
