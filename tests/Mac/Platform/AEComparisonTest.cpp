// Whose-clause comparisons of descriptors: one row per operand pair and
// operator, refusals included.
#include "Platform/AEComparison.h"
#include "Platform/ErrorCodeException.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Pairs an Apple event type code with the raw bytes of its data. The bytes may contain NULs, so a
// value such as "a\0" has to be built with an explicit length; from a plain literal the string
// would stop after "a".
struct Operand {
    DescType type;
    std::string bytes;
};

// The operand's size follows T, so T must have the width its type code calls for: a bare 3 is a
// four-byte int and suits typeSInt32, while typeSInt16 and typeBoolean need T spelled out. T must
// be trivially copyable, because its object bytes are taken as they lie in memory.
template <typename T>
Operand Value(DescType type, T value) {
    return {type, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

// Length is counted in bytes, two per UTF-16 unit, in host byte order and without a terminator. A
// character beyond the BMP takes two units, so "Task " plus U+10400 gives 7 units and 14 bytes.
Operand Unicode(const std::u16string& text) {
    return {typeUnicodeText,
            std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)};
}

struct ComparisonCase {
    const char* name;
    Operand a;
    DescType comparison;
    Operand b;
    // One int can hold both kinds of outcome because the error code the rows expect is negative
    // and cannot be mistaken for 0 or 1.
    int expected; // 1 true, 0 false, or the code thrown
};

// These extremes catch an ordering done by 32-bit subtraction: kMin - 1 and kMax - (-1) both
// overflow, and a wrapped result would have the wrong sign.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Several rows pin down edge cases. "abcabc" ends with "abc" although the first match is at 0, not
// 3, so a single search from the front is not enough. An empty text does not contain an empty
// text, unlike std::string::find, which reports a match at 0.
const ComparisonCase kCases[] = {
    {"LowestLongIsLessThanOne", Value(typeSInt32, kMin), kAELessThan, Value(typeSInt32, 1), 1},
    {"LowestLongIsNotGreaterThanOne", Value(typeSInt32, kMin), kAEGreaterThan, Value(typeSInt32, 1),
     0},
    {"HighestLongIsGreaterThanMinusOne", Value(typeSInt32, kMax), kAEGreaterThan,
     Value(typeSInt32, -1), 1},
    {"ShortEqualsLong", Value<std::int16_t>(typeSInt16, 3), kAEEquals, Value(typeSInt32, 3), 1},
    {"LongEqualsItsText", Value(typeSInt32, 5), kAEGreaterThanEquals, {typeChar, "5"}, 1},
    {"TextEqualsWithoutCase", {typeChar, "abc"}, kAEEquals, Unicode(u"ABC"), 1},
    {"TextOrder", {typeUTF8Text, "abd"}, kAELessThanEquals, {typeChar, "ABC"}, 0},
    {"EndsWithSuffixSeenEarlier", {typeChar, "abcabc"}, kAEEndsWith, {typeChar, "abc"}, 1},
    {"EndsWithLongerSuffix", {typeChar, "bc"}, kAEEndsWith, {typeChar, "abc"}, 0},
    {"BeginsWith", Unicode(u"Abcabc"), kAEBeginsWith, {typeChar, "abc"}, 1},
    {"BeginsWithLaterOccurrence", {typeChar, "xabc"}, kAEBeginsWith, {typeChar, "abc"}, 0},
    {"Contains", {typeChar, "abcabc"}, kAEContains, {typeChar, "CAB"}, 1},
    {"EmptyContainsNothing", {typeChar, ""}, kAEContains, {typeChar, ""}, 0},
    {"ContainsIgnoresTheCaseOfAccentedLetters",
     Unicode(u"Crème Brûlée"),
     kAEContains,
     {typeUTF8Text, "BRÛLÉE"},
     1},
    {"AccentsAreNotIgnored", Unicode(u"Crème"), kAEContains, {typeUTF8Text, "creme"}, 0},
    {"CharactersBeyondTheBMPFoldTheirCase", Unicode(u"Task \U00010400"), kAEContains,
     Unicode(u"\U00010428"), 1},
    {"ContainsWithoutSharpSExpansion", Unicode(u"Straße"), kAEContains, {typeChar, "STRASSE"}, 0},
    // The same bytes as another type are another text: "a", NUL as 'TEXT'
    // is two characters, as 'utxt' the one letter "a".
    {"TwoByteOperandAsText", Unicode(u"abc"), kAEContains, {typeChar, std::string("a\0", 2)}, 0},
    {"SameBytesAsUnicode",
     Unicode(u"abc"),
     kAEContains,
     {typeUnicodeText, std::string("a\0", 2)},
     1},
    {"TrueAfterFalse", Value<std::uint8_t>(typeBoolean, 1), kAEGreaterThan, {typeFalse, ""}, 1},
    {"NullEqualsNull", {typeNull, ""}, kAEEquals, {typeNull, ""}, 1},
    {"NullIsNotText", {typeNull, ""}, kAEEquals, {typeChar, ""}, 0},
    {"RealNumbersAreNotCompared", Value(typeIEEE64BitFloatingPoint, 1.5), kAEGreaterThan,
     Value(typeIEEE64BitFloatingPoint, 1.0), errAEEventNotHandled},
    {"UnreadableOperand", Value(typeSInt32, 1), kAEEquals, {typeChar, "one"}, errAEEventNotHandled},
    {"UnknownOperator", Value(typeSInt32, 1), 'near', Value(typeSInt32, 1), errAEEventNotHandled},
    {"ContainsOnANumber",
     Value(typeSInt32, 12),
     kAEContains,
     {typeChar, "1"},
     errAEEventNotHandled},
};

class Comparison : public testing::TestWithParam<ComparisonCase> {};

// Builds both descriptors from the row, evaluates the operator and folds a thrown code into the
// same result, so refusals are checked like answers.
TEST_P(Comparison, GivesTheRowsResult) {
    const ComparisonCase& c = GetParam();
    AEDesc a{typeNull, nullptr};
    AEDesc b{typeNull, nullptr};
    AECreateDesc(c.a.type, c.a.bytes.data(), static_cast<Size>(c.a.bytes.size()), &a);
    AECreateDesc(c.b.type, c.b.bytes.data(), static_cast<Size>(c.b.bytes.size()), &b);
    int result = 0;
    try {
        result = AppleEventWrappers::EvaluateComparison(c.comparison, &a, &b) ? 1 : 0;
    } catch (const ErrorCodeException& e) {
        result = e.GetErrorCode();
    }
    // EXPECT rather than ASSERT lets a failing row carry on to the disposals below.
    EXPECT_EQ(result, c.expected);
    AEDisposeDesc(&a);
    AEDisposeDesc(&b);
}

// The row name becomes part of the test name, as in Rows/Comparison.GivesTheRowsResult/BeginsWith,
// so names must be unique and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Comparison, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compare returns 0 for equal operands, and 1 for the unequal pairs here. The ASSERTs all come
// before the first descriptor is created, so an early return leaves nothing to dispose.
TEST(ComparisonOfFiles, AReferenceEqualsASpecOfTheSameItem) {
    FSRef tmp{};
    FSRef root{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("/tmp"), &tmp, nullptr), noErr);
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("/"), &root, nullptr), noErr);
    FSSpec spec{};
    // Deriving the spec from the reference guarantees that both name one item, though their types
    // and bytes differ.
    ASSERT_EQ(FSGetCatalogInfo(&tmp, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
    AEDesc ref{typeNull, nullptr};
    AEDesc same{typeNull, nullptr};
    AEDesc other{typeNull, nullptr};
    AECreateDesc(typeFSRef, &tmp, sizeof tmp, &ref);
    AECreateDesc(typeFSS, &spec, sizeof spec, &same);
    AECreateDesc(typeFSRef, &root, sizeof root, &other);
    EXPECT_EQ(AppleEventWrappers::Compare(&ref, &same), 0);
    EXPECT_EQ(AppleEventWrappers::Compare(&ref, &other), 1);
    // A null operand counts as different from a file, not as an error. It owns no data, so it is
    // left out of the disposal loop.
    const AEDesc null{typeNull, nullptr};
    EXPECT_EQ(AppleEventWrappers::Compare(&ref, &null), 1);
    for (AEDesc* desc : {&ref, &same, &other}) {
        AEDisposeDesc(desc);
    }
}

} // namespace
