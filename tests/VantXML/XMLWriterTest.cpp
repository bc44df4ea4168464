// The XML writer: its exact layout, escaping, numbers under any locale, the
// round trip through the reader, and a stream that fails.
#include "Support/TestData.h"
#include "VantXML/TestText.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using VantXML::TextEncoding;
using VantXML::XMLWriter;

namespace {

// A file that can't be opened yields an empty string, not an error, so a missing golden file shows
// up as a mismatch against empty text. Binary mode keeps line endings byte for byte.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares with a golden file; MERROW_REGENERATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& text, const char* name) {
    const std::string path = TestDataPath(name).string();
    // Only the presence of the variable counts, so any value, even 0, rewrites the file.
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Contents reads it back below.
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Contents(path)) << "golden file " << path;
}

// Runs body on a fresh writer and returns the finished text. The inner block matters: the writer's
// destructor closes elements that body left open and ends the last line, so the text may be taken
// only after it. That is why several tests omit the final EndElement and still expect the end tag.
template <typename Body>
std::string Written(Body body) {
    VantXML::StringOutputStream output;
    {
        XMLWriter writer(output, TextEncoding::UTF8());
        body(writer);
    }
    return output.GetText();
}

} // namespace

TEST(XMLWriter, LayoutOfASmallDocument) {
    const std::string text = Written([](XMLWriter& writer) {
        writer.StartDocument("1.0", "UTF-8", "yes");
        writer.StartElement(nullptr, "merrow-exchange", "urn:example:root");
        // Between StartAttribute and EndAttribute, WriteString adds to the attribute's value;
        // elsewhere it writes element content.
        writer.StartAttribute("xcal", "version", "urn:example:xcal");
        writer.WriteString("2.0");
        writer.EndAttribute();
        writer.StartElement("outline");
        writer.StartElement("task");
        writer.WriteAttribute("name", "Call Ann & \"Bob\"");
        writer.WriteAttribute("note", "it's <fine>");
        writer.WriteAttribute("weight", 1.5);
        writer.WriteAttribute("count", 3);
        writer.EndElement();
        writer.WriteElement("title", std::string("Plan \xE2\x82\xAC"));
        // Mixed content: an element with an empty child, then text, then another child, to pin
        // down how indentation behaves once text has appeared between children.
        writer.StartElement("mixed");
        writer.StartElement("first");
        writer.EndElement();
        writer << "text after a child";
        writer.WriteElement("second");
        writer.EndElement();
        writer.StartElement("id");
        // The second number is 2^64 - 1, the largest unsigned 64-bit value, which would come out
        // wrong if it passed through a signed type.
        writer << 0ULL << U(u"/") << 18446744073709551615ULL;
        writer.EndElement();
        // This closes outline, so places becomes its sibling under merrow-exchange, which stays
        // open until the writer is destroyed.
        writer.EndElement();
        writer.WriteElement("places");
    });
    ExpectGolden(text, "WriterGolden.xml");
}

TEST(XMLWriter, EscapesTextAndKeepsApostrophesTabsAndBreaks) {
    const std::string text = Written([](XMLWriter& writer) {
        writer.StartElement("e");
        writer.WriteString(U(u"a<b>c\"d&e'f\tg\nh"));
    });
    // The quotation mark is escaped in element text too, although only attribute values need that.
    // The leading line break is there even without StartDocument.
    EXPECT_EQ(text, "\n<e>a&lt;b&gt;c&quot;d&amp;e'f\tg\nh</e>\n");
}

// Any reader turns a carriage return into a line feed, and line breaks and
// tabs in an attribute value into spaces: written as character
// references, they read back as they were.
TEST(XMLWriter, WritesCarriageReturnsAndAttributeBreaksAsReferences) {
    // Covers a lone carriage return, a carriage return with line feed, a lone line feed and a tab.
    const VantXML::UnicodeString value = U(u"one\rtwo\r\nthree\nfour\tfive");
    // Text reaches the writer as UTF-16 or as bytes through different overloads, and both must
    // give the same output.
    for (const bool utf16 : {true, false}) {
        SCOPED_TRACE(utf16 ? "UTF-16 text" : "UTF-8 bytes");
        const std::string text = Written([&](XMLWriter& writer) {
            writer.StartElement("e");
            if (utf16) {
                writer.WriteAttribute("a", value);
                writer.WriteString(value);
            } else {
                writer.WriteAttribute("a", "one\rtwo\r\nthree\nfour\tfive");
                writer.WriteString("one\rtwo\r\nthree\nfour\tfive");
            }
            writer.EndElement();
        });
        // In the attribute all four kinds of break become references. In element text only the
        // carriage return does, so "\r\n" turns into "&#13;" followed by a plain line feed.
        EXPECT_EQ(text, "\n<e a=\"one&#13;two&#13;&#10;three&#10;four&#9;five\">"
                        "one&#13;two&#13;\nthree\nfour\tfive</e>\n");
        VantXML::StringInputStream input(text);
        VantXML::XMLReader reader(input, TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        ASSERT_TRUE(reader.IsStartElement("e"));
        EXPECT_EQ(reader.GetAttribute("a"), value);
        EXPECT_EQ(reader.ReadElementString("e"), value);
    }
}

TEST(XMLWriter, CallsOutsideTheirStateWriteNothing) {
    const std::string text = Written([](XMLWriter& writer) {
        // No element is open yet, so this call is ignored.
        writer.EndElement();
        writer.StartElement("a");
        writer.StartElement("b");
        // Closes b and then a. Everything after it, including a new element, leaves no trace in
        // the output.
        writer.EndDocument();
        writer.WriteString("late");
        writer.StartElement("c");
        writer.EndElement();
    });
    EXPECT_EQ(text, "\n<a>\n  <b/>\n</a>\n");
}

// Indentation stops growing past a depth no ordinary document reaches: a
// chain of elements 100,000 deep takes a few bytes per element, not a line
// of spaces as long as its depth, and reads back whole.
TEST(XMLWriter, ADeepDocumentGrowsWithItsDepthOnly) {
    constexpr int kDepth = 100000;
    const std::string text = Written([](XMLWriter& writer) {
        for (int i = 0; i < kDepth; ++i) {
            writer.StartElement("e");
        }
        for (int i = 0; i < kDepth; ++i) {
            writer.EndElement();
        }
    });
    // Each level indents by two spaces, so this is the widest indentation a line may have.
    const std::string deepest(2 * XMLWriter::kDeepestIndentation, ' ');
    // The pair of checks fixes the limit from both sides: some line reaches the full width, and no
    // line has even one space more.
    EXPECT_NE(text.find("\n" + deepest + "<e>"), std::string::npos);
    EXPECT_EQ(text.find("\n" + deepest + " "), std::string::npos);
    // An element takes at most a start line and an end line, each with the widest indentation,
    // plus 4 bytes for the break and "<e>" and 5 for the break and "</e>". That is 9 bytes of the
    // 16 allowed. Indentation without a limit would need about 20 billion spaces here.
    EXPECT_LT(text.size(), std::size_t{kDepth} * (2 * deepest.size() + 16));
    VantXML::StringInputStream input(text);
    VantXML::XMLReader reader(input, TextEncoding::UTF8());
    int starts = 0;
    int ends = 0;
    while (reader.Read()) {
        starts += reader.GetNodeType() == VantXML::XMLReader::kNodeElement ? 1 : 0;
        ends += reader.GetNodeType() == VantXML::XMLReader::kNodeEndElement ? 1 : 0;
    }
    EXPECT_EQ(starts, kDepth);
    EXPECT_EQ(ends, kDepth - 1); // the deepest is an empty element
}

TEST(XMLWriter, ByteTextInAnotherEncodingBecomesUTF8) {
    VantXML::StringOutputStream output;
    {
        // The encoding given to the writer says how to read byte strings passed to it; the output
        // is UTF-8 regardless. Byte E9 is U+00E9 in Latin-1 and so leaves as C3 A9.
        XMLWriter writer(output, TextEncoding::ISOLatin1());
        writer.StartElement("e");
        writer.WriteAttribute("a", "caf\xE9 & co");
        writer << "\xE0 la carte";
    }
    EXPECT_EQ(output.GetText(), "\n<e a=\"caf\xC3\xA9 &amp; co\">\xC3\xA0 la carte</e>\n");
}

TEST(XMLWriter, CharactersBeyondTheBasicPlaneRoundTrip) {
    const VantXML::UnicodeString value = U(u"smile \U0001F600 and \U00010000");
    const std::string text = Written([&](XMLWriter& writer) {
        writer.StartElement("e");
        writer.WriteAttribute("a", value);
        writer.WriteString(value);
        writer.EndElement();
    });
    // U+1F600 is the surrogate pair D83D DE00 in UTF-16. It must come out as one four-byte
    // sequence, not as two separately encoded halves.
    EXPECT_NE(text.find("\xF0\x9F\x98\x80"), std::string::npos);
    VantXML::StringInputStream input(text);
    VantXML::XMLReader reader(input, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    ASSERT_TRUE(reader.IsStartElement("e"));
    EXPECT_EQ(reader.GetAttribute("a"), value);
    EXPECT_EQ(reader.ReadElementString("e"), value);
    // An unpaired surrogate cannot be written as UTF-8: it becomes U+FFFD.
    const std::string lone = Written([](XMLWriter& writer) {
        writer.StartElement("e");
        writer.WriteString(VantXML::UnicodeString(1, 0xD83D));
    });
    EXPECT_EQ(lone, "\n<e>\xEF\xBF\xBD</e>\n");
}

// A locale whose decimal point is a comma, made for the test with localedef,
// so that the C library's own formatting would write 0,5.
class XMLWriterUnderCommaLocale : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/merrow-locale-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const std::string source = (mFolder / "comma").string();
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep "
                                 "\"<U002E>\"\ngrouping 3\nEND LC_NUMERIC\n";
        // The source defines LC_NUMERIC alone; -c makes localedef write its output despite
        // warnings.
        const std::string command = "localedef -c -i " + source + " -f UTF-8 " +
                                    (mFolder / "xx_XX.UTF-8").string() + " >/dev/null 2>&1";
        // The exit status is not used to decide anything: whether setlocale below accepts the
        // locale is the real test.
        [[maybe_unused]] const int status = std::system(command.c_str());
        // The C library looks in LOCPATH when setlocale runs, so it must be set first.
        setenv("LOCPATH", mFolder.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") == nullptr) {
            // Skipping in SetUp bypasses the test body, but TearDown still runs and removes the
            // folder.
            GTEST_SKIP() << "localedef could not make a test locale";
        }
    }
    void TearDown() override {
        // Locale and environment belong to the whole process; left changed, they would affect the
        // tests that run later.
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        std::filesystem::remove_all(mFolder);
    }

    std::filesystem::path mFolder;
};

TEST_F(XMLWriterUnderCommaLocale, NumbersUseADecimalPoint) {
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%f", 0.5);
    ASSERT_EQ(std::string(formatted), "0,500000"); // the locale is in effect
    const std::string text = Written([](XMLWriter& writer) {
        writer.StartElement("e");
        writer.WriteAttribute("half", 0.5);
        writer.WriteAttribute("float", 0.25f);
        writer << -1234567 << " " << 1e20;
    });
    // Six decimals and no exponent, as "%f" gives in the C locale, so 1e20 is written out in full.
    // The integer also shows no thousands separator.
    EXPECT_EQ(text, "\n<e half=\"0.500000\" float=\"0.250000\">-1234567 "
                    "100000000000000000000.000000</e>\n");
}

namespace {

// A stream that fails once it has taken a given number of bytes.
class FailingStream : public VantXML::OutputStream {
public:
    explicit FailingStream(std::size_t capacity)
        : mCapacity(capacity) {}
    // A write is taken whole or not at all: one that would exceed the capacity throws before
    // anything is appended, while one that fills it exactly succeeds.
    void WriteData(const char* data, std::uint32_t length) override {
        if (mText.size() + length > mCapacity) {
            throw VantXML::XMLException(-34, __FILE__, __LINE__);
        }
        mText.append(data, length);
    }
    std::string mText;

private:
    std::size_t mCapacity;
};

} // namespace

// What XML cannot carry is written as U+FFFD, so the reader never refuses
// what the writer wrote; the characters it can carry come back unchanged.
TEST(XMLWriter, CharactersXMLCannotCarryBecomeReplacements) {
    const VantXML::UnicodeString wide = {'a', 0x01, 'b', 0x00, 0xFFFF, 0xFFFE, '\t', '&', 0xE9};
    // The literal is split because a hex escape takes in every hex digit after it: "\x1Fd" would
    // be one escape. The bytes are a control character, a lead byte C3 without its continuation,
    // U+FFFF in UTF-8, and a valid U+00E9.
    const std::string bytes("c\x1F"
                            "d\xC3\x28"
                            "e\xEF\xBF\xBF"
                            "f\xC3\xA9&",
                            13);
    const std::string text = Written([&](XMLWriter& writer) {
        writer.StartElement("r");
        writer.StartElement("w");
        writer.WriteAttribute("v", wide);
        writer.WriteString(wide);
        writer.EndElement();
        writer.StartElement("b");
        writer.StartAttribute("v");
        writer.WriteString(bytes.c_str());
        writer.EndAttribute();
        writer.WriteString(bytes.c_str());
        writer.EndElement();
    });
    VantXML::StringInputStream input(text);
    VantXML::XMLReader reader(input, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.ReadStartElement("r");
    const std::u16string expectedWide = u"a\uFFFDb\uFFFD\uFFFD\uFFFD\t&\u00E9";
    EXPECT_EQ(AsU16(reader.GetAttribute("v")), expectedWide);
    EXPECT_EQ(AsU16(reader.ReadElementString("w")), expectedWide);
    // ReadElementString leaves the reader on the end tag, so each element needs its own
    // ReadEndElement: here for w, later for b and r.
    reader.ReadEndElement();
    // The stray C3 costs one replacement and the "(" after it survives. EF BF BF gives three, one
    // for each byte, whereas the single unit 0xFFFF above gives one.
    const std::u16string expectedBytes = u"c\uFFFDd\uFFFD(e\uFFFD\uFFFD\uFFFDf\u00E9&";
    EXPECT_EQ(AsU16(reader.GetAttribute("v")), expectedBytes);
    EXPECT_EQ(AsU16(reader.ReadElementString("b")), expectedBytes);
    reader.ReadEndElement();
    reader.ReadEndElement();
    EXPECT_FALSE(reader.Read());
}

// Told to, the writer writes every unit XML cannot carry (NUL, control
// characters, half a surrogate pair alone, U+FFFE) as a reference, which a
// reader told to takes back as that unit; any other reader refuses it.
TEST(XMLWriter, UnitsXMLCannotCarryAsReferencesOnlyForAReaderToldToTakeThem) {
    // D800 before 'b' and DC00 after it are lone halves and become references; D83D DE00 is a
    // proper pair and is written as an ordinary character.
    const VantXML::UnicodeString wide = {'a',    0x00,   0x01,   0x1F,   0xD800, 'b',
                                         0xDC00, 0xD83D, 0xDE00, 0xFFFE, '\t',   '&'};
    const std::string text = Written([&](XMLWriter& writer) {
        writer.mReferenceAnyUnit = true;
        writer.StartElement("r");
        writer.WriteAttribute("v", wide);
        writer.WriteString(wide);
        writer.EndElement();
    });
    EXPECT_NE(text.find("a&#x0;&#x1;&#x1f;&#xd800;b&#xdc00;\xF0\x9F\x98\x80&#xfffe;"),
              std::string::npos)
        << text;
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "not told");
        VantXML::StringInputStream input(text);
        VantXML::XMLReader reader(input, TextEncoding::UTF8());
        reader.mReferencesToAnyUnit = told;
        if (!told) {
            // The first forbidden reference is in the start tag of r, so reaching that element is
            // already enough to fail.
            EXPECT_THROW(reader.MoveToContent(), VantXML::XMLException);
            continue;
        }
        reader.MoveToContent();
        EXPECT_EQ(reader.GetAttribute("v"), wide);
        EXPECT_EQ(reader.ReadElementString("r"), wide);
    }
}

TEST(XMLWriter, DestroyingOverAFailingStreamDoesNotThrow) {
    // Sixteen bytes are exactly "\n<root>\n  <child". The start tag of child is still unfinished,
    // so the next write comes from the destructor and fails there; an exception leaving a
    // destructor would normally end the program.
    FailingStream stream(16);
    EXPECT_NO_THROW({
        XMLWriter writer(stream, TextEncoding::UTF8());
        writer.StartElement("root");
        writer.StartElement("child");
    });
    EXPECT_EQ(stream.mText, "\n<root>\n  <child");

    // "\n<root" takes 6 of the 7 bytes, so StartElement succeeds and completing the tag fails.
    // Calling EndDocument explicitly is thus how a caller learns of a failure that the destructor
    // would keep silent.
    FailingStream reported(7);
    XMLWriter writer(reported, TextEncoding::UTF8());
    writer.StartElement("root");
    EXPECT_THROW(writer.EndDocument(), VantXML::XMLException);
}
