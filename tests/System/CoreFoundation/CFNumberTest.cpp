// CFNumber conversions (lossy ones report it and still store the converted
// value), booleans and number formatters in fixed locales.
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFNumberFormatter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// Numbers are created as doubles or 64-bit integers, then read back as other types, compared, and
// sent through formatters to text and back. MakeDouble and MakeInt64 hand the caller a reference
// to release, and nearly every use puts it straight into an Owned. The conversion table is the
// exception: it holds bare references until its loop takes them over row by row. Expected values
// are exact, with no tolerance, so the inputs are chosen to have one definite answer.
CFNumberRef MakeDouble(double value) {
    return CFNumberCreate(nullptr, kCFNumberDoubleType, &value);
}
CFNumberRef MakeInt64(SInt64 value) {
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
}
} // namespace

TEST(CFNumber, GetValueReportsLossAndStoresTheConvertedValue) {
    struct Row {
        const char* name;
        // Created while the table is built and released by the loop, which must visit each row
        // exactly once: skipping a row leaks its number, and wrapping one twice releases it twice.
        CFNumberRef number;
        CFNumberType type;
        // A double holds every integer result in the table exactly, and a float widens to it
        // without change, so one field serves all target types.
        double expected;
        bool exact;
    };
    // Doubles and integers fail differently. A double beyond the target's range is clamped, so
    // 1e20 gives the largest SInt32, and NaN gives 0. An integer keeps its low bits, so 300 in 8
    // bits is 300 - 256 = 44. 2^53 + 1 lies halfway between two doubles and rounds to the even
    // one, 2^53. 0.5 is a power of two and fits a float exactly, while 0.1 loses digits.
    const Row rows[] = {
        {"fraction to int", MakeDouble(3.75), kCFNumberSInt32Type, 3, false},
        {"negative fraction", MakeDouble(-3.75), kCFNumberSInt32Type, -3, false},
        {"whole double to int", MakeDouble(12.0), kCFNumberSInt32Type, 12, true},
        {"too large for int", MakeDouble(1e20), kCFNumberSInt32Type,
         std::numeric_limits<SInt32>::max(), false},
        {"NaN to int", MakeDouble(std::nan("")), kCFNumberSInt32Type, 0, false},
        {"wraps into 8 bits", MakeInt64(300), kCFNumberSInt8Type, 44, false},
        {"fits 16 bits", MakeInt64(-32768), kCFNumberSInt16Type, -32768, true},
        {"2^53 + 1 to double", MakeInt64((1LL << 53) + 1), kCFNumberDoubleType, 9007199254740992.0,
         false},
        {"int to double", MakeInt64(7), kCFNumberFloat64Type, 7, true},
        {"0.1 to float", MakeDouble(0.1), kCFNumberFloatType, static_cast<float>(0.1), false},
        {"0.5 to float", MakeDouble(0.5), kCFNumberFloat32Type, 0.5, true},
        {"1e40 to float", MakeDouble(1e40), kCFNumberFloatType,
         std::numeric_limits<double>::infinity(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<CFNumberRef> number(row.number);
        double stored = 0;
        bool exact = false;
        // CFNumberGetValue writes through an untyped pointer, as many bytes as the type asks for.
        // Each case therefore needs a variable of just that width: a narrower one would be
        // overrun, a wider one left partly unset.
        switch (row.type) {
        case kCFNumberSInt8Type: {
            SInt8 value = 0;
            exact = CFNumberGetValue(number, row.type, &value);
            stored = value;
            break;
        }
        case kCFNumberSInt16Type: {
            SInt16 value = 0;
            exact = CFNumberGetValue(number, row.type, &value);
            stored = value;
            break;
        }
        case kCFNumberSInt32Type: {
            // Starts at -1 so that the NaN row, which expects 0, proves that a 0 was really
            // stored.
            SInt32 value = -1;
            exact = CFNumberGetValue(number, row.type, &value);
            stored = value;
            break;
        }
        case kCFNumberFloatType:
        case kCFNumberFloat32Type: {
            float value = 0;
            exact = CFNumberGetValue(number, row.type, &value);
            stored = value;
            break;
        }
        // Takes the two 64-bit floating types. A row with another integer type needs a case of its
        // own, or its bytes would be read as a double.
        default: {
            double value = 0;
            exact = CFNumberGetValue(number, row.type, &value);
            stored = value;
        }
        }
        EXPECT_EQ(exact, row.exact);
        // Plain equality also works for the 1e40 row, since infinity equals itself.
        EXPECT_EQ(stored, row.expected);
    }
}

TEST(CFNumber, EqualityAcrossKindsAndBooleans) {
    Owned<CFNumberRef> one(MakeInt64(1));
    Owned<CFNumberRef> oneDouble(MakeDouble(1.0));
    Owned<CFNumberRef> half(MakeDouble(0.5));
    EXPECT_TRUE(CFEqual(one, oneDouble));
    // Equal objects must hash alike, or a dictionary could miss the key 1 when asked with 1.0.
    EXPECT_EQ(CFHash(one), CFHash(oneDouble));
    EXPECT_FALSE(CFEqual(one, half));
    EXPECT_EQ(CFNumberCompare(half, one, nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFNumberGetType(half), kCFNumberDoubleType);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
}

TEST(CFNumberFormatter, FormatsAndParsesInTheLocale) {
    struct Row {
        const char* locale;
        double value;
        const char16_t* text;
    };
    const Row rows[] = {
        {"en_US", 1234.5, u"1,234.50"},
        {"de_DE", 1234.5, u"1.234,50"},
        {"en_US", -0.25, u"-0.25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        Owned<CFStringRef> identifier(
            CFStringCreateWithCString(nullptr, row.locale, kCFStringEncodingUTF8));
        Owned<CFLocaleRef> locale(CFLocaleCreate(nullptr, identifier));
        Owned<CFNumberFormatterRef> formatter(
            CFNumberFormatterCreate(nullptr, locale, kCFNumberFormatterDecimalStyle));
        // Overrides the decimal style's own pattern. The comma and the dot in it only mark where
        // grouping and decimal separators go; the locale supplies the characters, so de_DE prints
        // 1.234,50.
        CFNumberFormatterSetFormat(formatter, CFSTR("#,##0.00"));
        EXPECT_EQ(UnitsOf(CFNumberFormatterGetFormat(formatter)), u"#,##0.00");
        Owned<CFNumberRef> number(MakeDouble(row.value));
        Owned<CFStringRef> text(
            CFNumberFormatterCreateStringWithNumber(nullptr, formatter, number));
        EXPECT_EQ(UnitsOf(text), row.text);
        // With no range given, the entire text has to parse. The text comes from the same
        // formatter, so this closes the round trip.
        Owned<CFNumberRef> parsed(
            CFNumberFormatterCreateNumberFromString(nullptr, formatter, text, nullptr, 0));
        ASSERT_NE(parsed.get(), nullptr);
        double value = 0;
        CFNumberGetValue(parsed, kCFNumberDoubleType, &value);
        // Exact comparison holds because both values need at most two decimals, which the pattern
        // keeps, and are sums of powers of two.
        EXPECT_EQ(value, row.value);
    }
}

TEST(CFNumberFormatter, TextThatIsNotWhollyANumberGivesNull) {
    Owned<CFLocaleRef> locale(CFLocaleCreate(nullptr, CFSTR("en_US")));
    Owned<CFNumberFormatterRef> formatter(
        CFNumberFormatterCreate(nullptr, locale, kCFNumberFormatterDecimalStyle));
    for (CFStringRef text : {CFSTR(""), CFSTR("abc"), CFSTR("12abc"), CFSTR(" 12")}) {
        // Held as a bare pointer because null is expected; the release below runs only if a number
        // comes back after all.
        CFNumberRef number =
            CFNumberFormatterCreateNumberFromString(nullptr, formatter, text, nullptr, 0);
        EXPECT_EQ(number, nullptr) << UnitsOf(text).size();
        if (number) {
            CFRelease(number);
        }
    }
    // The range works both ways: it goes in covering all 5 units of "12abc" and comes back
    // covering the 2 that were parsed. With a range, trailing text is no failure.
    CFRange range = CFRangeMake(0, 5);
    Owned<CFNumberRef> prefix(
        CFNumberFormatterCreateNumberFromString(nullptr, formatter, CFSTR("12abc"), &range, 0));
    ASSERT_NE(prefix.get(), nullptr);
    EXPECT_EQ(range.length, 2);

    Owned<CFNumberRef> integer(CFNumberFormatterCreateNumberFromString(
        nullptr, formatter, CFSTR("42"), nullptr, kCFNumberFormatterParseIntegersOnly));
    // The integers-only option also decides the kind of the result: a 64-bit integer, not a
    // double.
    EXPECT_EQ(CFNumberGetType(integer), kCFNumberSInt64Type);

    // Sets a known good pattern first, so the check can tell whether the broken one (two decimal
    // points and an open quote) replaced it.
    CFNumberFormatterSetFormat(formatter, CFSTR("0.0"));
    CFNumberFormatterSetFormat(formatter, CFSTR("#,##0.0.0'"));
    EXPECT_EQ(UnitsOf(CFNumberFormatterGetFormat(formatter)), u"0.0")
        << "a pattern that does not parse changes nothing";
}

TEST(CFNumberFormatter, Styles) {
    Owned<CFLocaleRef> locale(CFLocaleCreate(nullptr, CFSTR("en_US")));
    struct Row {
        CFNumberFormatterStyle style;
        double value;
        const char16_t* text;
    };
    // No style rounds to a whole number and leaves out grouping. Percent multiplies by 100, so
    // 0.25 prints as 25%.
    const Row rows[] = {
        {kCFNumberFormatterNoStyle, 1234.6, u"1235"},
        {kCFNumberFormatterDecimalStyle, 1234.5, u"1,234.5"},
        {kCFNumberFormatterPercentStyle, 0.25, u"25%"},
        {kCFNumberFormatterSpellOutStyle, 3, u"three"},
    };
    for (const Row& row : rows) {
        Owned<CFNumberFormatterRef> formatter(CFNumberFormatterCreate(nullptr, locale, row.style));
        Owned<CFNumberRef> number(MakeDouble(row.value));
        Owned<CFStringRef> text(
            CFNumberFormatterCreateStringWithNumber(nullptr, formatter, number));
        EXPECT_EQ(UnitsOf(text), row.text);
    }
}
