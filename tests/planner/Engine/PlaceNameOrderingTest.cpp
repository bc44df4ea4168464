/*
 * Checks the case-insensitive place-name comparison and the less-than functor against one table of
 * pairs, so the two cannot drift apart. Both get each pair as UTF-8 text, Latin, Greek, Cyrillic
 * and characters beyond 16 bits among them.
 */
#include "Engine/PlaceNameLessThan.h"

#include <gtest/gtest.h>

namespace {

using MacFramework::String;
using Vantrell::Merrow::CaseInsensitiveUnicodeCompare;
using Vantrell::Merrow::PlaceNameLessThan;

struct Row {
    const char* a;
    const char* b;
    int sign;
};

TEST(PlaceNameOrderingTest, CaseDoesNotMatter) {
    const Row rows[] = {
        {"Market", "market", 0},       {"ÄRGER", "ärger", 0},   {"ΩΜΈΓΑ", "ωμέγα", 0},
        {"ЯБЛОКО", "яблоко", 0},       {"apple", "Banana", -1}, {"Banana", "apple", 1},
        {"ärger", "Über", -1},         {"ÄRGER", "über", -1},   {"банк", "Яблоко", -1},
        {"Market", "Marketplace", -1}, {"", "a", -1},           {"𝔸lpha", "𝔸LPHA", 0},
    };
    for (const Row& row : rows) {
        const int result = CaseInsensitiveUnicodeCompare(String::UTF8(row.a), String::UTF8(row.b));
        // Reduced to -1, 0 or 1, so the size of the result does not matter.
        EXPECT_EQ(row.sign, (result > 0) - (result < 0)) << row.a << " / " << row.b;
        EXPECT_EQ(row.sign < 0, PlaceNameLessThan()(String::UTF8(row.a), String::UTF8(row.b)))
            << row.a << " / " << row.b;
    }
}

} // namespace
