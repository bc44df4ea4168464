// The row-height cache: each row's name is measured once per width, a
// one-line name that fits is never measured again whatever the width, a
// name with a line break is, and a renamed row is measured anew. A plain
// name that its characters' widths show to fit is not measured whole.
#include "Mac/Interface/WishList/RowHeightCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::RowHeightCache;

using MacFramework::String;

namespace {
// Ten pixels a character, lines of 12 (15 for a line with a character from
// another script): a name wraps into ceil(width needed / width) lines.
struct CountingMeasures {
    RowHeightCache MakeCache() {
        return RowHeightCache(
            [this](const String& name, float width) {
                const std::string text = name.to_utf8();
                ++mHeights[{text, int(width)}];
                const int line = text.find("\xC3\x9F") != std::string::npos ||
                                         text.find("\xE4\xB8\xAD") != std::string::npos
                                     ? 15
                                     : 12;
                const int needed = 10 * int(text.size());
                const int lines = text.find('\r') != std::string::npos
                                      ? 2
                                      : std::max(1, (needed + int(width) - 1) / int(width));
                return line * lines;
            },
            [this](const String& name) {
                ++mWidths[name.to_utf8()];
                return 10.0f * float(name.to_utf8().size());
            });
    }
    std::map<std::pair<std::string, int>, int> mHeights;
    std::map<std::string, int> mWidths;
};
} // namespace

TEST(RowHeightCache, MeasuresEachNameOncePerWidth) {
    CountingMeasures counts;
    RowHeightCache cache = counts.MakeCache();
    const String shortName = String::UTF8("Milk");         // 40 wide
    const String longName = String::UTF8("Fix the fence"); // 130 wide
    const String broken = String::UTF8("One\rTwo");
    const String foreign = String::UTF8("\xE4\xB8\xAD"); // 30 wide, a taller line

    // At 140 the long name's bound (its characters' widths with room for
    // kerning) is too wide, but the name itself fits.
    for (float width : {200.0f, 150.0f, 140.0f, 100.0f, 200.0f, 100.0f}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(cache.Height(1, shortName, width), 12);
        EXPECT_EQ(cache.Height(2, longName, width), width > 132 ? 12 : 24);
        EXPECT_EQ(cache.Height(3, broken, width), 24);
        EXPECT_EQ(cache.Height(4, foreign, width), 15) << "measured itself";
    }
    EXPECT_EQ(counts.mWidths.count("Milk"), 0U) << "bounded by its characters";
    EXPECT_EQ(counts.mWidths["i"], 1) << "each character measured once";
    EXPECT_EQ(counts.mWidths["Fix the fence"], 1) << "measured once its bound did not fit";
    EXPECT_EQ((counts.mHeights.count({"Fix the fence", 140})), 0U);
    EXPECT_EQ(counts.mHeights.count({"Milk", 150}), 0U)
        << "a fitting one-line name is not measured";
    EXPECT_EQ((counts.mHeights[{"|", 32767}]), 1) << "one plain line measured for them all";
    EXPECT_EQ((counts.mHeights[{"Fix the fence", 100}]), 1) << "a wrapped height is kept per width";
    EXPECT_EQ((counts.mHeights[{"One\rTwo", 200}]), 1);
    EXPECT_EQ((counts.mHeights[{"One\rTwo", 150}]), 1);
    EXPECT_EQ(counts.mWidths.count("One\rTwo"), 0U) << "a broken name is never one line";

    // A renamed row is measured again; an equal text in a new string is not.
    EXPECT_EQ(cache.Height(1, String::UTF8("Milk"), 200), 12);
    EXPECT_EQ(counts.mWidths.count("Milk"), 0U);
    EXPECT_EQ(cache.Height(1, String::UTF8("A much longer name for row one"), 200), 24);

    EXPECT_EQ(cache.Size(), 4U);
    cache.Trim(4);
    EXPECT_EQ(cache.Size(), 4U);
    cache.Trim(3);
    EXPECT_EQ(cache.Size(), 0U);
}

TEST(RowHeightCache, FindsEveryRowAgainInAnyOrderAsItGrows) {
    CountingMeasures counts;
    RowHeightCache cache = counts.MakeCache();
    // Keys alike in their low or high bits, and 0; each row's own name, one
    // or two lines wide at width 100 by its length.
    std::vector<std::uint64_t> keys{0};
    for (std::uint64_t i = 1; i < 700; ++i) {
        keys.push_back(i % 2 ? i << 40 : i);
    }
    std::vector<String> names;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        names.push_back(String::UTF8(std::string(5 + i % 10, char('a' + i % 26))));
    }
    auto expected = [](std::size_t i) { return 5 + i % 10 > 10 ? 24 : 12; };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(cache.Height(keys[i], names[i], 100), expected(i));
    }
    auto measurements = [&counts] {
        int total = 0;
        for (const auto& [name, count] : counts.mWidths) {
            total += count;
        }
        for (const auto& [key, count] : counts.mHeights) {
            total += count;
        }
        return total;
    };
    const int measured = measurements();
    // In order, backwards, and skipping about.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(cache.Height(keys[i], names[i], 100), expected(i)) << i;
    }
    for (std::size_t i = keys.size(); i-- > 0;) {
        ASSERT_EQ(cache.Height(keys[i], names[i], 100), expected(i)) << i;
    }
    for (std::size_t i = 0; i < keys.size(); i += 7) {
        ASSERT_EQ(cache.Height(keys[i], names[i], 100), expected(i)) << i;
    }
    EXPECT_EQ(cache.Size(), keys.size());
    EXPECT_EQ(measurements(), measured) << "nothing measured again";
}
