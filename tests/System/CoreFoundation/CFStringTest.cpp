// CFString's own logic: constants, comparison with and without case,
// searching, editing and formatting.
#include "Support/CharacterEncodingCases.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFRuntimeICU.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <limits>

TEST(CFString, ConstantsAreUniquedAndNeverFreed) {
    CFStringRef a = CFSTR("constant text");
    // Compares pointers, not characters: equal literals must give the very same object.
    EXPECT_EQ(a, CFSTR("constant text"));
    EXPECT_EQ(CFGetRetainCount(a), std::numeric_limits<CFIndex>::max());
    // Two releases with no retain would free an ordinary string. The constant must still be
    // readable afterwards, which the next check shows.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(UnitsOf(a), u"constant text");
    EXPECT_EQ(__CFStringMakeConstantString(nullptr), nullptr);
    // A lone 0xFF is not UTF-8, so there is no text to make a constant of.
    EXPECT_EQ(__CFStringMakeConstantString("\xFF"), nullptr);
}

TEST(CFString, CopyOfAnImmutableStringIsTheStringItself) {
    Owned<CFStringRef> text(MakeString(u"text"));
    Owned<CFStringRef> copy(CFStringCreateCopy(nullptr, text));
    EXPECT_EQ(copy.get(), text.get());
    // One count from creating the string and one from the copy, which only retained it. Both
    // owners must release.
    EXPECT_EQ(CFGetRetainCount(text), 2);

    // A maximum length of 0 means no limit.
    Owned<CFMutableStringRef> editable(CFStringCreateMutableCopy(nullptr, 0, text));
    Owned<CFStringRef> snapshot(CFStringCreateCopy(nullptr, editable));
    // An editable source has to be copied for real. Were the same object returned, the append
    // below would show through the snapshot.
    EXPECT_NE(snapshot.get(), static_cast<CFStringRef>(editable.get()));
    CFStringAppend(editable, CFSTR("!"));
    EXPECT_EQ(UnitsOf(snapshot), u"text");
}

TEST(CFStringCompare, LiteralAndCaseInsensitiveOrders) {
    struct Row {
        std::u16string a;
        std::u16string b;
        CFStringCompareFlags options;
        CFComparisonResult result;
    };
    // The "a[" row shows that the direction of folding matters. In lower case, "[" (0x5B) is below
    // "z" (0x7A), giving less-than; in upper case it would be above "Z" (0x5A), giving the
    // opposite. In the last row U+1F600 begins with the unit 0xD83D, below 0xFFFD, although its
    // code point is higher.
    const Row rows[] = {
        {u"abc", u"abc", 0, kCFCompareEqualTo},
        {u"abc", u"ABC", 0, kCFCompareGreaterThan},
        {u"abc", u"ABC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"abc", u"ABD", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {u"ab", u"abc", 0, kCFCompareLessThan},
        {u"Stra\u00dfe", u"STRASSE", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"\u00c9t\u00e9", u"\u00e9T\u00c9", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"\U00010400", u"\U00010428", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        // Folded before comparing: "[" lies between "Z" and "z".
        {u"a[", u"AZ", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {u"abc", u"AB", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
        // ASCII on one side only, where folding beyond ASCII decides.
        {u"k", u"\u212A", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"abcK", u"ABC\u212A", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"ss", u"\u00df", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {u"ab", u"AB\u00e9", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {u"AB\u00e9", u"ab", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
        {u"abd", u"ABC\u00e9", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
        {u"\u00e9", u"z", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
        // By UTF-16 units: a surrogate sorts below U+FFFD.
        {u"\U0001F600", u"\uFFFD", 0, kCFCompareLessThan},
    };
    for (const Row& row : rows) {
        Owned<CFStringRef> a(MakeString(row.a));
        Owned<CFStringRef> b(MakeString(row.b));
        EXPECT_EQ(CFStringCompare(a, b, row.options), row.result);
    }
    Owned<CFStringRef> whole(MakeString(u"xxABC"));
    // The range selects units 2 to 4 of the first string, "ABC", and is compared with the whole of
    // the second.
    EXPECT_EQ(CFStringCompareWithOptions(whole, CFSTR("abc"), CFRangeMake(2, 3),
                                         kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
}

// ICU is opened only where ASCII does not settle the answer, so that a
// program that compares and searches plain names never loads it. Run in a
// fresh process: other tests of this program open ICU.
TEST(CFStringCompareDeathTest, PlainASCIILeavesICUClosed) {
    // This style runs the program anew for the death test instead of only forking, so ICU opened
    // by an earlier test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order of steps is the test. The open state is read after the two ASCII operations and
    // before the accented text, as that text opens ICU. Reading it again at the end proves that
    // the probe can report true at all. The outcome leaves the child process as its exit code, 0
    // when both halves hold; _Exit skips the usual cleanup.
    EXPECT_EXIT(
        {
            Owned<CFStringRef> text(MakeString(u"Call the Bank about the LOAN"));
            const bool settled =
                CFStringCompare(text, CFSTR("call the bank"), kCFCompareCaseInsensitive) ==
                    kCFCompareGreaterThan &&
                CFStringFind(text, CFSTR("loan"), kCFCompareCaseInsensitive).location == 24 &&
                !CFRuntime::IsICUOpen();
            Owned<CFStringRef> accented(MakeString(u"caf\u00e9"));
            CFStringCompare(accented, CFSTR("CAFE"), kCFCompareCaseInsensitive);
            std::_Exit(settled && CFRuntime::IsICUOpen() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CFStringFind, ForwardsBackwardsAnchoredAndIgnoringCase) {
    Owned<CFStringRef> text(MakeString(u"Caf\u00e9 au lait, CAF\u00c9 noir \U00010400!"));
    struct Row {
        const char* name;
        std::u16string pattern;
        CFStringCompareFlags options;
        CFRange range;
        bool found;
        // Read only when found is true; the zeros in the other rows are fillers.
        CFRange result;
    };
    const CFRange all = CFRangeMake(0, CFStringGetLength(text));
    // The range from 1 excludes the match at 0, so the one at 14 is found, reported from the start
    // of the string and not of the range. That range also runs past the 27 units and is still
    // accepted. Anchoring ties a match to the start, or with backwards to the end: "au" occurs at
    // 5 and so misses. An empty pattern is not found.
    const Row rows[] = {
        {"literal", u"CAF", 0, all, true, {14, 3}},
        {"case-insensitive", u"caf\u00e9", kCFCompareCaseInsensitive, all, true, {0, 4}},
        {"backwards",
         u"caf\u00e9",
         kCFCompareCaseInsensitive | kCFCompareBackwards,
         all,
         true,
         {14, 4}},
        {"within a range", u"caf", kCFCompareCaseInsensitive, CFRangeMake(1, 30), true, {14, 3}},
        {"anchored miss", u"au", kCFCompareAnchored, all, false, {0, 0}},
        {"anchored at the end", u"!", kCFCompareAnchored | kCFCompareBackwards, all, true, {26, 1}},
        {"supplementary folding", u"\U00010428", kCFCompareCaseInsensitive, all, true, {24, 2}},
        {"absent", u"the", 0, all, false, {0, 0}},
        {"empty pattern", u"", 0, all, false, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<CFStringRef> pattern(MakeString(row.pattern));
        // Values that no search returns, so a result left unset cannot pass for a match.
        CFRange result{-7, -7};
        EXPECT_EQ(CFStringFindWithOptions(text, pattern, row.range, row.options, &result),
                  row.found);
        if (row.found) {
            EXPECT_EQ(result.location, row.result.location);
            EXPECT_EQ(result.length, row.result.length);
        }
    }
    // This form has no separate success flag; the location itself reports the miss.
    CFRange missing = CFStringFind(text, CFSTR("tea"), 0);
    EXPECT_EQ(missing.location, kCFNotFound);
}

// The text has 107 units: 100 of "x", five for the accented word and the space, and two for the
// surrogate pair.
TEST(CFStringFind, CaseInsensitiveInLongTextsAndPatterns) {
    // Past the short texts whose folded characters stay on the stack.
    const std::u16string text = std::u16string(100, u'x') + u"Caf\u00e9 \U00010400";
    Owned<CFStringRef> haystack(MakeString(text));
    const CFRange all = CFRangeMake(0, CFStringGetLength(haystack));
    CFRange result{-7, -7};
    Owned<CFStringRef> word(MakeString(u"CAF\u00c9 \U00010428"));
    ASSERT_TRUE(CFStringFindWithOptions(haystack, word, all, kCFCompareCaseInsensitive, &result));
    // The match is seven units long, the pair counting as two, and is given in positions of the
    // original text rather than of its folded form.
    EXPECT_EQ(result.location, 100);
    EXPECT_EQ(result.length, 7);
    Owned<CFStringRef> longPattern(MakeString(std::u16string(70, u'X') + u"CAF\u00c9"));
    ASSERT_TRUE(
        CFStringFindWithOptions(haystack, longPattern, all, kCFCompareCaseInsensitive, &result));
    // Earlier starts also match seventy times "x", but then meet another "x" where the pattern has
    // "C". Only at 30 do the seventy end at 99, just before the word at 100; the length is 70 + 4.
    EXPECT_EQ(result.location, 30);
    EXPECT_EQ(result.length, 74);
    // One unit longer than the text searched, so it cannot fit anywhere.
    Owned<CFStringRef> tooLong(MakeString(text + u"x"));
    EXPECT_FALSE(
        CFStringFindWithOptions(haystack, tooLong, all, kCFCompareCaseInsensitive, &result));
}

TEST(CFMutableString, EditsInPlaceAndCutsRangesToTheString) {
    Owned<CFMutableStringRef> text(CFStringCreateMutable(nullptr, 0));
    CFStringAppend(text, CFSTR("world"));
    CFStringInsert(text, 0, CFSTR("hello "));
    CFStringAppendCString(text, "!\xC3\xA9", kCFStringEncodingUTF8);
    CFStringAppendCString(text, "\xFF", kCFStringEncodingUTF8); // not UTF-8: nothing
    EXPECT_EQ(UnitsOf(text), u"hello world!\u00e9");
    // The replacement is longer than what it replaces, five units by seven, so the rest must move
    // up: the 13 units become 15.
    CFStringReplace(text, CFRangeMake(0, 5), CFSTR("goodbye"));
    // Only two units remain from position 13, so the length of 100 is cut to 2.
    CFStringDelete(text, CFRangeMake(13, 100));
    EXPECT_EQ(UnitsOf(text), u"goodbye world");
    // Source and destination are one object. The characters appended must be those from before the
    // call, even if growing moves the storage.
    CFStringAppend(text, text);
    EXPECT_EQ(UnitsOf(text), u"goodbye worldgoodbye world");
    CFStringReplaceAll(text, CFSTR(""));
    EXPECT_EQ(CFStringGetLength(text), 0);
}

TEST(CFStringCreateWithFormat, PrintfWithObjectsAndPositions) {
    const SInt32 fortyTwo = 42;
    Owned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &fortyTwo));
    // Ends in zero because %S takes no length.
    const UniChar wide[] = {u'w', u'i', 0};
    struct Row {
        const char* name;
        // Created while the table is built, so all the formatting is done before the first row is
        // checked. The loop releases each result.
        CFStringRef result;
        std::u16string expected;
    };
    // Arguments are narrowed as the format says: 300 with %hhd keeps its low byte, 300 - 256 = 44,
    // and -1 with %u reads as 4294967295. The LONG_MAX row expects a 64-bit long. A precision also
    // cuts objects, so %.*@ with 2 turns "abc" into "ab", and a null object prints as "(null)".
    const Row rows[] = {
        {"ints and text",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d|%5s|%-3d|%%|%s"), -7, "ab", 4,
                                  "\xC3\xA9"),
         u"-7|   ab|4  |%|\u00e9"},
        {"objects",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%@] [%@] [%@]"), CFSTR("s"),
                                  number.get(), nullptr),
         u"[s] [42] [(null)]"},
        {"positions",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%2$@ before %1$@"), CFSTR("one"),
                                  CFSTR("two")),
         u"two before one"},
        {"sizes",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%ld %hhd %u %x %llu"), LONG_MAX, 300, -1,
                                  255u, 1ull << 40),
         u"9223372036854775807 44 4294967295 ff 1099511627776"},
        {"floating",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%.2f %g %lf"), 3.14159, 0.5, 2.0),
         u"3.14 0.5 2.000000"},
        {"star width",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%*d] [%.*@]"), 4, 7, 2, CFSTR("abc")),
         u"[   7] [ab]"},
        {"unichars",
         CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%C%S%ls"), 0x263A, wide, L"\U0001F600"),
         u"\u263Awi\U0001F600"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.result, nullptr);
        EXPECT_EQ(UnitsOf(row.result), row.expected);
        CFRelease(row.result);
    }
    // A percent sign with no conversion after it fails the whole format; no text is returned.
    EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%"), 1), nullptr);
    // Arguments can only be stepped over by knowing their types, and nothing in this format tells
    // the type of the first.
    EXPECT_EQ(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%2$d"), 1, 2), nullptr)
        << "a skipped position has no type";
}

// Each shared case is tried two ways, through %ls and through the function that splits one
// character into units, so the two cannot drift apart.
TEST(CFString, WideCharactersFollowTheSharedEncodingRule) {
    for (const CharacterEncodingCase& row : kCharacterEncodingCases) {
        SCOPED_TRACE(row.name);
        const std::wstring wide = WideTextOf(row);
        Owned<CFStringRef> formatted(
            CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%ls"), wide.c_str()));
        ASSERT_NE(formatted.get(), nullptr);
        EXPECT_EQ(UnitsOf(formatted), ExpectedUnitsOf(row));

        // Both units start with a marker value. For a character of one unit the second must still
        // hold it afterwards.
        UniChar units[2] = {0x2A, 0x2A};
        const Boolean pair = CFStringGetSurrogatePairForLongCharacter(row.character, units);
        EXPECT_EQ(pair, row.units.size() == 2);
        EXPECT_EQ(units[0], row.units[0]);
        EXPECT_EQ(units[1], pair ? row.units[1] : 0x2A) << "one unit leaves the second alone";
    }
}
