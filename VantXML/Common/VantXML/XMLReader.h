// A small pull parser for the subset of XML the system's own files use: an
// optional declaration, elements, attributes, text and references. The
// caller reads one node at a time or walks an expected structure with the
// element-level operations. A document that is not well formed, or that
// uses a construct the reader does not read (comments, processing
// instructions, CDATA sections, document types), makes Read throw
// XMLException with the line and column where it went wrong.
#pragma once

#include <VantXML/ConvertToUnicode.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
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

    // An open element: its qualified name, kept in mTagNames from offset,
    // and the namespace stack before the element's declarations.
    struct Tag {
        std::size_t nameOffset;
        std::size_t nameLength;
        std::size_t namespaceCount;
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
    // A text node keeps at most this many units of its characters; the rest
    // is read and dropped, so that a huge text costs no memory. References
    // are kept whole.
    std::size_t mLongestText = static_cast<std::size_t>(-1);
    // When true, a character reference may name any UTF-16 unit, also one
    // XML does not allow (a control character, half of a surrogate pair
    // alone, U+FFFE, U+FFFF), as XMLWriter::mReferenceAnyUnit writes it: for
    // a file the program wrote for itself only.
    bool mReferencesToAnyUnit = false;

    // Reads the next node; false at the end of a complete document (and from
    // then on). A document that is not well formed, breaks off or holds a
    // character XML does not allow throws XMLException (error 0, the line
    // and column), again on every later Read.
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
    // How many bytes the reader has taken from its input so far (read ahead
    // by up to a buffer's worth): how far through a file it is.
    std::uint64_t GetBytesTaken() const { return mBytesTaken; }
    const Name& GetName() const;
    const UnicodeString& GetValue() const { return mValue; }
    const std::vector<Attribute>& GetAttributes() const;
    bool IsEmptyElement() const { return mEmptyElement; }

    // Character classes of XML 1.0 (Second Edition), Appendix B. Whitespace
    // is space, line feed and carriage return only: a tab in text makes the
    // text a text node. Inside tags and outside the root element a tab
    // separates as the others do.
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
    static constexpr std::uint32_t kInputBufferSize = 4096;
    static constexpr std::uint32_t kTextBufferSize = 4096;
    // What Peek gives past the last character that may be read: the end of
    // the input, or a character that is refused (mBadInput). It lies
    // outside the character space, so no character can pose as it.
    static constexpr char32_t kEnd = 0x110000;

    // Hashes a prefix for the namespace bindings.
    struct UnicodeStringHash {
        std::size_t operator()(const UnicodeString& text) const noexcept;
    };

    // The text buffer and its refill from the input.
    char32_t Peek();
    char32_t PeekAt(std::uint32_t offset);
    void Advance() { ++mTextPosition; }
    bool Fill(std::uint32_t wanted);
    void DecodeUTF8();
    void ConvertInput();
    void RefuseAt(std::uint32_t position, char32_t character, const char* what);
    bool ReadInput();
    bool LookingAt(const char* literal);
    void Consume(const char* literal);
    bool SkipWhitespace();
    bool SkipMarkupWhitespace();
    void RestartInput(TextEncoding encoding);
    void CountLines();
    [[noreturn]] void Fail(const char* what);
    [[noreturn]] void FailUnsupported();

    bool ReadNode();
    bool DetectEncoding();
    bool ReadProlog();
    bool ReadDeclaration();
    bool ReadStartTag();
    bool ReadEndTag();
    bool ReadText();
    bool ReadOutsideRoot();
    void CheckDuplicateAttributes();
    void ClearAttributes();
    void StartAttributes();
    Attribute& NewAttribute();
    void EndAttributes();
    bool ReadName(Name& name, std::uint64_t& namespaceEpoch);
    void ReadAttribute(Attribute& attribute, std::uint64_t& namespaceEpoch);
    void ReadAttributeValue(UnicodeString& value);
    void ReadReference(UnicodeString& value);
    const UnicodeString& LookUpNamespace(const UnicodeString& prefix) const;
    void SetNamespace(Name& name, std::uint64_t& namespaceEpoch) const;
    void ClearName();
    void PushNamespace(const UnicodeString& prefix, const UnicodeString& namespaceURI);
    void PopNamespaces(std::size_t count);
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
    // The name of the current node, or the last element's when
    // mNameCurrent is false (a text node: its name is empty).
    Name mName;
    bool mNameCurrent = false;
    UnicodeString mValue;
    // The attributes of the current element (mAttributeCount of them); when
    // mAttributesCurrent is false the node has none, and these are an
    // earlier element's, whose storage waits for the next element's.
    std::vector<Attribute> mAttributes;
    bool mAttributesCurrent = false;
    std::size_t mAttributeCount = 0;
    // For mName and each of mAttributes, the mNamespaceEpoch its
    // namespaceURI was resolved at; 0 when it must be resolved again.
    std::uint64_t mNameNamespaceEpoch = 0;
    std::vector<std::uint64_t> mAttributeNamespaceEpochs;
    // Attributes of earlier elements beyond the last one's count, kept so
    // that their strings' storage serves the next ones.
    std::vector<Attribute> mSpareAttributes;
    std::vector<std::pair<std::size_t, const UnicodeString*>> mAttributeHashes;
    std::vector<NamespaceMapping> mNamespaces;
    std::vector<Tag> mTags;
    UnicodeString mTagNames;
    bool mEmptyElement = false;
    ConvertToUnicode mConverter;
    bool mSkippingContent = false;

    // For each prefix in scope, the index in mNamespaces of its innermost
    // declaration; for each declaration, the one it hides (or kNoBinding).
    // A name is looked up in constant time however deep the document is.
    static constexpr std::size_t kNoBinding = static_cast<std::size_t>(-1);
    // The default namespace's declaration is not in mBindings but here.
    std::unordered_map<UnicodeString, std::size_t, UnicodeStringHash> mBindings;
    std::size_t mDefaultBinding = kNoBinding;
    // Changes whenever a declaration begins or ends.
    std::uint64_t mNamespaceEpoch = 1;
    std::vector<std::size_t> mHidden;

    bool mInputEnded = false; // the stream has given its last byte
    std::uint64_t mBytesTaken = 0;
    bool mStopped = false; // the end of the document was reached
    bool mSwitchedEncoding = false;
    bool mDecodeUTF8 = false; // UTF-8 is decoded here, strictly
    bool mRootStarted = false;
    bool mRootEnded = false;

    // The text buffer ends before a character that is refused.
    bool mBadInput = false;
    char32_t mBadCharacter = 0;
    const char* mBadWhat = nullptr;

    // Where the read position is: lines are counted over the units consumed
    // up to mCountedPosition.
    std::uint32_t mCountedPosition = 0;
    std::int32_t mLine = 1;
    std::int32_t mColumn = 0; // units since the last line feed

    // The error that stopped reading, thrown again by every later Read.
    bool mFailed = false;
    std::string mErrorText;
    std::int32_t mErrorLine = 0;
    std::int32_t mErrorColumn = 0;
};

} // namespace VantXML
