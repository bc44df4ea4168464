// The XML reader: encoding detection, buffer refills, names and namespaces,
// references, the element-level walk and malformed or truncated input.
#include "VantXML/TestText.h"

#include <VantXML/BufferInputStream.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/UnicodeConversion.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VantXML::TextEncoding;
using VantXML::XMLException;
using VantXML::XMLReader;

namespace {

std::string UTF16LE(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string UTF16BE(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

// The text of the first element "e" in the document, read with the system's
// usual settings.
std::u16string TextOfRoot(const std::string& document,
                          TextEncoding encoding = TextEncoding::UTF8()) {
    VantXML::StringInputStream stream(document);
    XMLReader reader(stream, encoding);
    reader.mSkipWhitespace = 1;
    return AsU16(reader.ReadElementString("e"));
}

// Reads node by node; true when the element "end" is reached.
bool ReadsToTheEnd(const std::string& document) {
    VantXML::StringInputStream stream(document);
    XMLReader reader(stream, TextEncoding::UTF8());
    while (reader.Read()) {
        if (reader.GetNodeType() == XMLReader::kNodeElement &&
            XMLReader::Equals(reader.GetName().qualifiedName, "end")) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(XMLReader, DetectsTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding constructed;
        std::u16string text;
    };
    const std::u16string document = u"<e>\u00E9\u4E00</e>";
    const std::u16string text = u"\u00E9\u4E00";
    const Case cases[] = {
        {"UTF-8", "<e>\xC3\xA9\xE4\xB8\x80</e>", TextEncoding::UTF8(), text},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<e>\xC3\xA9\xE4\xB8\x80</e>", TextEncoding::UTF8(),
         text},
        {"UTF-16LE by mark", "\xFF\xFE" + UTF16LE(document), TextEncoding::UTF8(), text},
        {"UTF-16BE by mark", "\xFE\xFF" + UTF16BE(document), TextEncoding::UTF8(), text},
        {"UTF-16LE by 3C 00", UTF16LE(document), TextEncoding::UTF8(), text},
        {"UTF-16BE by 00 3C", UTF16BE(document), TextEncoding::UTF8(), text},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><e>\xE9\xE4</e>",
         TextEncoding::UTF8(), u"\u00E9\u00E4"},
        {"declared UTF-16 after a mark",
         "\xFE\xFF" + UTF16BE(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + document),
         TextEncoding::UTF8(), text},
        {"constructed Latin-1", "<e>\xE9</e>", TextEncoding::ISOLatin1(), u"\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOfRoot(c.bytes, c.constructed), c.text);
    }
}

TEST(XMLReader, DeclaredEncodingRestartsTheStreamOnce) {
    // A stream that counts its restarts.
    struct CountingStream : VantXML::StringInputStream {
        using StringInputStream::StringInputStream;
        void Restart() override {
            ++restarts;
            StringInputStream::Restart();
        }
        int restarts = 0;
    };
    CountingStream latin("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><e a=\"\xE9\"/>");
    XMLReader reader(latin, TextEncoding::UTF8());
    ASSERT_TRUE(reader.Read()); // the document
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetNodeType(), XMLReader::kNodeXmlDeclaration);
    EXPECT_TRUE(XMLReader::Equals(reader.GetName().localName, "xml"));
    EXPECT_EQ(AsU16(reader.GetAttribute("version")), u"1.0");
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(AsU16(reader.GetAttribute("a")), u"\u00E9");
    EXPECT_EQ(latin.restarts, 1);

    CountingStream same("<?xml version=\"1.0\" encoding=\"utf-8\"?><e/>");
    XMLReader sameReader(same, TextEncoding::UTF8());
    while (sameReader.Read()) {
    }
    EXPECT_EQ(same.restarts, 0);

    VantXML::StringInputStream unknown("<?xml version=\"1.0\" encoding=\"x-unknown\"?><e/>");
    XMLReader unknownReader(unknown, TextEncoding::UTF8());
    unknownReader.Read();
    EXPECT_THROW(unknownReader.Read(), XMLException);
}

TEST(XMLReader, RefillsSplitMultiByteCharacters) {
    // Characters of two, three and four bytes cross the 512-byte input and
    // 512-unit text buffers at every offset.
    for (const std::string character : {"\xC3\xA9", "\xE4\xB8\x80", "\xF0\x9F\x98\x80"}) {
        for (std::size_t padding = 500; padding < 520; ++padding) {
            std::string document = "<e>" + std::string(padding, 'x');
            std::string expected(padding, 'x');
            for (int i = 0; i < 300; ++i) {
                document += character;
            }
            document += "</e>";
            const std::u16string text = TextOfRoot(document);
            ASSERT_EQ(text.size(), padding + 300 * (character.size() == 4 ? 2 : 1));
            EXPECT_EQ(text.substr(0, padding), std::u16string(padding, u'x'));
            const std::u16string one =
                AsU16(VantXML::UnicodeString(VantXML::ToUnicode(character, TextEncoding::UTF8())));
            EXPECT_EQ(text.substr(text.size() - one.size()), one) << padding;
        }
    }
}

TEST(XMLReader, NamesAndNamespaces) {
    VantXML::StringInputStream stream(
        "<a xmlns=\"urn:u\" xmlns:p=\"urn:p\"><b c=\"1\" p:d='2'/><p:e/></a>");
    XMLReader reader(stream, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.ReadStartElement("a", "urn:u");
    ASSERT_TRUE(reader.IsStartElement("b", "urn:u"));
    EXPECT_TRUE(reader.IsEmptyElement());
    // An unprefixed attribute takes the default namespace too.
    EXPECT_EQ(AsU16(reader.GetAttribute("c", "urn:u")), u"1");
    EXPECT_EQ(AsU16(reader.GetAttribute("d", "urn:p")), u"2");
    EXPECT_EQ(AsU16(reader.GetAttribute("p:d")), u"2");
    EXPECT_EQ(AsU16(reader.GetAttribute(0u)), u"1");
    EXPECT_FALSE(reader.HasAttribute(2u));
    EXPECT_EQ(reader.GetAttribute("c", TextEncoding::UTF8()), "1");
    EXPECT_EQ(AsU16(reader.GetAttribute("missing")), u"");
    EXPECT_FALSE(reader.IsOpenElementRead("b"));
    EXPECT_TRUE(reader.IsStartElement("b")); // nothing was read
    reader.Skip();
    ASSERT_TRUE(reader.IsStartElement("e", "urn:p"));
    EXPECT_EQ(AsU16(reader.GetName().prefix), u"p");
    reader.Skip();
    reader.ReadEndElement();
    EXPECT_FALSE(reader.Read());
}

TEST(XMLReader, NamespaceDeclarationsEndWithTheirElement) {
    VantXML::StringInputStream stream("<a><b xmlns=\"urn:b\"><c/></b><d/></a>");
    XMLReader reader(stream, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.ReadStartElement("a");
    reader.ReadStartElement("b", "urn:b");
    EXPECT_TRUE(reader.IsStartElement("c", "urn:b"));
    reader.Skip();
    reader.ReadEndElement();
    EXPECT_TRUE(reader.IsStartElement("d", ""));
}

TEST(XMLReader, References) {
    struct Case {
        const char* text;
        bool valid;
        std::u16string value;
    };
    const Case cases[] = {
        {"&#65;", true, u"A"},
        {"&#x41;", true, u"A"},
        {"&#x1F600;", true, u"\U0001F600"},
        {"&#128512;", true, u"\U0001F600"},
        {"&#x10FFFF;", true, u"\U0010FFFF"},
        {"&amp;&lt;&gt;&quot;&apos;", true, u"&<>\"'"},
        {"a &amp; b", true, u"a & b"},
        {"&#0;", false, u""},
        {"&#xD800;", false, u""},
        {"&#x110000;", false, u""},
        {"&#99999999999999999999;", false, u""},
        {"&#;", false, u""},
        {"&#x;", false, u""},
        {"&#X41;", false, u""},
        {"&#65", false, u""},
        {"&nbsp;", false, u""},
        {"&ampx;", false, u""},
        {"&", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string document = std::string("<e>") + c.text + "</e>";
        if (c.valid) {
            EXPECT_EQ(TextOfRoot(document), c.value);
        } else {
            EXPECT_THROW(TextOfRoot(document), XMLException);
        }
    }
    // A reference alone that gives a letter makes a text node.
    VantXML::StringInputStream stream("<e> &amp; </e>");
    XMLReader reader(stream, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.ReadStartElement("e");
    EXPECT_EQ(reader.GetNodeType(), XMLReader::kNodeText);
    EXPECT_EQ(AsU16(reader.GetValue()), u" & ");
}

TEST(XMLReader, WhitespaceAndText) {
    VantXML::StringInputStream stream("<a>\n  <b>x</b>\r\n  <c>\t</c></a>");
    XMLReader reader(stream, TextEncoding::UTF8());
    std::vector<std::int32_t> kinds;
    while (reader.Read()) {
        kinds.push_back(reader.GetNodeType());
    }
    // Tab is not whitespace to the reader: "\t" is text.
    const std::vector<std::int32_t> expected = {
        XMLReader::kNodeDocument,   XMLReader::kNodeElement,    XMLReader::kNodeWhitespace,
        XMLReader::kNodeElement,    XMLReader::kNodeText,       XMLReader::kNodeEndElement,
        XMLReader::kNodeWhitespace, XMLReader::kNodeElement,    XMLReader::kNodeText,
        XMLReader::kNodeEndElement, XMLReader::kNodeEndElement,
    };
    EXPECT_EQ(kinds, expected);
}

TEST(XMLReader, UnsupportedOrMalformedInputStopsReading) {
    const char* documents[] = {
        "<a><!-- note --><end/></a>",
        "<!-- note --><a><end/></a>",
        "<a><?pi x?><end/></a>",
        "<a><![CDATA[x]]><end/></a>",
        "<!DOCTYPE a><a><end/></a>",
        "<a x=\"1\"\ty=\"2\"><end/></a>",
        "<a x=\"1\"y=\"2\"><end/></a>",
        "<a x=1><end/></a>",
        "<a x=\"<\"><end/></a>",
        "<a><b></a><end/>",
        "</a><end/>",
        "<a></b><end/>",
        "<1a><end/></1a>",
        "text<end/>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(ReadsToTheEnd(document));
    }
    EXPECT_TRUE(ReadsToTheEnd("<?xml version=\"1.0\"?>\n<a x='1' y = \"2\"><b/>t</a><end/>"));
}

TEST(XMLReader, ElementOperationsThrowWhenTheStructureDiffers) {
    VantXML::StringInputStream stream("<y><x/></y>");
    XMLReader reader(stream, TextEncoding::UTF8());
    try {
        reader.ReadStartElement("x");
        FAIL() << "no exception";
    } catch (const XMLException& error) {
        EXPECT_EQ(error.GetError(), 0);
        EXPECT_NE(std::string(error.what()).find("XMLException error 0, file "), std::string::npos);
    }
    reader.ReadStartElement("y");
    EXPECT_THROW(reader.ReadEndElement(), XMLException);
    EXPECT_FALSE(reader.IsOpenElementRead("x"));
    EXPECT_FALSE(reader.IsNotEmptyElementRead());
    reader.ReadEndElement();
}

TEST(XMLReader, MoveToSubElementWalksChildrenAndSkipsTheRest) {
    VantXML::StringInputStream stream(
        "<r>text<a>1</a><unknown><deep><deeper/>x</deep></unknown>tail<b k='v'/></r>");
    XMLReader reader(stream, TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    reader.ReadStartElement("r");
    std::vector<std::u16string> seen;
    while (reader.MoveToSubElement()) {
        if (reader.IsStartElement("a")) {
            seen.push_back(u"a=" + AsU16(reader.ReadElementString("a")));
            reader.ReadEndElement();
        } else if (reader.IsStartElement("b")) {
            seen.push_back(u"b=" + AsU16(reader.GetAttribute("k")));
            reader.Skip();
        } else {
            reader.Skip();
        }
    }
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"a=1", u"b=v"}));
    EXPECT_FALSE(reader.Read());
}

TEST(XMLReader, TextAfterASkippedElementIsKept) {
    VantXML::StringInputStream stream("<r><skipped>inside</skipped>after</r>");
    XMLReader reader(stream, TextEncoding::UTF8());
    reader.ReadStartElement("r");
    reader.Skip();
    EXPECT_EQ(reader.GetNodeType(), XMLReader::kNodeText);
    EXPECT_EQ(AsU16(reader.GetValue()), u"after");
}

TEST(XMLReader, TruncatedDocumentsEndTheWalk) {
    const std::string document =
        "<?xml version=\"1.0\"?><r a=\"1\"><t n=\"x\">text &amp; more<sub><s/></sub></t>"
        "<u><v>deep</v></u></r>";
    for (std::size_t length = 0; length < document.size(); ++length) {
        SCOPED_TRACE(length);
        VantXML::StringInputStream stream(document.substr(0, length));
        XMLReader reader(stream, TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        bool threw = false;
        try {
            reader.ReadStartElement("r");
            while (reader.MoveToSubElement()) {
                if (reader.IsOpenElementRead("t")) {
                    reader.ReadString();
                    while (reader.MoveToSubElement()) {
                        reader.Skip();
                    }
                } else {
                    reader.Skip();
                }
            }
        } catch (const XMLException& error) {
            EXPECT_EQ(error.GetError(), 0);
            threw = true;
        }
        EXPECT_TRUE(threw);
    }
}

TEST(XMLReader, CharacterClasses) {
    EXPECT_TRUE(XMLReader::IsBaseChar(0xAC00));
    EXPECT_TRUE(XMLReader::IsBaseChar(0xD7A3));
    EXPECT_FALSE(XMLReader::IsBaseChar(0xD7A4));
    EXPECT_TRUE(XMLReader::IsBaseChar(0x0041));
    EXPECT_FALSE(XMLReader::IsBaseChar(0x0040));
    EXPECT_TRUE(XMLReader::IsDigit(0x0F29));
    EXPECT_FALSE(XMLReader::IsDigit(0));
    EXPECT_TRUE(XMLReader::IsCombiningChar(0x309A));
    EXPECT_TRUE(XMLReader::IsIdeographic(0x3007));
    EXPECT_FALSE(XMLReader::IsWhitespace('\t'));
    EXPECT_TRUE(XMLReader::IsName(U(u"_a.b-c:d1")));
    EXPECT_FALSE(XMLReader::IsName(U(u"1a")));
    EXPECT_TRUE(XMLReader::IsNameToken(U(u"1a")));
    EXPECT_FALSE(XMLReader::IsNameToken(U(u"")));
    EXPECT_TRUE(XMLReader::StartsWith(U(u"<?xml x").c_str(), "<?xml"));
    EXPECT_FALSE(XMLReader::StartsWith(U(u"<?xm").c_str(), "<?xml"));
}
