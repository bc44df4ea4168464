// Collation of wide strings.
#include "Platform/Collator.h"

#include <CoreFoundation/CFString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(Collator, SortsWithTheLocalesCollation) {
    LocaleRef swedish = nullptr;
    ASSERT_EQ(LocaleRefFromLocaleString("sv", &swedish), noErr);
    const Unicode::Collator collator(kUCCollateStandardOptions, swedish, 0);
    std::vector<std::wstring> words = {L"\u00E4ng", L"zebra", L"Apple", L"apple", L"banana"};
    std::sort(words.begin(), words.end(), collator);
    EXPECT_EQ(words,
              (std::vector<std::wstring>{L"apple", L"Apple", L"banana", L"zebra", L"\u00E4ng"}));
    // std::sort needs a strict ordering, so equal strings must compare false.
    EXPECT_FALSE(collator(L"same", L"same"));
    EXPECT_FALSE(collator(std::wstring(1, wchar_t(0x1F600)), std::wstring(1, wchar_t(0x1F600))));

    // Copies share the collator; the last one disposes of it.
    const Unicode::Collator copy = collator;
    EXPECT_TRUE(copy(L"a", L"b"));

    const Unicode::Collator caseBlind(kUCCollateStandardOptions | kUCCollateCaseInsensitiveMask,
                                      nullptr, 0);
    // Neither string sorts before the other, which is how an ordering expresses equality; one
    // direction alone would not prove it.
    EXPECT_FALSE(caseBlind(L"ABC", L"abc"));
    EXPECT_FALSE(caseBlind(L"abc", L"ABC"));
}
