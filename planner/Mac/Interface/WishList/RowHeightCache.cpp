#include "Mac/Interface/WishList/RowHeightCache.h"

#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <string>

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
    entry.mNaturalWidth = mMeasureWidth(entry.mName);
    if (kind.plain) {
        if (mPlainLineHeight < 0) {
            mPlainLineHeight = mMeasureHeight(MacFramework::String::Constant("|"), 32767.0f);
        }
        entry.mOneLineHeight = mPlainLineHeight;
    } else {
        entry.mOneLineHeight = mMeasureHeight(entry.mName, 32767.0f);
    }
}

std::int32_t RowHeightCache::Height(std::uint64_t key, const MacFramework::String& name,
                                    float width) {
    auto [found, added] = mEntries.try_emplace(key);
    Entry& entry = found->second;
    // Names are immutable strings: the same object is the same text.
    if (added || static_cast<CFStringRef>(entry.mName) != static_cast<CFStringRef>(name)) {
        if (added || !CFEqual(entry.mName, name)) {
            entry.mName = name;
            Measure(entry);
        } else {
            entry.mName = name;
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
