// Text encodings: the handheld numbers, fallbacks, names, and the
// converters to and from UTF-16 with their bounded form.
#include "Platform/TextEncoding.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FromUnicode.h"
#include "Platform/String.h"
#include "Platform/ToUnicode.h"

#include <gtest/gtest.h>

using Vantrell::FromUnicode;
using Vantrell::TextEncoding;
using Vantrell::ToUnicode;
using Vantrell::UTF16String;

namespace {

// Returns 0 when nothing is thrown, so callers expect a code other than 0. Each exception caught
// must also carry the type kUnknown; a mismatch is recorded as a failure, but the code is still
// returned.
template <typename Call>
std::int32_t FailureCode(Call call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorType(), ErrorCodeException::kUnknown);
        return e.GetErrorCode();
    }
    return 0;
}

// Copies unit by unit over the whole length, so zeros inside the text survive if the argument was
// built with an explicit length.
UTF16String U(const std::u16string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(TextEncoding, PalmNumbers) {
    struct Case {
        unsigned char id;
        std::uint32_t value;
    };
    // Several numbers may share an encoding, as 5 and 8 do. Number 20 gives 0, the value of a
    // default TextEncoding too, so a value of 0 does not signal an unknown number.
    const Case cases[] = {
        {1, 0x600},      {2, 0x201},       {3, 0x500}, // no Palm variant of code page 1252 here
        {5, 0x420},                                    // nor of code page 932
        {6, 0x08000100},                               // UTF-8
        {8, 0x420},      {9, 0x100},       {20, 0x0},     {45, 0x98},       {52, 0x206},
        {71, 0x10208},   {76, 0x10000100}, {80, 0x20A03}, {88, 0x0C000100}, {89, 0x830},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        EXPECT_EQ(TextEncoding::Palm(c.id).GetValue(), c.value);
    }
    // Unknown numbers throw instead of falling back to a default; the list takes in both ends of
    // the byte range and gaps between known numbers.
    for (int id : {0, 11, 29, 50, 62, 63, 65, 74, 78, 87, 90, 200, 255}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FailureCode([&] { TextEncoding::Palm(static_cast<unsigned char>(id)); }), -8738);
    }
}

TEST(TextEncoding, FallbacksAndAvailability) {
    EXPECT_EQ(TextEncoding().GetValue(), 0u);
    const TextEncoding macArabic(0x4, 0, 0);
    const TextEncoding viscii(0xA07, 0, 0);
    EXPECT_FALSE(macArabic.IsAvailable());
    EXPECT_TRUE(TextEncoding::UTF8().IsAvailable());
    // If none of the candidates is available, the first one comes back, so the result may still be
    // unusable.
    EXPECT_EQ(TextEncoding::Fallback(macArabic, viscii), macArabic);
    // The first available candidate wins: the two unavailable ones are passed over, and UTF-8 is
    // not reached.
    EXPECT_EQ(
        TextEncoding::Fallback(macArabic, viscii, TextEncoding::ISOLatin1(), TextEncoding::UTF8()),
        TextEncoding::ISOLatin1());
    EXPECT_EQ(TextEncoding::WindowsLatin1(), TextEncoding(0x500, 0, 0));
    EXPECT_EQ(TextEncoding::PalmLatin1(), TextEncoding::WindowsLatin1());
    EXPECT_EQ(TextEncoding::WindowsShiftJIS(), TextEncoding(0x420, 0, 0));
    EXPECT_EQ(TextEncoding::System(), TextEncoding::UTF8());
    EXPECT_EQ(TextEncoding::Application(), TextEncoding());
}

TEST(TextEncoding, Names) {
    EXPECT_EQ(TextEncoding::ISOLatin1().Name().to_utf8(), "Western (ISO Latin 1)");
    EXPECT_EQ(TextEncoding::UTF8().Name().to_utf8(), "Unicode (UTF-8)");
    // Mac Ukrainian has no converter here, and still a name.
    EXPECT_EQ(TextEncoding(0x98, 0, 0).Name().to_utf8(), "Ukrainian (Mac OS)");
    // Mac Arabic has neither converter nor name, so asking for its name throws.
    EXPECT_EQ(FailureCode([] { TextEncoding(0x4, 0, 0).Name(); }), -8738);
}

TEST(TextConverter, ConvertsBothWays) {
    ToUnicode fromLatin1(TextEncoding::ISOLatin1());
    EXPECT_EQ(fromLatin1("caf\xE9"), U(u"caf\u00E9"));
    // The length byte 3 ends the text before the z.
    const unsigned char pascal[] = {3, 'a', 'b', 0xE9, 'z'};
    EXPECT_EQ(fromLatin1(pascal), U(u"ab\u00E9"));
    EXPECT_EQ(fromLatin1(std::string("a\0b", 3)), U(std::u16string(u"a\0b", 3)));
    // Longer than one output buffer.
    const std::string many(3000, 'x');
    EXPECT_EQ(fromLatin1(many).size(), 3000u);

    FromUnicode toShiftJIS(TextEncoding::ShiftJIS());
    // The a stays one byte and the hiragana becomes the two bytes 82 A0.
    EXPECT_EQ(toShiftJIS(U(u"a\u3042")), "a\x82\xA0");
    // This form has no length and reads up to the first zero, so the array must end in one.
    const unsigned short zeroTerminated[] = {'h', 'i', 0};
    EXPECT_EQ(toShiftJIS(zeroTerminated), "hi");

    ToUnicode fromUTF8(TextEncoding::UTF8());
    EXPECT_EQ(fromUTF8("\xF0\x9F\x98\x80"), U(u"\U0001F600"));
    // Text that does not decode cleanly is an error, not a silent guess.
    EXPECT_NE(FailureCode([&] { fromUTF8("a\xFF"); }), 0);
    // An encoding without a converter is refused on construction, before there is any text to
    // convert.
    EXPECT_EQ(FailureCode([] { ToUnicode(TextEncoding(0x4, 0, 0)); }), -8738);
}

TEST(TextConverter, BoundedConversion) {
    struct Case {
        const char* name;
        std::u16string text;
        std::uint32_t maxLength;
        std::string bytes;
        bool truncated;
    };
    // The limit counts output bytes, not characters. In the row with two hiragana, a takes 1 byte
    // and the first hiragana 2, making 3; the second would need 5 in all, so with 4 allowed the
    // result stops at 3.
    const Case cases[] = {
        {"fits exactly", u"abc", 3, "abc", false},
        {"fits with room", u"abc", 10, "abc", false},
        {"cut", u"abcdef", 4, "abcd", true},
        {"nothing allowed", u"abc", 0, "", true},
        {"empty input", u"", 0, "", false},
        {"whole characters only", u"a\u3042\u3044", 4, "a\x82\xA0", true},
        {"longer than a buffer", std::u16string(600, u'y'), 550, std::string(550, 'y'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FromUnicode converter(TextEncoding::ShiftJIS());
        // Starts as the opposite of the expected value, so a converter that leaves the flag alone
        // fails.
        bool truncated = !c.truncated;
        EXPECT_EQ(converter(U(c.text), c.maxLength, truncated), c.bytes);
        EXPECT_EQ(truncated, c.truncated);
        // What was left out does not come out of the next conversion.
        EXPECT_EQ(converter(U(u"z")), "z");
    }
    // A stateful encoding ends in its initial state when it fits.
    FromUnicode toJIS(TextEncoding(0x820, 0, 0));
    bool truncated = true;
    // The result is 8 bytes: a three-byte escape into the Japanese set, two bytes for the
    // character and a three-byte escape back. The closing escape counts towards the limit of 16.
    EXPECT_EQ(toJIS(U(u"\u3042"), 16, truncated), "\x1B$B$\"\x1B(B");
    EXPECT_FALSE(truncated);
}
