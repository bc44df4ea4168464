// Conversion between CFString and bytes: every encoding the system names,
// characters above U+FFFF, invalid input, loss bytes and limited buffers.
#include "System/CoreFoundation/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Each row is used both ways: its bytes are decoded and compared with its text, and its text is
// encoded and compared with its bytes. So the bytes must be the exact form the encoder writes, not
// merely one that the decoder accepts.
struct RoundTrip {
    const char* name;
    CFStringEncoding encoding;
    std::u16string text;
    // The length is kept with the data, so zero bytes inside count.
    std::string bytes;
};

// Byte strings with zeros in them pass an explicit length, because a bare literal would end at the
// first zero. U+1F600 shows the surrogate arithmetic: less 0x10000 it is 0xF600, whose upper ten
// bits give 0xD800 + 0x3D and whose lower ten give 0xDC00 + 0x200, hence D8 3D DE 00 in big-endian
// order.
const RoundTrip kRoundTrips[] = {
    {"UTF-8", kCFStringEncodingUTF8, u"a\u00e9\u20ac\U0001F600",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"UTF-16BE", kCFStringEncodingUTF16BE, u"a\U0001F600", std::string("\0a\xD8\x3D\xDE\x00", 6)},
    {"UTF-16LE", kCFStringEncodingUTF16LE, u"a\U0001F600", std::string("a\0\x3D\xD8\x00\xDE", 6)},
    {"UTF-32BE", kCFStringEncodingUTF32BE, u"\U0001F600", std::string("\0\x01\xF6\x00", 4)},
    {"UTF-32LE", kCFStringEncodingUTF32LE, u"a", std::string("a\0\0\0", 4)},
    {"Mac Roman", kCFStringEncodingMacRoman, u"\u00e9\u2020", "\x8E\xA0"},
    {"ISO Latin 1", kCFStringEncodingISOLatin1, u"\u00e9\u00ff", "\xE9\xFF"},
    {"Windows Latin 1", kCFStringEncodingWindowsLatin1, u"\u20ac\u00e9", "\x80\xE9"},
    {"ASCII", kCFStringEncodingASCII, u"plain", "plain"},
    {"Mac Cyrillic", kCFStringEncodingMacCyrillic, u"\u0416", "\x86"},
    {"Windows Cyrillic", kCFStringEncodingWindowsCyrillic, u"\u0416", "\xC6"},
    {"Windows Hebrew", kCFStringEncodingWindowsHebrew, u"\u05D0", "\xE0"},
    {"DOS Cyrillic", kCFStringEncodingDOSCyrillic, u"\u0416", "\xEA"},
    {"DOS Russian", kCFStringEncodingDOSRussian, u"\u0416", "\x86"},
    {"KOI8-R", kCFStringEncodingKOI8_R, u"\u0416", "\xF6"},
    {"ISO 8859-5", kCFStringEncodingISOLatinCyrillic, u"\u0416", "\xB6"},
    {"ISO 8859-8", kCFStringEncodingISOLatinHebrew, u"\u05D0", "\xE0"},
    {"DOS Japanese", kCFStringEncodingDOSJapanese, u"a\u3042", "a\x82\xA0"},
    {"GB 2312", kCFStringEncodingGB_2312_80, u"\u4E2D", "\xD6\xD0"},
    // ICU's HZ states the mode before the first character.
    {"HZ-GB-2312", kCFStringEncodingHZ_GB_2312, u"a\u4E2Db", "~}a~{VP~}b"},
    {"embedded zero", kCFStringEncodingUTF8, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
};

} // namespace

TEST(CFStringEncoding, EachEncodingConvertsBothWays) {
    for (const RoundTrip& row : kRoundTrips) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(CFStringIsEncodingAvailable(row.encoding));
        // The last argument is false: the bytes are not declared an external representation.
        Owned<CFStringRef> decoded(
            CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(row.bytes.data()),
                                    static_cast<CFIndex>(row.bytes.size()), row.encoding, false));
        // Fatal, so that a refused row ends the test before the null string is read.
        ASSERT_NE(decoded.get(), nullptr);
        EXPECT_EQ(UnitsOf(decoded), row.text);
        Owned<CFStringRef> text(MakeString(row.text));
        EXPECT_EQ(BytesOf(text, row.encoding, 0), row.bytes);
    }
}

// A refusal covers the whole input. Rows such as "a" followed by a stray 0x80 begin with valid
// bytes, and still no partial string may come back.
TEST(CFStringEncoding, BytesThatAreNotValidGiveNull) {
    struct Row {
        const char* name;
        CFStringEncoding encoding;
        std::string bytes;
    };
    // The bad values sit just outside what is allowed. C0 AF would decode to 0x2F, which fits in
    // one byte; ED A0 80 would be the surrogate U+D800; 00 11 00 00 is 0x110000, one past the last
    // code point. E2 82 is the start of a three-byte sequence, and 0x82 in Shift-JIS is a lead
    // byte with no second byte.
    const Row rows[] = {
        {"UTF-8 stray continuation", kCFStringEncodingUTF8, "a\x80"},
        {"UTF-8 overlong", kCFStringEncodingUTF8, "\xC0\xAF"},
        {"UTF-8 surrogate", kCFStringEncodingUTF8, "\xED\xA0\x80"},
        {"UTF-8 cut off", kCFStringEncodingUTF8, "a\xE2\x82"},
        {"ASCII high byte", kCFStringEncodingASCII, "caf\xE9"},
        {"UTF-16 odd length", kCFStringEncodingUTF16BE, std::string("\0a\0", 3)},
        {"UTF-32 beyond Unicode", kCFStringEncodingUTF32BE, std::string("\0\x11\0\0", 4)},
        {"Shift-JIS cut off", kCFStringEncodingDOSJapanese, "\x82"},
        {"unavailable encoding", 0x0B01, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFStringRef string =
            CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(row.bytes.data()),
                                    static_cast<CFIndex>(row.bytes.size()), row.encoding, false);
        EXPECT_EQ(string, nullptr);
        // Reached with a string only when the expectation above has failed. CFRelease must not be
        // given null, hence the test.
        if (string) {
            CFRelease(string);
        }
    }
}

// The mark chooses the byte order and is then dropped, so all three inputs decode to the single
// unit "a".
TEST(CFStringEncoding, GenericUnicodeReadsTheByteOrderMark) {
    const std::string bigEndian("\xFE\xFF\0a", 4);
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // written in one piece, "\xFEa" would swallow the letter.
    const std::string littleEndian("\xFF\xFE"
                                   "a\0",
                                   4);
    // These two bytes are "a" only where the low byte comes first, so this row expects a
    // little-endian machine.
    const std::string unmarked("a\0", 2); // the machine's order
    for (const std::string& bytes : {bigEndian, littleEndian, unmarked}) {
        Owned<CFStringRef> string(CFStringCreateWithBytes(
            nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
            static_cast<CFIndex>(bytes.size()), kCFStringEncodingUnicode, false));
        ASSERT_NE(string.get(), nullptr);
        EXPECT_EQ(UnitsOf(string), u"a");
    }
    Owned<CFStringRef> text(MakeString(u"a"));
    UInt8 buffer[8];
    CFIndex used = 0;
    // The true argument asks for an external representation, the form that may carry a byte order
    // mark. UTF-16BE already names its order, so just the two bytes of "a" are written.
    EXPECT_EQ(CFStringGetBytes(text, CFRangeMake(0, 1), kCFStringEncodingUTF16BE, 0, true, buffer,
                               sizeof buffer, &used),
              1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), used), std::string("\0a", 2))
        << "only the generic form carries a mark";
    CFStringGetBytes(text, CFRangeMake(0, 1), kCFStringEncodingUnicode, 0, true, buffer,
                     sizeof buffer, &used);
    // Two bytes of mark and two of "a"; the count is the same in either byte order.
    EXPECT_EQ(used, 4);
}

TEST(CFStringGetBytes, MissingCharactersBecomeTheLossByteOrStopTheConversion) {
    // Four characters in five UTF-16 units, since U+1F600 takes two. The replaced form below has
    // four bytes, the range further down five units.
    Owned<CFStringRef> text(MakeString(u"a\u4E2D\U0001F600b"));
    EXPECT_EQ(BytesOf(text, kCFStringEncodingISOLatin1, '?'), "a??b")
        << "a surrogate pair is one character and one loss byte";

    UInt8 buffer[16];
    // Starts at a value no conversion can report, so that a count left unwritten is noticed.
    CFIndex used = -1;
    // With no loss byte the conversion ends at U+4E2D, after one unit and one byte. The final "b"
    // exists in Latin 1 but is not reached, as nothing is skipped.
    CFIndex converted = CFStringGetBytes(text, CFRangeMake(0, 5), kCFStringEncodingISOLatin1, 0,
                                         false, buffer, sizeof buffer, &used);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(used, 1);

    Owned<CFStringRef> lone(MakeString(u"a\xD800z"));
    EXPECT_EQ(BytesOf(lone, kCFStringEncodingUTF8, '?'), "a?z");
    EXPECT_EQ(BytesOf(lone, kCFStringEncodingUTF16BE, 0), std::string("\0a\xD8\x00\0z", 6))
        << "UTF-16 carries a lone surrogate as it is";
}

// A loss byte is passed for every row, yet lack of room is not a loss: the character is neither
// replaced nor written in part, and the caller can go on from the returned count.
TEST(CFStringGetBytes, ConversionStopsBeforeACharacterThatDoesNotFit) {
    struct Row {
        const char* name;
        std::u16string text;
        CFStringEncoding encoding;
        // The limit in bytes given to the call, not the size of the real buffer.
        CFIndex room;
        // Counted in UTF-16 units, so a surrogate pair adds two: "pair fits" converts 3 units into
        // 5 bytes.
        CFIndex converted;
        std::string bytes;
    };
    // The HZ rows count the mode switches as part of a character's cost. "~{VP" takes 4 bytes and
    // the next character 2 more, so room for 5 stops after one. With 8, "~{VPND" takes 6, but "a"
    // needs "~}a", which would make 9.
    const Row rows[] = {
        {"two-byte e", u"abcd\u00e9", kCFStringEncodingUTF8, 5, 4, "abcd"},
        {"fits exactly", u"abcd\u00e9", kCFStringEncodingUTF8, 6, 5, "abcd\xC3\xA9"},
        {"pair needs four", u"a\U0001F600", kCFStringEncodingUTF8, 4, 1, "a"},
        {"pair fits", u"a\U0001F600", kCFStringEncodingUTF8, 5, 3, "a\xF0\x9F\x98\x80"},
        {"no room", u"a", kCFStringEncodingUTF8, 0, 0, ""},
        {"shift-JIS pair of bytes", u"a\u3042", kCFStringEncodingDOSJapanese, 2, 1, "a"},
        {"HZ with its mode switch", u"\u4E2D\u6587a", kCFStringEncodingHZ_GB_2312, 5, 1, "~{VP"},
        {"HZ switching back", u"\u4E2D\u6587a", kCFStringEncodingHZ_GB_2312, 8, 2, "~{VPND"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<CFStringRef> text(MakeString(row.text));
        // Larger than any row's room, so writing past the limit shows up as a wrong count or wrong
        // bytes rather than as damage to the stack.
        UInt8 buffer[32];
        CFIndex used = -1;
        CFIndex converted = CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)),
                                             row.encoding, '?', false, buffer, row.room, &used);
        EXPECT_EQ(converted, row.converted);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), used), row.bytes);
    }
}

// Each call has to state its mode anew, as the pieces are simply put end to end. The first is
// "~}a", because "~{VP" would make seven bytes; the second is "~{VPND", exactly six.
TEST(CFStringGetBytes, PiecesOfAStatefulEncodingJoinUp) {
    const std::u16string original = u"a\u4E2D\u6587b\u4E2Dcd";
    Owned<CFStringRef> text(MakeString(original));
    std::string joined;
    for (CFIndex position = 0; position < CFStringGetLength(text);) {
        // Small enough to force several calls, but large enough for the costliest single character
        // here, four bytes with its switch, so that each call can make progress.
        UInt8 buffer[6];
        CFIndex used = 0;
        CFIndex converted =
            CFStringGetBytes(text, CFRangeMake(position, CFStringGetLength(text) - position),
                             kCFStringEncodingHZ_GB_2312, 0, false, buffer, sizeof buffer, &used);
        // Also guards the loop: with nothing converted, position would stand still and the loop
        // would not end.
        ASSERT_GT(converted, 0);
        joined.append(reinterpret_cast<char*>(buffer), used);
        // Advances by units of text, not by the bytes written.
        position += converted;
    }
    Owned<CFStringRef> decoded(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(joined.data()), static_cast<CFIndex>(joined.size()),
        kCFStringEncodingHZ_GB_2312, false));
    ASSERT_NE(decoded.get(), nullptr);
    EXPECT_EQ(UnitsOf(decoded), original);
}

// Without a buffer the capacity of 0 is no limit: all three units are counted, two bytes for
// U+00E9 and four for the surrogate pair.
TEST(CFStringGetBytes, ANullBufferMeasuresTheWholeRange) {
    Owned<CFStringRef> text(MakeString(u"\u00e9\U0001F600"));
    CFIndex used = 0;
    EXPECT_EQ(CFStringGetBytes(text, CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                               &used),
              3);
    EXPECT_EQ(used, 6);
}

// The name holds the same accented letter in both forms, "e" with a combining U+0301 and the
// single U+00E9, so normalizing in either direction would change the bytes.
TEST(CFStringFileSystemRepresentation, IsPlainUTF8) {
    Owned<CFStringRef> name(MakeString(u"Cafe\u0301 \u00e9t\u00e9"));
    char buffer[64];
    ASSERT_TRUE(CFStringGetFileSystemRepresentation(name, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Cafe\xCC\x81 \xC3\xA9t\xC3\xA9") << "no decomposition or composition";
    // Five bytes would hold "Cafe" and its terminator, but a name cut short is a failure, not a
    // partial success.
    EXPECT_FALSE(CFStringGetFileSystemRepresentation(name, buffer, 5));
    // A lone surrogate has no UTF-8 form, and here it is refused instead of replaced.
    Owned<CFStringRef> lone(MakeString(u"a\xDC00"));
    EXPECT_FALSE(CFStringGetFileSystemRepresentation(lone, buffer, sizeof buffer));
}

// Converters are kept open between strings, one set per thread: each
// conversion must start in the initial state whatever the one before left
// (a shift into two-byte mode, a failure halfway), and threads converting at
// once must not disturb each other.
TEST(CFStringEncoding, KeptConvertersStartEachStringAfreshOnEveryThread) {
    struct Row {
        const char* name;
        CFStringEncoding encoding;
        std::string bytes;
        const char16_t* text; // null: the bytes are refused
    };
    // The order matters, as a row may leave behind the state that the next must not see. If
    // two-byte mode survived the first row, "VP" would again read as U+4E2D; if the lead byte 0x82
    // were kept, 0xB1 would become its second byte instead of U+FF71.
    const Row rows[] = {
        {"HZ left in two-byte mode", kCFStringEncodingHZ_GB_2312, "~{VP", u"\u4E2D"},
        {"HZ read afresh", kCFStringEncodingHZ_GB_2312, "VP", u"VP"},
        {"Shift-JIS cut off", kCFStringEncodingDOSJapanese, "\x82", nullptr},
        {"Shift-JIS after a failure", kCFStringEncodingDOSJapanese, "\xB1", u"\uFF71"},
        {"Mac Roman", kCFStringEncodingMacRoman, "caf\x8E", u"caf\u00e9"},
        {"ASCII high byte", kCFStringEncodingASCII, "\xE9", nullptr},
        {"ASCII", kCFStringEncodingASCII, "plain", u"plain"},
    };
    // Gathers the names of failed rows instead of asserting, so that the same code serves the main
    // thread and the workers, and the results are judged after the join.
    auto convertAll = [&rows](int rounds) {
        std::vector<std::string> failures;
        for (int round = 0; round < rounds; ++round) {
            for (const Row& row : rows) {
                Owned<CFStringRef> decoded(CFStringCreateWithBytes(
                    nullptr, reinterpret_cast<const UInt8*>(row.bytes.data()),
                    static_cast<CFIndex>(row.bytes.size()), row.encoding, false));
                // The pointer is tested before the units are read, so a row refused by mistake is
                // reported rather than dereferenced.
                const bool right = row.text ? decoded.get() && UnitsOf(decoded) == row.text
                                            : decoded.get() == nullptr;
                if (!right)
                    failures.push_back(row.name);
            }
            // Writing is checked after the reads of the same encoding; the result must again begin
            // with "~}".
            Owned<CFStringRef> mixed(MakeString(u"a\u4E2Db"));
            if (BytesOf(mixed, kCFStringEncodingHZ_GB_2312, 0) != "~}a~{VP~}b")
                failures.push_back("HZ written");
        }
        return failures;
    };

    // One round on a single thread comes first, so a row that is wrong in itself can be told from
    // trouble between threads.
    EXPECT_EQ(convertAll(1), std::vector<std::string>());
    // One slot for each thread, so the workers share no result and need no lock.
    std::vector<std::string> results[4];
    {
        std::vector<std::thread> threads;
        for (auto& result : results)
            threads.emplace_back([&result, &convertAll] { result = convertAll(200); });
        // Joining is required before the vector goes, since destroying a joinable thread ends the
        // program, and before the results are read below.
        for (auto& thread : threads)
            thread.join();
    }
    for (const auto& result : results)
        EXPECT_EQ(result, std::vector<std::string>());
}
