// MacFramework::String and MutableString: construction and its failures,
// conversions (characters above U+FFFF through every one), comparison,
// search, assignment and the encoding values.
#include "Platform/String.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/MutableString.h"
#include "Platform/NumericFormat.h"
#include "Support/CharacterEncodingCases.h"

#include <CoreFoundation/CFNumber.h>

#include <gtest/gtest.h>

#include <climits>
#include <type_traits>

using MacFramework::MutableString;
using MacFramework::String;

namespace {
// The message of the ErrorCodeException that the call throws.
template <typename Call>
std::string FailureMessage(Call call) {
    // Another exception type passes through to the test runner. A call that throws nothing yields
    // a text that matches none of the expected messages, so a missing throw shows up as a plain
    // mismatch.
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetMessage();
    }
    return "no exception";
}

// A raw reference never becomes or replaces a String by itself: whether the
// String adopts or retains it is always spelled out, and a String hands out
// its reference only when asked.
static_assert(!std::is_convertible_v<String, CFStringRef>);
// These traits look at implicit conversion only. The explicit forms still compile, and the tests
// below use them, as in static_cast<CFStringRef>(copy).
static_assert(!std::is_convertible_v<CFStringRef, String>);
// This holds for String alone: a MutableString does accept a CFStringRef on assignment, and the
// edit test below relies on it.
static_assert(!std::is_assignable_v<String&, CFStringRef>);
static_assert(!std::is_convertible_v<const wchar_t*, String>);
static_assert(!std::is_convertible_v<std::wstring, String>);
static_assert(!std::is_convertible_v<const UniChar*, String>);
static_assert(!std::is_convertible_v<MutableString, CFMutableStringRef>);
static_assert(!std::is_convertible_v<MutableString, CFStringRef>);

// Returns 0 when nothing is thrown, so it can only tell failures apart whose code is not 0.
template <typename Call>
std::int32_t FailureCode(Call call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

// U+1F600 as a surrogate pair: 0x1F600 - 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D
// and whose lower ten bits 0x200 give 0xDE00.
const std::basic_string<UniChar> kGrinning = {0xD83D, 0xDE00};
} // namespace

TEST(String, TheEmptyStringEqualsEveryOtherEmptyString) {
    String empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, String::UTF8(""));
    // A null character pointer counts as empty text, whereas a null CFStringRef throws in the next
    // test.
    EXPECT_EQ(empty, String(static_cast<const UniChar*>(nullptr)));
    EXPECT_EQ(empty, String(std::wstring()));
    EXPECT_EQ(empty, CFSTR(""));
    // The size counts UTF-16 units, so this single character has size 2.
    EXPECT_EQ(String(kGrinning).size(), 2);
}

TEST(String, ConstructionFailuresThrowTheirMessages) {
    struct Row {
        const char* name;
        std::string message;
        std::string expected;
    };
    // The calls run while the table is being built, so each row already holds its message when the
    // loop starts. The byte 0xFF never occurs in UTF-8, and 0x80 cannot follow a plain letter
    // there, which makes both inputs undecodable.
    const Row rows[] = {
        {"null CFStringRef", FailureMessage([] { String s(static_cast<CFStringRef>(nullptr)); }),
         "nil CFStringRef passed to String::String"},
        {"null Retain", FailureMessage([] { String::Retain(nullptr); }),
         "nil CFStringRef passed to String::Retain"},
        {"null AlreadyRetained", FailureMessage([] { String::AlreadyRetained(nullptr); }),
         "nil CFStringRef passed to String::AlreadyRetained"},
        {"bad C string", FailureMessage([] { String s("\xFF", kCFStringEncodingUTF8); }),
         "CFStringCreateWithCString returned nil"},
        {"bad bytes", FailureMessage([] { String s(std::string("a\x80"), kCFStringEncodingUTF8); }),
         "CFStringCreateWithBytes returned nil"},
        {"null substring source",
         FailureMessage([] { String s(static_cast<CFStringRef>(nullptr), 0, 1); }),
         "nil CFStringRef passed to String::String"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.message, row.expected) << row.name;
    }
}

TEST(String, BytesPascalAndCStringConstructors) {
    // The length is given because the zero would otherwise end the literal after one character.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(String(withZero, kCFStringEncodingUTF8).size(), 3);
    // The leading byte is the length: 3 takes in a, b and c and leaves out the d behind them.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(String(pascal, kCFStringEncodingMacRoman), CFSTR("abc"));
    // With an explicit length the zero is an ordinary character: 4 covers a, b, the zero and c.
    EXPECT_EQ(String("ab\0cd", 4, kCFStringEncodingUTF8).size(), 4);
    // The byte 0x8E is e acute in Mac Roman, which UTF-8 writes as C3 A9.
    EXPECT_EQ(String("caf\x8E", kCFStringEncodingMacRoman), String::UTF8("caf\xC3\xA9"));
    // The arguments are start and length: three units from index 1 of Merrow are e, r, r.
    EXPECT_EQ(String(CFSTR("Merrow"), 1, 3), CFSTR("err"));
    EXPECT_EQ(String::Constant("x"), CFSTR("x"));
}

TEST(String, CharactersAboveUFFFFSurviveEveryConversion) {
    const wchar_t wide[] = L"a\U0001F600b";
    String fromWide(wide);
    EXPECT_EQ(std::basic_string<UniChar>(fromWide),
              (std::basic_string<UniChar>{u'a', 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(std::wstring(fromWide), std::wstring(wide));
    EXPECT_EQ(String(std::wstring(wide)), fromWide);

    struct Row {
        const char* name;
        CFStringEncoding encoding;
        std::string bytes;
    };
    // The UTF-8 literal is split because a b right after \x80 would be read as another hex digit.
    // The UTF-16 and UTF-32 rows state their byte lengths, 8 and 12, since they contain zeros. In
    // the two single-byte encodings one question mark stands for the whole character, not one for
    // each surrogate.
    const Row rows[] = {
        {"UTF-8", kCFStringEncodingUTF8,
         "a\xF0\x9F\x98\x80"
         "b"},
        {"UTF-16BE", kCFStringEncodingUTF16BE, std::string("\0a\xD8\x3D\xDE\x00\0b", 8)},
        {"UTF-32LE", kCFStringEncodingUTF32LE, std::string("a\0\0\0\x00\xF6\x01\0b\0\0\0", 12)},
        {"ISO Latin 1", kCFStringEncodingISOLatin1, "a?b"},
        {"Mac Roman", kCFStringEncodingMacRoman, "a?b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fromWide.to_string(row.encoding), row.bytes);
        // A row with a question mark has lost the character, so only the other rows can be
        // converted back.
        if (row.bytes.find('?') == std::string::npos) {
            EXPECT_EQ(String(row.bytes, row.encoding), fromWide);
        }
    }

    MutableString appended;
    // The same text is built from a wide pointer, a wide string and the += operator, so all three
    // must turn wide characters into UTF-16 alike.
    appended.append(L"a").append(std::wstring(L"\U0001F600"));
    appended += L"b";
    EXPECT_EQ(appended, fromWide);
    // With no translation for the key, the key itself comes back, its surrogate pair intact.
    EXPECT_EQ(String::Localized(L"\U0001F600 key", "comment"),
              String::UTF8("\xF0\x9F\x98\x80 key"));
}

TEST(String, WideTextFollowsTheSharedEncodingRule) {
    for (const CharacterEncodingCase& row : kCharacterEncodingCases) {
        SCOPED_TRACE(row.name);
        const std::wstring wide = WideTextOf(row);
        const std::u16string expected = ExpectedUnitsOf(row);
        const std::basic_string<UniChar> units(expected.begin(), expected.end());
        EXPECT_EQ(std::basic_string<UniChar>(String(wide)), units);
        EXPECT_EQ(std::basic_string<UniChar>(String(wide.c_str())), units);
        MutableString appended;
        appended.append(wide);
        EXPECT_EQ(std::basic_string<UniChar>(appended), units);
        // Values above 0x10FFFF are not Unicode characters and have no UTF-16 form, so the
        // original wide text cannot be recovered from them.
        if (row.character <= 0x10FFFF) {
            EXPECT_EQ(std::wstring(String(wide)), wide);
        }
    }
}

TEST(String, LimitedConversionKeepsWholeCharacters) {
    struct Row {
        const char* name;
        const char* utf8;
        std::uint32_t limit;
        std::string result;
        bool truncated;
    };
    // The limit counts bytes. In the first row the text needs 4 + 2 = 6 bytes, so with 5 allowed
    // the two-byte character is dropped whole and 4 remain. In the four-byte row nothing fits into
    // 3, and the z behind it is not taken instead. Empty text is complete even with a limit of 0.
    const Row rows[] = {
        {"e acute does not fit", "abcd\xC3\xA9", 5, "abcd", true},
        {"fits", "abcd", 5, "abcd", false},
        {"exactly", "abcd", 4, "abcd", false},
        {"no room", "a", 0, "", true},
        {"four-byte character", "\xF0\x9F\x98\x80z", 3, "", true},
        {"empty", "", 0, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from the opposite value makes the check fail if the conversion never sets the
        // flag.
        bool truncated = !row.truncated;
        EXPECT_EQ(String::UTF8(row.utf8).to_string(kCFStringEncodingUTF8, row.limit, truncated),
                  row.result);
        EXPECT_EQ(truncated, row.truncated);
    }
    // Longer than one 512-byte step.
    std::string longText(700, 'x');
    bool truncated = true;
    EXPECT_EQ(String::UTF8(longText).to_string(kCFStringEncodingUTF8, 1000, truncated), longText);
    EXPECT_FALSE(truncated);
    // The limit of 600 lies past the first 512 bytes, so the cut falls in the second step, after
    // 88 more. The flag is false from the call before and has to be set anew.
    EXPECT_EQ(String::UTF8(longText).to_string(kCFStringEncodingUTF8, 600, truncated).size(), 600u);
    EXPECT_TRUE(truncated);
}

TEST(String, ComparisonAndSearch) {
    String text = String::UTF8("Hello, hello WORLD");
    // The arguments are start, length and the other string; a length of -1 runs to the end of the
    // text.
    EXPECT_EQ(text.compare(7, -1, String::UTF8("hello WORLD")), 0);
    EXPECT_EQ(text.compare(7, 5, String::UTF8("hellp")), -1);
    EXPECT_EQ(text.compare_case_insensitive(13, -1, String::UTF8("world")), 0);
    // The order is by character value and respects case: A is 0x41 and a is 0x61.
    EXPECT_LT(String::UTF8("Apple"), String::UTF8("apple"));
    EXPECT_NE(String::UTF8("a"), CFSTR("A"));

    String::Range found{-1, 0};
    EXPECT_TRUE(text.find_case_insensitive(String::UTF8("WORLD"), found, 0));
    EXPECT_EQ(found.location, 13);
    EXPECT_EQ(found.length, 5);
    // Starting at 1 passes over the match at 0, so the next one, at 7, is found.
    EXPECT_TRUE(text.find_case_insensitive(String::UTF8("HELLO"), found, 1));
    EXPECT_EQ(found.location, 7);
    // The text does end in D, but a start at or past the end finds nothing and is not an error.
    EXPECT_FALSE(text.find_case_insensitive(String::UTF8("d"), found, text.size()));
    EXPECT_FALSE(text.find_case_insensitive(String::UTF8("d"), found, text.size() + 4));

    // The text occurs at 1 and at 8, and the last one counts. A location of -1 means no match.
    EXPECT_EQ(text.rfind(String::UTF8("ello")).location, 8);
    EXPECT_EQ(text.rfind(String::UTF8("bye")).location, -1);
    EXPECT_EQ(text[4], u'o');
}

TEST(String, AssignmentRetainsTheNewAndReleasesTheOld) {
    CFStringRef raw = CFStringCreateWithCString(nullptr, "shared", kCFStringEncodingUTF8);
    String held = String::Retain(raw);
    // One reference belongs to the test and one to the holder; the counts below build on these
    // two.
    EXPECT_EQ(CFGetRetainCount(raw), 2);
    String& self = held;
    held = self;
    // The temporary adds a retain of its own, which must be gone after the assignment, whether it
    // was handed over or released.
    held = String::Retain(raw);
    EXPECT_EQ(CFGetRetainCount(raw), 2) << "the same string changes no count";
    {
        String copy = held;
        EXPECT_EQ(static_cast<CFStringRef>(copy), raw);
        EXPECT_EQ(CFGetRetainCount(raw), 3);
    }
    // The holder lets go of the shared string here, leaving the test's reference, which the
    // CFRelease below gives back.
    held = String::UTF8("other");
    EXPECT_EQ(CFGetRetainCount(raw), 1);
    CFRelease(raw);
}

TEST(MutableString, EditsDoNotReachStringsCopiedFromIt) {
    MutableString text(String::UTF8("middle"));
    String snapshot = text;
    // Both edits return the string itself, so the chain turns middle into [middle] in place, while
    // the snapshot must keep the old text.
    text.prepend(CFSTR("[")) += String::UTF8("]");
    text.append("\xE9", kCFStringEncodingISOLatin1);
    EXPECT_EQ(text, String::UTF8("[middle]\xC3\xA9"));
    EXPECT_EQ(snapshot, CFSTR("middle"));
    // Erasing one unit at 0 drops the opening bracket. With no length given, the second call
    // removes everything from index 6, the closing bracket and the e acute.
    text.erase(0, 1).erase(6);
    EXPECT_EQ(text, CFSTR("middle"));
    String assigned;
    assigned = text;
    text = CFSTR("replaced");
    EXPECT_EQ(assigned, CFSTR("middle"));
    MutableString copy(text);
    copy += CFSTR("!");
    EXPECT_EQ(text, CFSTR("replaced"));
    // The bytes are decoded before the text is touched, so a failed append leaves it as it was.
    EXPECT_EQ(FailureMessage([&] { text.append("\xFF", kCFStringEncodingUTF8); }),
              "CFStringCreateWithCString returned nil");
    EXPECT_EQ(text, CFSTR("replaced"));
}

TEST(String, FormatLocalizedPathsNumbersAndURLs) {
    EXPECT_EQ(String::Format(CFSTR("%@ has %d %s"), String::UTF8("Merrow"), 3, "tasks"),
              CFSTR("Merrow has 3 tasks"));
    EXPECT_EQ(String::Localized("Not a translated text", "test"), CFSTR("Not a translated text"));
    EXPECT_EQ(String::LocalizedFromTable("Key", "NoSuchTable"), CFSTR("Key"));

    EXPECT_EQ(String::UTF8("d\xC3\xA9j\xC3\xA0/vu").AsPath(),
              std::filesystem::path("d\xC3\xA9j\xC3\xA0/vu"));
    // A path ends at the first zero, although the string itself holds all eight characters.
    EXPECT_EQ(String(std::string("cut\0here", 8), kCFStringEncodingUTF8).AsPath(),
              std::filesystem::path("cut"));

    MacFramework::NumericFormat format(CFSTR("0.00"));
    EXPECT_EQ(String(2.5, format), CFSTR("2.50"));
    EXPECT_DOUBLE_EQ(String::UTF8("7.25").ToDouble(format), 7.25);
    // Text that is no number and empty text fail with the same code; neither is read as 0.
    EXPECT_EQ(FailureCode([&] { String::UTF8("seven").ToDouble(format); }), -50);
    EXPECT_EQ(FailureCode([&] { String().ToDouble(format); }), -50);
    double half = 0.5;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
    // Formatting does not take over the number, so the test still releases it.
    EXPECT_EQ(format.Format(number), CFSTR("0.50"));
    CFRelease(number);

    // The space and both UTF-8 bytes of the e acute are escaped, but the ampersand stays, so the
    // result is not fit as a single query value.
    EXPECT_EQ(String::UTF8("a b&\xC3\xA9").EncodeURL(), CFSTR("a%20b&%C3%A9"));
}

TEST(String, EncodingValues) {
    EXPECT_EQ(String::GetSystemEncoding(), kCFStringEncodingUTF8);
    EXPECT_EQ(String::GetUnicodeUTF8Encoding(), kCFStringEncodingUTF8);
    EXPECT_EQ(String::GetWindowsLatin1Encoding(), 0x500u);
    EXPECT_EQ(String::GetWindowsCP932Encoding(), 0x420u);
    struct Row {
        int codePage;
        CFStringEncoding encoding;
    };
    // Some code pages differ only above the low 16 bits: 10007 gives 7 and 10017 gives 0x20007,
    // just as 38598 gives 0x208 and 28598 gives 0x10208. Comparing the low half alone would mix
    // them up.
    const Row rows[] = {{855, 0x413},   {866, 0x41B},   {932, 0x420},     {936, 0x630},
                        {1251, 0x502},  {1255, 0x505},  {10007, 7},       {10017, 0x20007},
                        {20866, 0xA02}, {28595, 0x205}, {28598, 0x10208}, {38598, 0x208},
                        {52936, 0xA05}};
    for (const Row& row : rows) {
        EXPECT_EQ(String::GetWindowsCPEncoding(row.codePage), row.encoding) << row.codePage;
    }
    // Code page 1252 is refused by number, although GetWindowsLatin1Encoding returns its value,
    // 0x500.
    EXPECT_EQ(FailureCode([] { String::GetWindowsCPEncoding(1252); }), -8738);
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// Every reference taken in copies, assignments, edits, formats and
// exceptions is given back: the leak checker finds nothing unreachable.
TEST(String, OwnershipLeavesNothingBehind) {
    for (int round = 0; round < 3; ++round) {
        String a = String::UTF8("retained");
        String b = a;
        // The old b is both an argument and the target, so its text must be read before the
        // assignment releases it.
        b = String::Format(CFSTR("%@ %@"), a, b);
        MutableString m(b);
        m += a;
        String c = m;
        c = String::Retain(a.Get());
        // The throw is part of the round, so that what the exception itself holds is checked as
        // well.
        try {
            String::Retain(nullptr);
        } catch (const ErrorCodeException&) {
        }
    }
    // This runs after the loop, when the strings of all rounds have been destroyed. The
    // recoverable check reports through its result and does not end the process.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
