// XML text encodings: charset names, fallbacks, and the whole-string
// conversions.
#include "VantXML/TestText.h"

#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeConversion.h>
#include <VantXML/XMLException.h>

#include <gtest/gtest.h>

using VantXML::TextEncoding;

// Checks how the XML library names, compares and replaces text encodings, and how it converts
// whole strings to and from UTF-16. Encodings are values compared by their parts, so a lookup by
// charset name or a fallback can be matched against a named or directly built encoding. An
// encoding may exist as a value and still be unavailable, in which case a conversion with it
// throws.
TEST(XMLTextEncoding, WebCharsetNames) {
    EXPECT_EQ(TextEncoding::WebCharset(U(u"iso-8859-1").c_str()), TextEncoding::ISOLatin1());
    EXPECT_EQ(TextEncoding::WebCharset(U(u"SHIFT_JIS").c_str()), TextEncoding::ShiftJIS());
    EXPECT_EQ(TextEncoding::WebCharset(U(u"UTF-8").c_str()), TextEncoding::UTF8());
    EXPECT_EQ(TextEncoding::WebCharset(U(u"windows-1252").c_str()), TextEncoding::WindowsLatin1());
    EXPECT_THROW(TextEncoding::WebCharset(U(u"x-made-up").c_str()), VantXML::XMLException);
    // A unit beyond ASCII never aliases a known name.
    EXPECT_THROW(TextEncoding::WebCharset(U(u"\u0155TF-8").c_str()), VantXML::XMLException);
}

// Both strings have to end together, so an extra x on either side makes them differ. The last case
// has equal numbers, 0xC9 as a unit and as a byte, but beyond ASCII that does not count as a
// match.
TEST(XMLTextEncoding, EqualIgnoringCase) {
    EXPECT_TRUE(TextEncoding::EqualIgnoringCase(U(u"ISO-8859-1").c_str(), "iso-8859-1"));
    EXPECT_FALSE(TextEncoding::EqualIgnoringCase(U(u"ISO-8859-1x").c_str(), "iso-8859-1"));
    EXPECT_FALSE(TextEncoding::EqualIgnoringCase(U(u"ISO-8859-1").c_str(), "iso-8859-1x"));
    EXPECT_FALSE(TextEncoding::EqualIgnoringCase(U(u"\u00C9").c_str(), "\xC9"));
}

TEST(XMLTextEncoding, DefaultAndFallbacks) {
    EXPECT_EQ(TextEncoding().GetBase(), 0xFFFFu);
    EXPECT_FALSE(TextEncoding().IsAvailable());
    // No Palm variant of code page 1252 here: Windows Latin 1 stands in.
    EXPECT_EQ(TextEncoding::PalmLatin1(), TextEncoding(0x500, 0, 0));
    EXPECT_EQ(TextEncoding::WindowsShiftJIS(), TextEncoding(0xA01, 1, 0));
    EXPECT_EQ(TextEncoding::PalmShiftJIS(), TextEncoding::WindowsShiftJIS());
    EXPECT_EQ(TextEncoding::System(), TextEncoding::UTF8());
    EXPECT_EQ(TextEncoding::Application(), TextEncoding(0, 0, 0));
    const TextEncoding macArabic(0x4, 0, 0);
    EXPECT_FALSE(macArabic.IsAvailable());
    // Fallback gives the first available encoding of its arguments. When none is available it
    // gives back the first one, here macArabic, so the result still has to be checked with
    // IsAvailable.
    EXPECT_EQ(TextEncoding::Fallback(macArabic, TextEncoding()), macArabic);
    EXPECT_EQ(TextEncoding::Fallback(macArabic, TextEncoding(), TextEncoding::UTF8()),
              TextEncoding::UTF8());
}

TEST(XMLTextEncoding, WholeStringConversions) {
    EXPECT_EQ(AsU16(VantXML::ToUnicode("caf\xE9", TextEncoding::ISOLatin1())), u"caf\u00E9");
    EXPECT_EQ(VantXML::FromUnicode(U(u"caf\u00E9 \U0001F600"), TextEncoding::UTF8()),
              "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // Longer than one chunk.
    const std::string many(1000, 'x');
    // Going there and back shows that no character is lost or doubled where one chunk ends and the
    // next begins.
    EXPECT_EQ(
        VantXML::FromUnicode(VantXML::ToUnicode(many, TextEncoding::UTF8()), TextEncoding::UTF8()),
        many);
    // Input that ends inside a character ends the conversion with U+FFFD.
    EXPECT_EQ(AsU16(VantXML::ToUnicode("ab\xE2\x82", TextEncoding::UTF8())), u"ab\uFFFD");
    // A stateful encoding is closed properly.
    EXPECT_EQ(VantXML::FromUnicode(U(u"\u3042"), TextEncoding(0x820, 0, 0)), "\x1B$B$\"\x1B(B");
    // An unavailable encoding is an error and does not give an empty string.
    EXPECT_THROW(VantXML::ToUnicode("x", TextEncoding(0x4, 0, 0)), VantXML::XMLException);
}
