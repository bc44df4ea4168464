// A small pull parser for the subset of XML the system's own files use: an
// optional declaration, elements, attributes, text and references. The
// caller reads one node at a time or walks an expected structure with the
// element-level operations. Comments, processing instructions, CDATA
// sections and document types end the reading as a syntax error does.
#pragma once

#include <VantXML/ConvertToUnicode.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VantXML {

class InputStream;

class XMLReader {
public:
    // Node kinds. kNodeCDATA, kNodeEntityReference, kNodeEndEntity and
    // kNodeSignificantWhitespace are never produced by this reader; the
    // element-level operations treat them as other readers would.
    enum NodeType : std::int32_t {
        kNodeCDATA = 1,
        kNodeDocument = 3,
        kNodeElement = 6,
        kNodeEndElement = 7,
        kNodeEntityReference = 8,
        kNodeEndEntity = 10,
        kNodeNone = 11,
        kNodeSignificantWhitespace = 14,
        kNodeText = 15,
        kNodeWhitespace = 16,
        kNodeXmlDeclaration = 17,
    };

    struct Name {
        UnicodeString qualifiedName;
        UnicodeString prefix;
        UnicodeString localName;
        UnicodeString namespaceURI;

        void Clear();
    };

    struct Attribute : Name {
        UnicodeString value;
    };

    struct NamespaceMapping {
        UnicodeString prefix; // empty for the default namespace
        UnicodeString namespaceURI;
    };

    struct Tag : Name {
        std::size_t namespaceCount; // the namespace stack before the element's declarations
    };

    struct UniCharRange {
        unsigned short first;
        unsigned short last;
    };

    // Sets the reader's skipping-content flag for its lifetime.
    class SkippingContent {
    public:
        explicit SkippingContent(XMLReader& reader);
        ~SkippingContent();
        SkippingContent(const SkippingContent&) = delete;
        SkippingContent& operator=(const SkippingContent&) = delete;

    private:
        XMLReader& mReader;
        bool mPrevious;
    };

    // The encoding is the input's unless a byte-order mark, a leading "<" in
    // UTF-16 or the XML declaration says otherwise.
    XMLReader(InputStream& input, TextEncoding encoding);
    ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // When 1, Read passes over whitespace nodes.
    std::int32_t mSkipWhitespace = 0;

    // Reads the next node; false at the end of the input or when the input
    // is not well formed (and from then on).
    bool Read();
    // Passes over the current node; on a start element that is not empty,
    // reads on to the node after its end element. Text inside is not kept.
    void Skip();
    // Reads on until the current node is content (text, element, end
    // element); returns the current kind, the last one when the input ends.
    std::int32_t MoveToContent();

    bool IsStartElement();
    bool IsStartElement(const char* name);
    bool IsStartElement(const char* localName, const char* namespaceURI);
    // The same tests; when they fail, XMLException (error 0) is thrown,
    // otherwise the start element is read past.
    void ReadStartElement();
    void ReadStartElement(const char* name);
    void ReadStartElement(const char* localName, const char* namespaceURI);
    // When the test holds and the element is not empty, reads past it and
    // returns true; otherwise reads nothing and returns false.
    bool IsOpenElementRead();
    bool IsOpenElementRead(const char* name);
    bool IsOpenElementRead(const char* localName, const char* namespaceURI);
    // Whether the current element is not empty; then reads past it.
    bool IsNotEmptyElementRead();
    // The current node must be an end element (else XMLException, error 0);
    // reads past it.
    void ReadEndElement();
    // The text at the current position, up to the next node that is not
    // text (normally the end element), which is left for the caller.
    UnicodeString ReadString();
    std::string ReadString(TextEncoding encoding);
    // The start-element test (failure throws XMLException, error 0), then
    // ReadString.
    UnicodeString ReadElementString();
    UnicodeString ReadElementString(const char* name);
    UnicodeString ReadElementString(const char* localName, const char* namespaceURI);
    std::string ReadElementString(TextEncoding encoding);
    std::string ReadElementString(const char* name, TextEncoding encoding);
    std::string ReadElementString(const char* localName, const char* namespaceURI,
                                  TextEncoding encoding);
    // Moves to the next child element and returns true; at the parent's end
    // element reads past it and returns false. Other nodes are skipped.
    bool MoveToSubElement();

    // Attributes of the current element (names compared unit for byte).
    bool HasAttribute(const char* name) const;
    bool HasAttribute(const char* localName, const char* namespaceURI) const;
    bool HasAttribute(std::uint32_t index) const;
    // The value of the first matching attribute, or empty text.
    UnicodeString GetAttribute(std::uint32_t index) const;
    UnicodeString GetAttribute(const char* name) const;
    UnicodeString GetAttribute(const char* localName, const char* namespaceURI) const;
    std::string GetAttribute(std::uint32_t index, TextEncoding encoding) const;
    std::string GetAttribute(const char* name, TextEncoding encoding) const;
    std::string GetAttribute(const char* localName, const char* namespaceURI,
                             TextEncoding encoding) const;

    std::int32_t GetNodeType() const { return mNodeType; }
    const Name& GetName() const { return mName; }
    const UnicodeString& GetValue() const { return mValue; }
    const std::vector<Attribute>& GetAttributes() const { return mAttributes; }
    bool IsEmptyElement() const { return mEmptyElement; }

    // Character classes of XML 1.0 (Second Edition), Appendix B. Whitespace
    // is space, line feed and carriage return only.
    static bool IsWhitespace(unsigned short c);
    static bool IsLetter(unsigned short c);
    static bool IsBaseChar(unsigned short c);
    static bool IsIdeographic(unsigned short c);
    static bool IsCombiningChar(unsigned short c);
    static bool IsDigit(unsigned short c);
    static bool IsNameChar(unsigned short c);
    static bool IsName(const UnicodeString& text);
    static bool IsNameToken(const UnicodeString& text);
    // Whether c lies in one of count ranges sorted by first character.
    static bool IsInRange(unsigned short c, const UniCharRange* ranges, std::uint32_t count);
    static bool StartsWith(const unsigned short* text, const char* prefix);
    static bool Equals(const UnicodeString& text, const char* ascii);

    static const UniCharRange sBaseCharRanges[202];
    static const UniCharRange sDigitRanges[15];
    static const UniCharRange sCombiningCharRanges[95];

private:
    static constexpr std::uint32_t kInputBufferSize = 512;
    static constexpr std::uint32_t kTextBufferSize = 512;
    static constexpr unsigned short kEnd = 0xFFFF;

    // The text buffer and its refill from the input.
    unsigned short Peek();
    unsigned short PeekAt(std::uint32_t offset);
    void Advance() { ++mTextPosition; }
    bool Fill(std::uint32_t wanted);
    bool ReadInput();
    bool LookingAt(const char* literal);
    void Consume(const char* literal);
    bool SkipWhitespace();
    void RestartInput(TextEncoding encoding);

    bool ReadNode();
    bool DetectEncoding();
    bool ReadProlog();
    bool ReadDeclaration();
    bool ReadStartTag();
    bool ReadEndTag();
    bool ReadText();
    bool ReadName(Name& name);
    bool ReadAttribute(Attribute& attribute);
    bool ReadAttributeValue(UnicodeString& value);
    bool ReadReference(UnicodeString& value);
    const UnicodeString& LookUpNamespace(const UnicodeString& prefix) const;
    bool Stop();

    bool StartElementMatches(const char* name);
    bool StartElementMatches(const char* localName, const char* namespaceURI);
    bool ReadOrThrowAtEnd();
    const Attribute* FindAttribute(const char* name) const;
    const Attribute* FindAttribute(const char* localName, const char* namespaceURI) const;

    InputStream& mInput;
    char mInputBuffer[kInputBufferSize];
    std::uint32_t mInputPosition = 0;
    std::uint32_t mInputEnd = 0;
    unsigned short mTextBuffer[kTextBufferSize];
    std::uint32_t mTextPosition = 0;
    std::uint32_t mTextEnd = 0;
    std::int32_t mNodeType = kNodeNone;
    Name mName;
    UnicodeString mValue;
    std::vector<Attribute> mAttributes;
    std::vector<NamespaceMapping> mNamespaces;
    std::vector<Tag> mTags;
    bool mEmptyElement = false;
    ConvertToUnicode mConverter;
    bool mSkippingContent = false;

    bool mInputEnded = false; // the stream has given its last byte
    bool mStopped = false;    // the end or a syntax error was reached
    bool mSwitchedEncoding = false;
};

} // namespace VantXML
