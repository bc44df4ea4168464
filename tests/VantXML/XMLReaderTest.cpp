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

// Runs the XML reader over small documents held in strings and checks the nodes, names, namespaces
// and errors it gives. Documents are built as raw bytes, with helpers for both UTF-16 byte orders,
// and results are turned into std::u16string to be compared. TextOfRoot covers tests that need
// just the text of one element; ReadAll reads every node and turns an exception into a line and a
// message. The element-level tests call the reader directly, where each call depends on the node
// the one before it left the reader on.
std::string UTF16LE(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The high byte goes first, so "<" becomes 00 3C, where UTF16LE gives 3C 00. Characters beyond
// U+FFFF are already two units in the text and need no special care.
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
    // The stream is declared before the reader so that it is destroyed after the reader that draws
    // on it.
    VantXML::StringInputStream stream(document);
    XMLReader reader(stream, encoding);
    reader.mSkipWhitespace = 1;
    return AsU16(reader.ReadElementString("e"));
}

} // namespace

// The encoding given to the constructor is just an assumption: a byte order mark, the byte pattern
// of the first "<" or a declaration overrides it. It decides when the document has none of these,
// as in the last case.
TEST(XMLReader, DetectsTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding constructed;
        std::u16string text;
    };
    const std::u16string document = u"<e>\u00E9\u4E00</e>";
    // One character takes two bytes in UTF-8 and the other three, so a wrong encoding or byte
    // order changes the text. The Latin-1 cases have texts of their own, since U+4E00 does not
    // exist there.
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
        // Counts and then passes the call on, because the reader really has to read the bytes
        // again from the start.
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
    // The byte E9 followed by a quote is not valid UTF-8, so getting U+00E9 shows that the element
    // was decoded by the declared encoding.
    EXPECT_EQ(AsU16(reader.GetAttribute("a")), u"\u00E9");
    EXPECT_EQ(latin.restarts, 1);

    CountingStream same("<?xml version=\"1.0\" encoding=\"utf-8\"?><e/>");
    XMLReader sameReader(same, TextEncoding::UTF8());
    while (sameReader.Read()) {
    }
    // The declared name differs from the assumed encoding in letter case alone, so nothing has to
    // be read again.
    EXPECT_EQ(same.restarts, 0);

    VantXML::StringInputStream unknown("<?xml version=\"1.0\" encoding=\"x-unknown\"?><e/>");
    XMLReader unknownReader(unknown, TextEncoding::UTF8());
    // The first Read gives the document node and must succeed; the unknown charset is found by the
    // second, which reaches the declaration.
    unknownReader.Read();
    EXPECT_THROW(unknownReader.Read(), XMLException);
}

TEST(XMLReader, RefillsSplitMultiByteCharacters) {
    // Characters of two, three and four bytes cross the 4096-byte input and
    // 4096-unit text buffers at every offset.
    for (const std::string character : {"\xC3\xA9", "\xE4\xB8\x80", "\xF0\x9F\x98\x80"}) {
        // With the three bytes of "<e>" in front, the first character starts at byte 4088 for
        // padding 4085 and at byte 4107 for padding 4104. The 300 repeats make sure that the
        // characters run across byte 4096 from the lower starts.
        for (std::size_t padding = 4085; padding < 4105; ++padding) {
            std::string document = "<e>" + std::string(padding, 'x');
            std::string expected(padding, 'x');
            for (int i = 0; i < 300; ++i) {
                document += character;
            }
            document += "</e>";
            const std::u16string text = TextOfRoot(document);
            // A four-byte character becomes a surrogate pair, so padding 4085 then gives 4085 +
            // 600 = 4685 units. The assertion also guards the lines below: on an empty text the
            // offset of the last character would wrap round.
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
    // Checks the name and moves past the start tag; as whitespace is skipped, the reader then
    // stands on b.
    reader.ReadStartElement("a", "urn:u");
    ASSERT_TRUE(reader.IsStartElement("b", "urn:u"));
    EXPECT_TRUE(reader.IsEmptyElement());
    // An unprefixed attribute takes the default namespace too.
    EXPECT_EQ(AsU16(reader.GetAttribute("c", "urn:u")), u"1");
    EXPECT_EQ(AsU16(reader.GetAttribute("d", "urn:p")), u"2");
    // Without a namespace the argument is matched against the name as written, prefix included.
    EXPECT_EQ(AsU16(reader.GetAttribute("p:d")), u"2");
    EXPECT_EQ(AsU16(reader.GetAttribute(0u)), u"1");
    // Indexes start at 0 and b has two attributes, so 2 is the first that does not exist.
    EXPECT_FALSE(reader.HasAttribute(2u));
    EXPECT_EQ(reader.GetAttribute("c", TextEncoding::UTF8()), "1");
    // A missing attribute gives an empty string and no error; HasAttribute is there for telling it
    // from an empty value.
    EXPECT_EQ(AsU16(reader.GetAttribute("missing")), u"");
    // An empty element has no content to go into, so the answer is false and the reader stays
    // where it is.
    EXPECT_FALSE(reader.IsOpenElementRead("b"));
    EXPECT_TRUE(reader.IsStartElement("b")); // nothing was read
    reader.Skip();
    ASSERT_TRUE(reader.IsStartElement("e", "urn:p"));
    EXPECT_EQ(AsU16(reader.GetName().prefix), u"p");
    reader.Skip();
    reader.ReadEndElement();
    // ReadEndElement has passed the root's end tag, and nothing follows it.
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
    // Passing the end tag of b also drops its default namespace, so d is in no namespace, which is
    // asked for as an empty string.
    reader.ReadEndElement();
    EXPECT_TRUE(reader.IsStartElement("d", ""));
}

// Each node's namespace as declarations nest, hide one another and end:
// the default one and a prefix, redeclared, undeclared and uncovered again,
// for start and end elements and their attributes.
TEST(XMLReader, NamespacesFollowTheNestingOfTheirDeclarations) {
    VantXML::StringInputStream stream(
        "<?xml version=\"1.0\"?><a xmlns=\"urn:1\" xmlns:p=\"urn:p1\" x=\"1\" p:y=\"2\">"
        "<b xmlns=\"urn:2\" xmlns:p=\"urn:p2\"><c xmlns=\"\" p:z=\"3\"/><p:d/></b>"
        "<e/><p:f/><p:g p:h=\"4\"/><i xmlns:p=\"urn:p3\"><p:g p:h=\"5\">t</p:g></i>"
        "<p:g p:h=\"6\"/></a>");
    XMLReader reader(stream, TextEncoding::UTF8());
    std::u16string seen;
    while (reader.Read()) {
        // Each node adds one line of text: a slash for an end element, the local name, the
        // namespace in braces, then its attributes in document order.
        if (reader.GetNodeType() == XMLReader::kNodeEndElement) {
            seen += u"/";
        }
        seen +=
            AsU16(reader.GetName().localName) + u"{" + AsU16(reader.GetName().namespaceURI) + u"}";
        for (const auto& attribute : reader.GetAttributes()) {
            seen += u" " + AsU16(attribute.localName) + u"{" + AsU16(attribute.namespaceURI) + u"}";
        }
        seen += u"\n";
    }
    // The first line is the document node, and the later "{}" alone is the text "t", as neither
    // has a name. A default declaration is listed as xmlns in the namespace it declares, while
    // xmlns:p is listed as p in none. On c, xmlns="" takes away the default namespace but leaves p
    // bound to urn:p2. Empty elements such as c have no end line, and after "/i" the prefix p
    // means urn:p1 again.
    EXPECT_EQ(seen, u"{}\n"
                    u"xml{} version{}\n"
                    u"a{urn:1} xmlns{urn:1} p{} x{urn:1} y{urn:p1}\n"
                    u"b{urn:2} xmlns{urn:2} p{}\n"
                    u"c{} xmlns{} z{urn:p2}\n"
                    u"d{urn:p2}\n"
                    u"/b{urn:2}\n"
                    u"e{urn:1}\n"
                    u"f{urn:p1}\n"
                    u"g{urn:p1} h{urn:p1}\n"
                    u"i{urn:1} p{}\n"
                    u"g{urn:p3} h{urn:p3}\n"
                    u"{}\n"
                    u"/g{urn:p3}\n"
                    u"/i{urn:1}\n"
                    u"g{urn:p1} h{urn:p1}\n"
                    u"/a{urn:1}\n");
}

TEST(XMLReader, References) {
    struct Case {
        const char* text;
        bool valid;
        std::u16string value;
    };
    // The refused numbers are zero, a surrogate, one past U+10FFFF and one too large for 64 bits,
    // which must not wrap round to a valid character. The hexadecimal mark has to be a small x, at
    // least one digit and the semicolon are required, and names have to match exactly, so "&ampx;"
    // is not "&amp;" with an x behind it.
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
        // Without its semicolon a reference runs into the "<" of the end tag, so "&#65" is refused
        // there and not at the end of the input.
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
    // Skipping whitespace drops nodes made of whitespace alone; spaces in the same text as a
    // letter or reference are kept.
    EXPECT_EQ(AsU16(reader.GetValue()), u" & ");
}

TEST(XMLReader, WhitespaceAndText) {
    // mSkipWhitespace is left as the constructor sets it, so the whitespace between elements comes
    // as nodes. Line ends and the spaces after them make one node together.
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

namespace {

// Widens byte by byte, which is right for ASCII alone; it is used for the digits of
// std::to_string.
std::u16string AsU16Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Reads every node; the error's line and message, or line 0 when the
// document reads to its end.
struct ReadOutcome {
    std::int32_t line = 0;
    std::string message;
    std::u16string text; // the text nodes, joined
};

// The checks in the handler count towards the calling test, so every refused document is also
// tested for its error code, its column and the repeated throw. Text read before the error stays
// in the outcome.
ReadOutcome ReadAll(const std::string& document) {
    VantXML::StringInputStream stream(document);
    XMLReader reader(stream, TextEncoding::UTF8());
    ReadOutcome outcome;
    try {
        while (reader.Read()) {
            if (reader.GetNodeType() == XMLReader::kNodeText) {
                outcome.text += AsU16(reader.GetValue());
            }
        }
    } catch (const XMLException& error) {
        EXPECT_EQ(error.GetError(), 0);
        EXPECT_GT(error.GetColumn(), 0);
        outcome.line = error.GetLine();
        // Copied into a std::string, since the exception is gone once the handler ends.
        outcome.message = error.GetMessage();
        // The error stays: reading on throws it again.
        EXPECT_THROW(reader.Read(), XMLException);
    }
    return outcome;
}

} // namespace

TEST(XMLReader, HostileInputIsAnErrorWithItsLine) {
    struct Case {
        const char* name;
        std::string document;
        std::int32_t line;
        // Just a part of the message, searched for in the whole of it, so the wording around it
        // may change.
        const char* message;
    };
    const std::string u0001("\x01", 1);
    // The length has to be given: a string made from the literal alone would be empty, and the
    // document would hold no zero byte.
    const std::string nul("\0", 1);
    const Case cases[] = {
        {"comment", "<a>\n<!-- note --><b/></a>", 2, "comments"},
        {"comment before the root", "<!-- note --><a/>", 1, "comments"},
        {"processing instruction", "<a>\n\n<?pi x?></a>", 3, "processing instructions"},
        {"CDATA", "<a><![CDATA[x]]></a>", 1, "CDATA"},
        {"DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE a><a/>", 2, "document type"},
        {"U+FFFF ends nothing", "<a>before\xEF\xBF\xBF after</a><b/>", 1, "U+FFFF"},
        {"U+FFFE", "<a>\n\xEF\xBF\xBE</a>", 2, "U+FFFE"},
        {"NUL", "<a>x" + nul + "y</a>", 1, "U+0000"},
        {"U+0001 in a value", "<a v=\"" + u0001 + "\"/>", 1, "U+0001"},
        {"reference to U+0001", "<a>&#1;</a>", 1, "character reference"},
        {"reference to U+FFFF", "<a>&#xFFFF;</a>", 1, "character reference"},
        {"invalid UTF-8", "<a>\n\n\n\xC3\x28</a>", 4, "invalid UTF-8"},
        {"overlong UTF-8", "<a>\xC0\xAF</a>", 1, "invalid UTF-8"},
        {"encoded surrogate", "<a>\xED\xA0\x80</a>", 1, "invalid UTF-8"},
        {"UTF-8 cut at the end", "<a>\xE2\x82", 1, "invalid UTF-8"},
        {"duplicate attribute", "<a x=\"1\" y=\"2\" x=\"3\"/>", 1, "twice"},
        {"duplicate among many", "<a a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a5=''/>",
         1, "twice"},
        {"second root", "<a/>\n<b/>", 2, "second root"},
        {"text after the root", "<a/>\ntail", 2, "after the root"},
        {"text before the root", "lead<a/>", 1, "before the root"},
        {"no root", "  \n ", 2, "no root"},
        {"truncated inside an element", "<a><b>text", 1, "ends inside an element"},
        {"truncated inside a tag", "<a><b x=", 1, "quoted"},
        {"attributes without space", "<a x=\"1\"y=\"2\"/>", 1, "whitespace"},
        {"unquoted value", "<a x=1/>", 1, "quoted"},
        {"less-than in a value", "<a x=\"<\"/>", 1, "\"<\""},
        {"mismatched end tag", "<a><b></a>", 1, "does not match"},
        {"end tag first", "</a>", 1, "end tag"},
        {"bad name", "<1a/>", 1, "name"},
        {"undeclared entity", "<a>&nbsp;</a>", 1, "entity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = ReadAll(c.document);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
    }
    // Before the refused U+FFFF the text is read; nothing after it passes.
    EXPECT_EQ(ReadAll("<a>before\xEF\xBF\xBF after</a><b/>").text, u"before");
}

TEST(XMLReader, WellFormedDocumentsReadToTheEnd) {
    // Tabs and line feeds separate attributes here, and may stand round the "=" or before the
    // closing of a tag. A reference to a tab is accepted, whereas one to U+0001 is refused above.
    const char* documents[] = {
        "<?xml version=\"1.0\"?>\n<a x='1' y = \"2\"><b/>t</a>\n",
        "<a x=\"1\"\ty=\"2\"\n\tz='3'\t/>",
        "<?xml\tversion=\"1.0\"\t?>\t<a>\t</a>\t\n",
        "\xEF\xBB\xBF<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80&#x9;</a>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // The second ReadAll runs just when the comparison fails, to show the reader's message.
        EXPECT_EQ(ReadAll(document).line, 0) << ReadAll(document).message;
    }
    EXPECT_EQ(ReadAll("<a>\xC3\xA9\xF0\x9F\x98\x80</a>").text, u"\u00E9\U0001F600");
}

// Each of many nested elements declares its own prefix: every name is
// resolved against the innermost declaration, and the declarations end with
// their elements.
TEST(XMLReader, DeeplyNestedNamespaceDeclarationsRead) {
    constexpr int kDepth = 20000;
    std::string document;
    for (int i = 0; i < kDepth; ++i) {
        // For i = 0 this writes <p0:e xmlns:p0="u0" xmlns:q="q0" q:a="">. Each level adds a prefix
        // of its own and also hides the q of the level outside it.
        document += "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "=\"u" +
                    std::to_string(i) + "\" xmlns:q=\"q" + std::to_string(i) + "\" q:a=\"\">";
    }
    // End tags are written from the innermost element outwards, as nesting demands.
    for (int i = kDepth - 1; i >= 0; --i) {
        document += "</p" + std::to_string(i) + ":e>";
    }
    VantXML::StringInputStream stream(document);
    XMLReader reader(stream, TextEncoding::UTF8());
    // Holds the current depth, which is also the number in the names. A start element is compared
    // before the count goes up and an end element after it goes down, so both tags of p5:e expect
    // "u5".
    int elements = 0;
    while (reader.Read()) {
        if (reader.GetNodeType() == XMLReader::kNodeElement) {
            ASSERT_EQ(AsU16(reader.GetName().namespaceURI),
                      u"u" + AsU16Ascii(std::to_string(elements)));
            // The last attribute is q:a, the one whose prefix is declared again at every level.
            // ASSERT stops at the first wrong name, where EXPECT could report thousands.
            ASSERT_EQ(AsU16(reader.GetAttributes().back().namespaceURI),
                      u"q" + AsU16Ascii(std::to_string(elements)));
            ++elements;
        } else if (reader.GetNodeType() == XMLReader::kNodeEndElement) {
            --elements;
            ASSERT_EQ(AsU16(reader.GetName().namespaceURI),
                      u"u" + AsU16Ascii(std::to_string(elements)));
        }
    }
    EXPECT_EQ(elements, 0);
}

TEST(XMLReader, ElementOperationsThrowWhenTheStructureDiffers) {
    VantXML::StringInputStream stream("<y><x/></y>");
    XMLReader reader(stream, TextEncoding::UTF8());
    try {
        // The root is y, so this throws, but the reader does not move: reading y just below still
        // works.
        reader.ReadStartElement("x");
        FAIL() << "no exception";
    } catch (const XMLException& error) {
        EXPECT_EQ(error.GetError(), 0);
        EXPECT_NE(std::string(error.what()).find("XMLException error 0, file "), std::string::npos);
    }
    reader.ReadStartElement("y");
    // The reader stands on the start of x, not on an end tag, and again the failed call leaves it
    // there.
    EXPECT_THROW(reader.ReadEndElement(), XMLException);
    EXPECT_FALSE(reader.IsOpenElementRead("x"));
    // Also false for the empty x, but unlike the call above it moves past the element: the
    // ReadEndElement that follows finds the end tag of y.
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
    // Each call goes on to the next child and passes over text such as "text" and "tail". The body
    // has to take the whole child, or the walk would go on inside it.
    while (reader.MoveToSubElement()) {
        if (reader.IsStartElement("a")) {
            seen.push_back(u"a=" + AsU16(reader.ReadElementString("a")));
            // ReadElementString stops at the end tag of a, which has to be passed separately
            // before the next child is looked for.
            reader.ReadEndElement();
        } else if (reader.IsStartElement("b")) {
            seen.push_back(u"b=" + AsU16(reader.GetAttribute("k")));
            reader.Skip();
        } else {
            // Passes over unknown with everything nested in it, so neither deep nor deeper shows
            // up as a child of r.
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
    // Skip already leaves the reader on the node after the end tag. Another Read at this point
    // would lose the text "after".
    EXPECT_EQ(reader.GetNodeType(), XMLReader::kNodeText);
    EXPECT_EQ(AsU16(reader.GetValue()), u"after");
}

TEST(XMLReader, TruncatedDocumentsEndTheWalk) {
    const std::string document =
        "<?xml version=\"1.0\"?><r a=\"1\"><t n=\"x\">text &amp; more<sub><s/></sub></t>"
        "<u><v>deep</v></u></r>";
    // Covers every cut from the empty document to the one that lacks just the final ">".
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
                    // Takes "text & more" and stops in front of sub, which the inner loop then
                    // finds as a child.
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
        // A cut document must not look like one that ended normally: leaving the loops without an
        // exception would make a caller accept half of its data.
        EXPECT_TRUE(threw);
    }
}

TEST(XMLReader, CharacterClasses) {
    // AC00 and D7A3 are the two ends of one range, and D7A4 lies just past it; in the same way
    // 0x40 lies just below "A".
    EXPECT_TRUE(XMLReader::IsBaseChar(0xAC00));
    EXPECT_TRUE(XMLReader::IsBaseChar(0xD7A3));
    EXPECT_FALSE(XMLReader::IsBaseChar(0xD7A4));
    EXPECT_TRUE(XMLReader::IsBaseChar(0x0041));
    EXPECT_FALSE(XMLReader::IsBaseChar(0x0040));
    EXPECT_TRUE(XMLReader::IsDigit(0x0F29));
    EXPECT_FALSE(XMLReader::IsDigit(0));
    EXPECT_TRUE(XMLReader::IsCombiningChar(0x309A));
    EXPECT_TRUE(XMLReader::IsIdeographic(0x3007));
    // A tab does not count here, which is why one between elements is read as text, although it
    // may separate attributes within a tag.
    EXPECT_FALSE(XMLReader::IsWhitespace('\t'));
    EXPECT_TRUE(XMLReader::IsName(U(u"_a.b-c:d1")));
    // A name may not begin with a digit but a name token may; neither kind of leniency extends to
    // an empty token.
    EXPECT_FALSE(XMLReader::IsName(U(u"1a")));
    EXPECT_TRUE(XMLReader::IsNameToken(U(u"1a")));
    EXPECT_FALSE(XMLReader::IsNameToken(U(u"")));
    EXPECT_TRUE(XMLReader::StartsWith(U(u"<?xml x").c_str(), "<?xml"));
    // The text ends before the prefix does, so the comparison has to stop at the terminator and
    // give false.
    EXPECT_FALSE(XMLReader::StartsWith(U(u"<?xm").c_str(), "<?xml"));
}
