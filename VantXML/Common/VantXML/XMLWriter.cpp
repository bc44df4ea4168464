// The XML writer: a small state machine over the output stream. Names and
// the declaration are written byte for byte (the system's names are ASCII);
// text goes through the escaping and the UTF-8 conversion.
#include "VantXML/XMLWriter.h"

#include <VantXML/OutputStream.h>
#include <VantXML/UTF8.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

namespace VantXML {
namespace {
constexpr std::size_t kChunk = 256;
constexpr const char* kSpecialCharacters = "<>\"&";
// A reader turns a carriage return into a line feed, and in an attribute
// value every line break and tab into a space: these are written as
// character references, which a reader keeps as they are.
constexpr const char* kTextBreaks = "\r";
constexpr const char* kAttributeBreaks = "\t\n\r";

// Written in place of a character XML cannot carry, so that nothing is
// written that a reader must refuse.
constexpr const char* kReplacementUTF8 = "\xEF\xBF\xBD";

bool IsRefusedUnit(unsigned short c) {
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

// Whether the unit at `at` is half of a surrogate pair without its other
// half beside it.
bool IsUnpairedSurrogate(const unsigned short* start, const unsigned short* at,
                         const unsigned short* end) {
    const auto high = [](unsigned short c) { return c >= 0xD800 && c < 0xDC00; };
    const auto low = [](unsigned short c) { return c >= 0xDC00 && c < 0xE000; };
    if (high(*at)) {
        return at + 1 == end || !low(at[1]);
    }
    return low(*at) && (at == start || !high(at[-1]));
}

// The length of the valid UTF-8 sequence of a character XML allows at text,
// or 0.
std::size_t AllowedUTF8Length(const unsigned char* text, const unsigned char* textEnd) {
    const unsigned char lead = *text;
    if (lead < 0x80) {
        return lead >= 0x20 || lead == 0x09 || lead == 0x0A || lead == 0x0D ? 1 : 0;
    }
    char32_t code;
    std::size_t length;
    if (DecodeUTF8(text, textEnd, code, length) != UTF8Status::kCharacter || code == 0xFFFE ||
        code == 0xFFFF) {
        return 0;
    }
    return length;
}

const char* EntityFor(unsigned int c) {
    switch (c) {
    case '<':
        return XMLWriter::kLessThan;
    case '>':
        return XMLWriter::kGreaterThan;
    case '"':
        return XMLWriter::kQuote;
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return XMLWriter::kAmpersand;
    }
}
} // namespace

const char* const XMLWriter::kNewline = "\n";
const char* const XMLWriter::kIndent = "  ";
const char* const XMLWriter::kQuote = "&quot;";
const char* const XMLWriter::kAmpersand = "&amp;";
const char* const XMLWriter::kLessThan = "&lt;";
const char* const XMLWriter::kGreaterThan = "&gt;";

XMLWriter::XMLWriter(OutputStream& output, TextEncoding encoding)
    : mOutput(output)
    , mToUnicode(encoding)
    , mToUTF8(TextEncoding::UTF8())
    , mBytesAreUTF8(encoding == TextEncoding::UTF8()) {}

XMLWriter::~XMLWriter() {
    try {
        EndDocument();
    } catch (...) {
        // A destructor must not throw; callers that need to know call
        // EndDocument themselves.
    }
}

void XMLWriter::Write(const char* text) {
    Write(text, std::strlen(text));
}

void XMLWriter::Write(const char* bytes, std::size_t length) {
    while (length > 0) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(length, 0x40000000));
        mOutput.WriteData(bytes, piece);
        bytes += piece;
        length -= piece;
    }
}

void XMLWriter::WriteNewline(std::size_t indentation) {
    Write(kNewline);
    // Past a depth no ordinary document reaches the indentation stops
    // growing: a document nested tens of thousands deep (a chain of tasks)
    // would otherwise be mostly spaces, its size growing with the square of
    // its depth.
    for (std::size_t i = 0; i < std::min(indentation, kDeepestIndentation); ++i) {
        Write(kIndent);
    }
}

void XMLWriter::StartDocument(const char* version, const char* encoding, const char* standalone) {
    Write("<?xml version=\"");
    Write(version);
    Write("\" encoding=\"");
    Write(encoding);
    Write("\" standalone=\"");
    Write(standalone);
    Write("\" ?>");
}

void XMLWriter::StartElement(const char* name) {
    switch (mState) {
    case kEnded:
        return;
    case kAttributeOpen:
        Write("\">");
        break;
    case kStartTagOpen:
        Write(">");
        break;
    default:
        break;
    }
    if (mOpenElements.size() < mIndentLimit) {
        WriteNewline(mOpenElements.size());
    }
    Write("<");
    Write(name);
    mOpenElements.emplace_back(name);
    mState = kStartTagOpen;
}

void XMLWriter::StartElement(const char* prefix, const char* localName, const char* namespaceURI) {
    const bool prefixed = prefix != nullptr && *prefix != '\0';
    const std::string name = prefixed ? std::string(prefix) + ":" + localName : localName;
    StartElement(name.c_str());
    if (namespaceURI != nullptr) {
        WriteNamespaceAttribute(prefix, namespaceURI);
    }
}

void XMLWriter::WriteNamespaceAttribute(const char* prefix, const char* namespaceURI) {
    const bool prefixed = prefix != nullptr && *prefix != '\0';
    const std::string name = prefixed ? std::string("xmlns:") + prefix : "xmlns";
    StartAttribute(name.c_str());
    WriteString(namespaceURI);
    EndAttribute();
}

void XMLWriter::EndElement() {
    if (mState == kEnded) {
        return;
    }
    if (mOpenElements.empty()) {
        mState = kContent;
        return;
    }
    if (mState == kStartTagOpen) {
        Write("/>");
    } else if (mState == kAttributeOpen) {
        Write("\"/>");
    } else {
        const std::size_t open = mOpenElements.size();
        if (open < mIndentLimit) {
            WriteNewline(open - 1);
        } else if (open == mIndentLimit) {
            mIndentLimit = 0xFFFFFFFF; // the element whose text kept its line
        }
        Write("</");
        Write(mOpenElements.back().c_str());
        Write(">");
    }
    mOpenElements.pop_back();
    mState = kContent;
}

void XMLWriter::WriteElement(const char* name) {
    StartElement(name);
    EndElement();
}

void XMLWriter::StartAttribute(const char* name) {
    if (mState == kEnded) {
        return;
    }
    assert(mState != kContent && "StartAttribute outside a start tag");
    if (mState == kContent) {
        return;
    }
    if (mState == kAttributeOpen) {
        Write("\"");
    }
    Write(" ");
    Write(name);
    Write("=\"");
    mState = kAttributeOpen;
}

void XMLWriter::StartAttribute(const char* prefix, const char* localName,
                               const char* namespaceURI) {
    if (namespaceURI != nullptr) {
        WriteNamespaceAttribute(prefix, namespaceURI);
    }
    const bool prefixed = prefix != nullptr && *prefix != '\0';
    const std::string name = prefixed ? std::string(prefix) + ":" + localName : localName;
    StartAttribute(name.c_str());
}

void XMLWriter::EndAttribute() {
    if (mState == kEnded) {
        return;
    }
    assert(mState == kAttributeOpen && "EndAttribute without an open attribute");
    if (mState != kAttributeOpen) {
        return;
    }
    Write("\"");
    mState = kStartTagOpen;
}

bool XMLWriter::PrepareText() {
    if (mState == kEnded) {
        return false;
    }
    if (mState == kStartTagOpen) {
        Write(">");
        mState = kContent;
    }
    if (mState == kContent) {
        // Text keeps the rest of this element on its line.
        mIndentLimit =
            std::min<std::uint32_t>(mIndentLimit, static_cast<std::uint32_t>(mOpenElements.size()));
    }
    return true;
}

void XMLWriter::WriteString(const char* text) {
    if (!PrepareText()) {
        return;
    }
    const char* end = StringEnd(text);
    if (mBytesAreUTF8) {
        WriteBytes(text, end);
        return;
    }
    unsigned short chunk[kChunk];
    bool done;
    do {
        const char* before = text;
        unsigned short* out = chunk;
        done = mToUnicode.Convert(text, end, out, chunk + kChunk);
        WriteEscaped(chunk, out);
        if (!done && text == before && out == chunk) {
            break;
        }
    } while (!done);
    do {
        unsigned short* out = chunk;
        done = mToUnicode.Flush(out, chunk + kChunk);
        WriteEscaped(chunk, out);
        if (out == chunk) {
            break;
        }
    } while (!done);
    WriteUTF8(nullptr, nullptr);
}

void XMLWriter::WriteString(const unsigned short* text) {
    if (!PrepareText()) {
        return;
    }
    WriteEscaped(text, StringEnd(text));
    WriteUTF8(nullptr, nullptr);
}

void XMLWriter::WriteString(const UnicodeString& text) {
    if (!PrepareText()) {
        return;
    }
    WriteEscaped(text.data(), text.data() + text.size());
    WriteUTF8(nullptr, nullptr);
}

// UTF-8 text byte for byte, but a byte that starts no valid character or a
// character XML does not allow becomes U+FFFD.
void XMLWriter::WriteBytes(const char* text, const char* textEnd) {
    const auto* const end = reinterpret_cast<const unsigned char*>(textEnd);
    const char* run = text;
    while (text < textEnd) {
        const auto* at = reinterpret_cast<const unsigned char*>(text);
        const std::size_t length = AllowedUTF8Length(at, end);
        const bool special = length == 1 && *text != '\0' &&
                             (std::strchr(kSpecialCharacters, *text) != nullptr ||
                              std::strchr(Breaks(), *text) != nullptr);
        if (length != 0 && !special) {
            text += length;
            continue;
        }
        Write(run, static_cast<std::size_t>(text - run));
        Write(length == 0 ? kReplacementUTF8 : EntityFor(*at));
        text += 1;
        run = text;
    }
    Write(run, static_cast<std::size_t>(text - run));
}

const char* XMLWriter::Breaks() const {
    return mState == kAttributeOpen ? kAttributeBreaks : kTextBreaks;
}

void XMLWriter::WriteEscaped(const unsigned short* text, const unsigned short* textEnd) {
    const unsigned short* const start = text;
    const unsigned short* run = text;
    for (; text < textEnd; ++text) {
        const unsigned short c = *text;
        const bool special =
            c < 0x80 && c != 0 &&
            (std::strchr(kSpecialCharacters, c) != nullptr || std::strchr(Breaks(), c) != nullptr);
        const bool alone = mReferenceAnyUnit && IsUnpairedSurrogate(start, text, textEnd);
        if (!special && !alone && !IsRefusedUnit(c)) {
            continue;
        }
        WriteUTF8(run, text);
        if (special) {
            Write(EntityFor(c));
        } else if (mReferenceAnyUnit) {
            WriteReference(c);
        } else {
            Write(kReplacementUTF8);
        }
        run = text + 1;
    }
    WriteUTF8(run, textEnd);
}

void XMLWriter::WriteReference(unsigned short unit) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, unit, 16);
    Write("&#x");
    Write(text, static_cast<std::size_t>(result.ptr - text));
    Write(";");
}

// Converts UTF-16 to UTF-8 and writes it; with no text, flushes what the
// converter holds (an unpaired surrogate at the end becomes U+FFFD).
void XMLWriter::WriteUTF8(const unsigned short* text, const unsigned short* textEnd) {
    char chunk[kChunk];
    bool done;
    if (text == nullptr) {
        do {
            char* out = chunk;
            done = mToUTF8.Flush(out, chunk + kChunk);
            Write(chunk, static_cast<std::size_t>(out - chunk));
            if (out == chunk) {
                break;
            }
        } while (!done);
        return;
    }
    do {
        const unsigned short* before = text;
        char* out = chunk;
        done = mToUTF8.Convert(text, textEnd, out, chunk + kChunk);
        Write(chunk, static_cast<std::size_t>(out - chunk));
        if (!done && text == before && out == chunk) {
            break;
        }
    } while (!done);
}

void XMLWriter::EndDocument() {
    if (mState == kEnded) {
        return;
    }
    while (!mOpenElements.empty()) {
        EndElement();
    }
    Write(kNewline);
    mState = kEnded;
}

const char* XMLWriter::Scan(const char* text, const char* textEnd, const char* set) {
    for (; text < textEnd; ++text) {
        if (*text != '\0' && std::strchr(set, *text) != nullptr) {
            return text;
        }
    }
    return textEnd;
}

const unsigned short* XMLWriter::Scan(const unsigned short* text, const unsigned short* textEnd,
                                      const char* set) {
    for (; text < textEnd; ++text) {
        if (*text != 0 && *text < 0x80 && std::strchr(set, static_cast<char>(*text)) != nullptr) {
            return text;
        }
    }
    return textEnd;
}

const char* XMLWriter::StringEnd(const char* text) {
    return text + std::strlen(text);
}

const unsigned short* XMLWriter::StringEnd(const unsigned short* text) {
    while (*text != 0) {
        ++text;
    }
    return text;
}

XMLWriter& operator<<(XMLWriter& writer, const char* text) {
    writer.WriteString(text);
    return writer;
}

XMLWriter& operator<<(XMLWriter& writer, const std::string& text) {
    writer.WriteString(text.c_str());
    return writer;
}

XMLWriter& operator<<(XMLWriter& writer, const UnicodeString& text) {
    writer.WriteString(text);
    return writer;
}

XMLWriter& operator<<(XMLWriter& writer, int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    writer.WriteString(buffer);
    return writer;
}

XMLWriter& operator<<(XMLWriter& writer, double value) {
    // Fixed notation with six decimals, as "%lf" gives in the C locale; wide
    // enough for the largest double.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, 6);
    *result.ptr = '\0';
    writer.WriteString(buffer);
    return writer;
}

XMLWriter& operator<<(XMLWriter& writer, unsigned long long value) {
    char buffer[24];
    char* start = buffer + sizeof buffer - 1;
    *start = '\0';
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    writer.WriteString(start);
    return writer;
}

} // namespace VantXML
