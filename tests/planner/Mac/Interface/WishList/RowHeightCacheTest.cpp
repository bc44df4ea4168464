// The row-height cache: each name is measured once per width, a one-line
// name that fits is never measured again whatever the width, and a name with
// a line break is.
#include "Mac/Interface/WishList/RowHeightCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using MacFramework::String;

namespace {
// Ten pixels a character, lines of 12: a name wraps into ceil(width needed
// / width) lines.
struct CountingMeasures {
    RowHeightCache MakeCache() {
        return RowHeightCache(
            [this](const String& name, float width) {
                ++mHeights[{name.to_utf8(), int(width)}];
                const int needed = 10 * int(name.to_utf8().size());
                const int lines = name.to_utf8().find('\r') != std::string::npos
                                      ? 2
                                      : std::max(1, (needed + int(width) - 1) / int(width));
                return 12 * lines;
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

    for (float width : {200.0f, 150.0f, 100.0f, 200.0f, 100.0f}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(cache.Height(shortName, width), 12);
        EXPECT_EQ(cache.Height(longName, width), width > 132 ? 12 : 24);
        EXPECT_EQ(cache.Height(broken, width), 24);
    }
    EXPECT_EQ(counts.mWidths["Milk"], 1);
    EXPECT_EQ(counts.mHeights.count({"Milk", 150}), 0U)
        << "a fitting one-line name is not re-measured";
    EXPECT_EQ((counts.mHeights[{"Fix the fence", 100}]), 1) << "a wrapped height is kept per width";
    EXPECT_EQ((counts.mHeights[{"One\rTwo", 200}]), 1);
    EXPECT_EQ((counts.mHeights[{"One\rTwo", 150}]), 1);
    EXPECT_EQ(counts.mWidths.count("One\rTwo"), 0U) << "a broken name is never one line";

    EXPECT_EQ(cache.Size(), 3U);
    cache.Trim(3);
    EXPECT_EQ(cache.Size(), 3U);
    cache.Trim(2);
    EXPECT_EQ(cache.Size(), 0U);
}
