// Writes an indented XML document as a stream of calls. Start tags are
// closed lazily, so an element without content becomes an empty element;
// text and attribute values are escaped and written as UTF-8 whatever the
// encoding the caller's byte strings are in.
#pragma once

#include <VantXML/ConvertFromUnicode.h>
#include <VantXML/ConvertToUnicode.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/UnicodeString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VantXML {

class OutputStream;

class XMLWriter {
public:
    static const char* const kNewline;
    static const char* const kIndent;
    // The most indents a line gets, however deep the element.
    static constexpr std::size_t kDeepestIndentation = 64;
    static const char* const kQuote;
    static const char* const kAmpersand;
    static const char* const kLessThan;
    static const char* const kGreaterThan;

    // The encoding is that of the byte strings the caller passes as text.
    XMLWriter(OutputStream& output, TextEncoding encoding);
    // Ends the document. A stream error here is swallowed: a caller that
    // must know whether the end was written calls EndDocument first.
    ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // Writes the declaration, whatever the state.
    void StartDocument(const char* version, const char* encoding, const char* standalone);
    void StartElement(const char* name);
    // The element prefix:localName (localName without a prefix), declaring
    // the namespace on it when namespaceURI is not null.
    void StartElement(const char* prefix, const char* localName, const char* namespaceURI);
    void EndElement();
    // An empty element.
    void WriteElement(const char* name);
    // Only while a start tag or an attribute value is open.
    void StartAttribute(const char* name);
    void StartAttribute(const char* prefix, const char* localName, const char* namespaceURI);
    // Only while an attribute value is open.
    void EndAttribute();
    // Escaped text: in the caller's encoding, or UTF-16.
    void WriteString(const char* text);
    void WriteString(const unsigned short* text);
    void WriteString(const UnicodeString& text);
    // Ends every open element and the document; later calls write nothing.
    void EndDocument();

    // An attribute or a text-only element whose value is written with the
    // output operator for its type.
    template <typename T>
    void WriteAttribute(const char* name, const T& value) {
        StartAttribute(name);
        *this << value;
        EndAttribute();
    }
    template <typename T>
    void WriteElement(const char* name, const T& value) {
        StartElement(name);
        *this << value;
        EndElement();
    }

    // The first character of text that is in set (or the end of text), and
    // the end of zero-terminated text.
    static const char* Scan(const char* text, const char* textEnd, const char* set);
    static const unsigned short* Scan(const unsigned short* text, const unsigned short* textEnd,
                                      const char* set);
    static const char* StringEnd(const char* text);
    static const unsigned short* StringEnd(const unsigned short* text);

    // When true, a UTF-16 unit that XML cannot carry (a control character
    // other than tab and the line breaks, half of a surrogate pair alone,
    // U+FFFE, U+FFFF) is written as a character reference to it rather than
    // as U+FFFD. No XML reader takes such a document but one told to
    // (XMLReader::mReferencesToAnyUnit): only for a file the program writes
    // for itself.
    bool mReferenceAnyUnit = false;

private:
    enum State : std::int32_t {
        kContent = 0,
        kStartTagOpen = 1,
        kAttributeOpen = 2,
        kEnded = 3,
    };

    void Write(const char* text);
    void Write(const char* bytes, std::size_t length);
    void WriteNewline(std::size_t indentation);
    bool PrepareText();
    // The line breaks and tabs written as character references where the
    // writer stands: in an attribute value, or in text.
    const char* Breaks() const;
    void WriteEscaped(const unsigned short* text, const unsigned short* textEnd);
    void WriteUTF8(const unsigned short* text, const unsigned short* textEnd);
    void WriteBytes(const char* text, const char* textEnd);
    // "&#x" and the unit's hexadecimal digits and ";".
    void WriteReference(unsigned short unit);
    void WriteNamespaceAttribute(const char* prefix, const char* namespaceURI);

    OutputStream& mOutput;
    std::int32_t mState = kContent;
    std::vector<std::string> mOpenElements;
    std::uint32_t mIndentLimit = 0xFFFFFFFF;
    ConvertToUnicode mToUnicode;
    ConvertFromUnicode mToUTF8;
    bool mBytesAreUTF8;
};

// Text in the caller's encoding, UTF-16 text, and numbers. Numbers are
// written with "." as the decimal point whatever the process locale is;
// doubles with six decimals (1.500000).
XMLWriter& operator<<(XMLWriter& writer, const char* text);
XMLWriter& operator<<(XMLWriter& writer, const std::string& text);
XMLWriter& operator<<(XMLWriter& writer, const UnicodeString& text);
XMLWriter& operator<<(XMLWriter& writer, int value);
XMLWriter& operator<<(XMLWriter& writer, double value);
XMLWriter& operator<<(XMLWriter& writer, unsigned long long value);

} // namespace VantXML
