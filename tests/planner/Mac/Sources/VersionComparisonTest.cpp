// Version texts: their five parts, and their order.
#include "Mac/Sources/VersionComparison.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace {

TEST(VersionComparisonTest, ParsesTheFiveParts) {
    struct Row {
        const char* text;
        std::array<long, 5> parts;
    };
    const Row rows[] = {
        {"2.1", {2, 1, 0, 5, 0}},
        {"2.1.3b4", {2, 1, 3, 3, 4}},
        {"2.1fc2", {2, 1, 0, 4, 2}},
        {"2.1rc2", {2, 1, 0, 4, 2}},
        {"2.1.3", {2, 1, 3, 5, 0}},
        {"2.1d7", {2, 1, 0, 1, 7}},
        {"2.1a9", {2, 1, 0, 2, 9}},
        {"2.1f", {2, 1, 0, 5, 0}},
        {"2.1f3", {2, 1, 0, 5, 3}},
        // A fourth dotted number is the stage; the build follows one
        // character later.
        {"1.2.3.4", {1, 2, 3, 4, 0}},
        {"1.2.3.4-7", {1, 2, 3, 4, 7}},
        // An unknown letter leaves the stage 0 and still reads the build.
        {"2.1x5", {2, 1, 0, 0, 5}},
        // Texts that end early: what was read, a final version.
        {"3", {3, 0, 0, 5, 0}},
        {"3.", {3, 0, 0, 5, 0}},
        {"", {0, 0, 0, 5, 0}},
        {"2.1fc", {2, 1, 0, 4, 0}},
        {"2.1b", {2, 1, 0, 3, 0}},
        // Numbers beyond 32 bits are clamped, not wrapped.
        {"99999999999.1", {2147483647, 1, 0, 5, 0}},
    };
    for (const Row& row : rows) {
        // A heap copy without a terminator: reading past its end shows under
        // the address sanitizer.
        const std::string_view source(row.text);
        const std::vector<char> text(source.begin(), source.end());
        long parts[5] = {-1, -1, -1, -1, -1};
        ParseVersion(std::string_view(text.data(), text.size()), parts);
        EXPECT_EQ((std::array<long, 5>{parts[0], parts[1], parts[2], parts[3], parts[4]}),
                  row.parts)
            << row.text;
    }
}

TEST(VersionComparisonTest, OrdersVersions) {
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"2.1b3", "2.1", -1},   {"2.1fc1", "2.1rc1", 0}, {"2.1.1", "2.1", 1},
        {"2.1a9", "2.1b1", -1}, {"2.1", "2.1f", 0},      {"2.1d7", "2.1a1", -1},
        {"2.1fc2", "2.1", -1},  {"2.10", "2.9", 1},      {"3", "3.0", 0},
        {"31", "30", 1},        {"2.1", "2.1", 0},       {"1.9.9", "2.0d1", -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CompareVersions(row.a, row.b), row.order) << row.a << " vs " << row.b;
        EXPECT_EQ(CompareVersions(row.b, row.a), -row.order) << row.b << " vs " << row.a;
    }
}

} // namespace
