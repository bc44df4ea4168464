// Unicode collation: the options and locales the collator is made with
// change the order as the system's collation would.
#include <CoreServices/UnicodeUtilities.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The order of a against b (-1, 0, 1) under a collator for the locale.
SInt32 Order(const char* localeName, UCCollateOptions options, std::u16string a, std::u16string b) {
    LocaleRef locale = nullptr;
    if (localeName != nullptr) {
        EXPECT_EQ(LocaleRefFromLocaleString(localeName, &locale), noErr);
    }
    CollatorRef collator = nullptr;
    EXPECT_EQ(UCCreateCollator(locale, 0, options, &collator), noErr);
    Boolean equivalent = false;
    SInt32 order = 99;
    EXPECT_EQ(UCCompareText(collator, reinterpret_cast<const UniChar*>(a.data()),
                            static_cast<UniCharCount>(a.size()),
                            reinterpret_cast<const UniChar*>(b.data()),
                            static_cast<UniCharCount>(b.size()), &equivalent, &order),
              noErr);
    EXPECT_EQ(equivalent != 0, order == 0);
    EXPECT_EQ(UCDisposeCollator(&collator), noErr);
    EXPECT_EQ(collator, nullptr);
    return order;
}

TEST(UnicodeCollation, OptionsAndLocales) {
    const UCCollateOptions standard = kUCCollateStandardOptions;
    EXPECT_EQ(Order("en", standard, u"apple", u"Banana"), -1);
    EXPECT_EQ(Order("en", standard, u"same", u"same"), 0);
    EXPECT_EQ(Order("en", standard, u"", u"a"), -1);
    // Case counts unless the options ignore it.
    EXPECT_NE(Order("en", standard, u"abc", u"ABC"), 0);
    EXPECT_EQ(Order("en", standard | kUCCollateCaseInsensitiveMask, u"abc", u"ABC"), 0);
    EXPECT_EQ(Order("en", standard | kUCCollateCaseInsensitiveMask, u"r\u00E9sum\u00E9", u"resume"),
              1);
    EXPECT_EQ(Order("en",
                    standard | kUCCollateCaseInsensitiveMask | kUCCollateDiacritInsensitiveMask,
                    u"R\u00E9sum\u00E9", u"resume"),
              0);
    // Composed and decomposed forms are equal.
    EXPECT_EQ(Order("en", standard, u"\u00E9", u"e\u0301"), 0);
    // Digits as numbers.
    EXPECT_EQ(Order("en", standard, u"file10", u"file2"), -1);
    EXPECT_EQ(Order("en", standard | kUCCollateDigitsAsNumberMask, u"file10", u"file2"), 1);
    // Punctuation is ignored unless it is significant.
    EXPECT_EQ(Order("en", standard, u"co-op", u"coop"), 0);
    EXPECT_NE(Order("en", standard | kUCCollatePunctuationSignificantMask, u"co-op", u"coop"), 0);
    // The locale decides where letters go: Swedish sorts \u00E4 after z.
    EXPECT_EQ(Order("de", standard, u"\u00E4", u"z"), -1);
    EXPECT_EQ(Order("sv", standard, u"\u00E4", u"z"), 1);
    // The user's locale.
    EXPECT_EQ(Order(nullptr, standard, u"a", u"b"), -1);
}

TEST(UnicodeCollation, BadArguments) {
    LocaleRef locale = nullptr;
    EXPECT_NE(LocaleRefFromLocaleString("", &locale), noErr);
    EXPECT_NE(LocaleRefFromLocaleString(nullptr, &locale), noErr);
    LocaleRef first = nullptr;
    LocaleRef second = nullptr;
    ASSERT_EQ(LocaleRefFromLocaleString("sv", &first), noErr);
    ASSERT_EQ(LocaleRefFromLocaleString("sv", &second), noErr);
    EXPECT_EQ(first, second);
    CollatorRef collator = nullptr;
    EXPECT_NE(UCDisposeCollator(&collator), noErr);
}

} // namespace
