// MacFramework::Number and the locale wrapper.
#include "Platform/Number.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/Locale.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>

#include <gtest/gtest.h>

using MacFramework::Number;

TEST(Number, ReadsAsADoubleOrThrows) {
    EXPECT_EQ(Number(std::int16_t(-3)).ToDouble(), -3.0);
    EXPECT_EQ(Number(std::int32_t(70000)).ToDouble(), 70000.0);
    EXPECT_EQ(Number(2.25f).ToDouble(), 2.25);
    EXPECT_EQ(CFNumberGetType(Number(std::int64_t(1))), kCFNumberSInt64Type);
    try {
        // This is 9007199254740993. Doubles of this size are 2 apart, so a conversion would have
        // to round it.
        Number(std::int64_t((1LL << 53) + 1)).ToDouble();
        FAIL() << "a value a double cannot hold exactly";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -50);
    }

    Number shared(0.5);
    Number copy = shared;
    EXPECT_EQ(static_cast<CFNumberRef>(copy), static_cast<CFNumberRef>(shared));
    // One reference for each wrapper: copying retains the same CFNumber.
    EXPECT_EQ(CFGetRetainCount(shared), 2);
}

TEST(Number, ParsesTextWithAFormatter) {
    Vantrell::CFLocale::Locale locale;
    EXPECT_NE(static_cast<CFLocaleRef>(locale), nullptr);
    // A fixed locale makes the comma a thousands separator and the point a decimal one, whatever
    // the machine's settings.
    CFLocaleRef english = CFLocaleCreate(nullptr, CFSTR("en_US"));
    CFNumberFormatterRef formatter =
        CFNumberFormatterCreate(nullptr, english, kCFNumberFormatterDecimalStyle);
    EXPECT_EQ(Number(CFSTR("1,250.5"), formatter).ToDouble(), 1250.5);
    // The first text begins with a valid number, but the whole text must parse.
    for (CFStringRef text : {CFSTR("1,250.5x"), CFSTR("")}) {
        try {
            static_cast<void>(Number(text, formatter));
            ADD_FAILURE() << "parsed text that is not a number";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), -50);
        }
    }
    CFRelease(formatter);
    CFRelease(english);
}
