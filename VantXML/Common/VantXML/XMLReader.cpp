// The pull parser: fixed buffers of bytes and UTF-16 text refilled from the
// stream, one node per Read, no recursion (a document nested however deep
// costs only the tag stack).
#include "VantXML/XMLReader.h"

#include <VantXML/InputStream.h>
#include <VantXML/UnicodeConversion.h>
#include <VantXML/XMLException.h>

#include <cstring>

namespace VantXML {
namespace {

const UnicodeString kNoNamespace;

bool IsUTF16WithoutOrder(TextEncoding encoding) {
    return encoding.GetBase() == TextEncoding::UTF16().GetBase() &&
           encoding.GetFormat() == TextEncoding::UTF16().GetFormat();
}

bool IsUTF16WithOrder(TextEncoding encoding) {
    return encoding == TextEncoding::UTF16LE() || encoding == TextEncoding::UTF16BE();
}

// A declaration of "UTF-16" says nothing the byte order did not already say.
bool IsSameEncoding(TextEncoding declared, TextEncoding current) {
    return declared == current || (IsUTF16WithoutOrder(declared) && IsUTF16WithOrder(current));
}

int DigitValue(unsigned short c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

void XMLReader::Name::Clear() {
    qualifiedName.clear();
    prefix.clear();
    localName.clear();
    namespaceURI.clear();
}

XMLReader::SkippingContent::SkippingContent(XMLReader& reader)
    : mReader(reader)
    , mPrevious(reader.mSkippingContent) {
    mReader.mSkippingContent = true;
}

XMLReader::SkippingContent::~SkippingContent() {
    mReader.mSkippingContent = mPrevious;
}

XMLReader::XMLReader(InputStream& input, TextEncoding encoding)
    : mInput(input)
    , mConverter(encoding) {}

XMLReader::~XMLReader() = default;

// ---------------------------------------------------------------------------
// Buffers

unsigned short XMLReader::Peek() {
    if (mTextPosition < mTextEnd) {
        return mTextBuffer[mTextPosition];
    }
    return Fill(1) ? mTextBuffer[mTextPosition] : kEnd;
}

unsigned short XMLReader::PeekAt(std::uint32_t offset) {
    if (mTextEnd - mTextPosition > offset) {
        return mTextBuffer[mTextPosition + offset];
    }
    return Fill(offset + 1) ? mTextBuffer[mTextPosition + offset] : kEnd;
}

bool XMLReader::Fill(std::uint32_t wanted) {
    if (mTextEnd - mTextPosition >= wanted) {
        return true;
    }
    if (mTextPosition > 0) {
        std::memmove(mTextBuffer, mTextBuffer + mTextPosition,
                     (mTextEnd - mTextPosition) * sizeof(unsigned short));
        mTextEnd -= mTextPosition;
        mTextPosition = 0;
    }
    while (mTextEnd < kTextBufferSize) {
        if (mInputPosition == mInputEnd) {
            ReadInput();
        }
        const char* in = mInputBuffer + mInputPosition;
        unsigned short* out = mTextBuffer + mTextEnd;
        mConverter.Convert(in, mInputBuffer + mInputEnd, out, mTextBuffer + kTextBufferSize);
        const auto consumed = static_cast<std::uint32_t>(in - (mInputBuffer + mInputPosition));
        const auto produced = static_cast<std::uint32_t>(out - (mTextBuffer + mTextEnd));
        mInputPosition += consumed;
        mTextEnd += produced;
        // Without progress only more bytes can help.
        if (consumed == 0 && produced == 0 && !ReadInput()) {
            break;
        }
    }
    return mTextEnd - mTextPosition >= wanted;
}

bool XMLReader::ReadInput() {
    if (mInputEnded) {
        return false;
    }
    if (mInputPosition > 0) {
        std::memmove(mInputBuffer, mInputBuffer + mInputPosition, mInputEnd - mInputPosition);
        mInputEnd -= mInputPosition;
        mInputPosition = 0;
    }
    const std::uint32_t room = kInputBufferSize - mInputEnd;
    if (room == 0) {
        return false;
    }
    const std::uint32_t count = mInput.ReadUpTo(mInputBuffer + mInputEnd, room);
    if (count == 0) {
        mInputEnded = true;
        return false;
    }
    mInputEnd += count < room ? count : room;
    return true;
}

bool XMLReader::LookingAt(const char* literal) {
    const auto length = static_cast<std::uint32_t>(std::strlen(literal));
    if (!Fill(length)) {
        return false;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        if (mTextBuffer[mTextPosition + i] != static_cast<unsigned char>(literal[i])) {
            return false;
        }
    }
    return true;
}

void XMLReader::Consume(const char* literal) {
    mTextPosition += static_cast<std::uint32_t>(std::strlen(literal));
}

bool XMLReader::SkipWhitespace() {
    bool skipped = false;
    while (IsWhitespace(Peek())) {
        Advance();
        skipped = true;
    }
    return skipped;
}

void XMLReader::RestartInput(TextEncoding encoding) {
    mConverter.Reset(encoding);
    mInput.Restart();
    mInputPosition = mInputEnd = 0;
    mTextPosition = mTextEnd = 0;
    mInputEnded = false;
}

// The end of the input or a syntax error: no node is current any more, so
// the element-level operations cannot mistake the last good node for the
// one they expect.
bool XMLReader::Stop() {
    mStopped = true;
    mNodeType = kNodeNone;
    mName.Clear();
    mValue.clear();
    mAttributes.clear();
    mEmptyElement = false;
    return false;
}

// ---------------------------------------------------------------------------
// Nodes

bool XMLReader::Read() {
    for (;;) {
        if (!ReadNode()) {
            return false;
        }
        if (mSkipWhitespace != 1 || mNodeType != kNodeWhitespace) {
            return true;
        }
    }
}

bool XMLReader::ReadNode() {
    if (mStopped) {
        return false;
    }
    if (mNodeType == kNodeNone) {
        return DetectEncoding();
    }
    mAttributes.clear();
    mEmptyElement = false;
    if (mNodeType == kNodeDocument) {
        return ReadProlog();
    }
    if (Peek() == '<') {
        return PeekAt(1) == '/' ? ReadEndTag() : ReadStartTag();
    }
    return ReadText();
}

bool XMLReader::DetectEncoding() {
    while (mInputEnd - mInputPosition < 2 && ReadInput()) {
    }
    if (mInputEnd - mInputPosition >= 2) {
        const auto first = static_cast<unsigned char>(mInputBuffer[mInputPosition]);
        const auto second = static_cast<unsigned char>(mInputBuffer[mInputPosition + 1]);
        TextEncoding detected = mConverter.GetEncoding();
        if ((first == 0x3C && second == 0x00) || (first == 0xFF && second == 0xFE)) {
            detected = TextEncoding::UTF16LE();
        } else if ((first == 0x00 && second == 0x3C) || (first == 0xFE && second == 0xFF)) {
            detected = TextEncoding::UTF16BE();
        }
        if (!(detected == mConverter.GetEncoding())) {
            mConverter.Reset(detected);
        }
    }
    mNodeType = kNodeDocument;
    return true;
}

bool XMLReader::ReadProlog() {
    mValue.clear();
    if (Peek() == 0xFEFF) {
        Advance();
    }
    if (LookingAt("<?xml")) {
        return ReadDeclaration();
    }
    if (SkipWhitespace()) {
        return true;
    }
    if (Peek() == '<') {
        return ReadStartTag();
    }
    return Stop();
}

bool XMLReader::ReadDeclaration() {
    Consume("<?xml");
    mAttributes.clear();
    for (;;) {
        const bool space = SkipWhitespace();
        if (LookingAt("?>")) {
            Consume("?>");
            break;
        }
        if (!space) {
            return Stop();
        }
        Attribute attribute;
        if (!ReadAttribute(attribute)) {
            return Stop();
        }
        mAttributes.push_back(std::move(attribute));
    }
    mNodeType = kNodeXmlDeclaration;
    mName.Clear();
    mName.qualifiedName = mName.localName = {'x', 'm', 'l'};
    mValue.clear();

    // The declared encoding replaces the assumed one: read the stream again
    // from its start, once.
    const Attribute* encoding = FindAttribute("encoding");
    if (encoding != nullptr && !encoding->value.empty() && !mSwitchedEncoding) {
        const TextEncoding declared = TextEncoding::WebCharset(encoding->value.c_str());
        if (!IsSameEncoding(declared, mConverter.GetEncoding())) {
            mSwitchedEncoding = true;
            RestartInput(declared);
            if (Peek() == 0xFEFF) {
                Advance();
            }
            if (!LookingAt("<?xml")) {
                return Stop();
            }
            return ReadDeclaration();
        }
    }
    return true;
}

bool XMLReader::ReadStartTag() {
    Advance(); // "<"
    Name name;
    if (!ReadName(name)) {
        return Stop();
    }
    mAttributes.clear();
    bool empty = false;
    for (;;) {
        const bool space = SkipWhitespace();
        const unsigned short c = Peek();
        if (c == '/') {
            Advance();
            if (Peek() != '>') {
                return Stop();
            }
            Advance();
            empty = true;
            break;
        }
        if (c == '>') {
            Advance();
            break;
        }
        if (!space) {
            return Stop();
        }
        Attribute attribute;
        if (!ReadAttribute(attribute)) {
            return Stop();
        }
        mAttributes.push_back(std::move(attribute));
    }

    const std::size_t namespaceCount = mNamespaces.size();
    for (const Attribute& attribute : mAttributes) {
        if (Equals(attribute.qualifiedName, "xmlns")) {
            mNamespaces.push_back({UnicodeString(), attribute.value});
        } else if (Equals(attribute.prefix, "xmlns")) {
            mNamespaces.push_back({attribute.localName, attribute.value});
        }
    }
    // An unprefixed attribute takes the default namespace, as the element does.
    name.namespaceURI = LookUpNamespace(name.prefix);
    for (Attribute& attribute : mAttributes) {
        attribute.namespaceURI = LookUpNamespace(attribute.prefix);
    }
    if (empty) {
        mNamespaces.resize(namespaceCount);
    } else {
        Tag tag;
        static_cast<Name&>(tag) = name;
        tag.namespaceCount = namespaceCount;
        mTags.push_back(std::move(tag));
    }
    mEmptyElement = empty;
    mName = std::move(name);
    mValue.clear();
    mNodeType = kNodeElement;
    return true;
}

bool XMLReader::ReadEndTag() {
    Consume("</");
    Name name;
    if (!ReadName(name)) {
        return Stop();
    }
    SkipWhitespace();
    if (Peek() != '>') {
        return Stop();
    }
    Advance();
    if (mTags.empty() || mTags.back().qualifiedName != name.qualifiedName) {
        return Stop();
    }
    mNamespaces.resize(mTags.back().namespaceCount);
    mName = static_cast<Name&&>(std::move(mTags.back()));
    mTags.pop_back();
    mValue.clear();
    mNodeType = kNodeEndElement;
    return true;
}

bool XMLReader::ReadText() {
    mNodeType = kNodeWhitespace;
    mValue.clear();
    mName.Clear();
    bool consumed = false;
    for (;;) {
        const unsigned short c = Peek();
        if (c == '<' || c == kEnd) {
            break;
        }
        consumed = true;
        Advance();
        if (c == '&') {
            const std::size_t before = mValue.size();
            if (!ReadReference(mValue)) {
                return Stop();
            }
            for (std::size_t i = before; i < mValue.size(); ++i) {
                if (!IsWhitespace(mValue[i])) {
                    mNodeType = kNodeText;
                }
            }
        } else {
            if (!mSkippingContent) {
                mValue.push_back(c);
            }
            if (!IsWhitespace(c)) {
                mNodeType = kNodeText;
            }
        }
    }
    if (mValue.empty()) {
        // Nothing at all: the end of the input. Text passed over while
        // skipping reports false too, but reading can go on.
        return consumed ? false : Stop();
    }
    return true;
}

bool XMLReader::ReadName(Name& name) {
    unsigned short c = Peek();
    if (!IsLetter(c) && c != '_' && c != ':') {
        return false;
    }
    UnicodeString qualified;
    do {
        qualified.push_back(c);
        Advance();
        c = Peek();
    } while (IsNameChar(c));
    const std::size_t colon = qualified.find(':');
    if (colon == UnicodeString::npos) {
        name.prefix.clear();
        name.localName = qualified;
    } else {
        name.prefix = qualified.substr(0, colon);
        name.localName = qualified.substr(colon + 1);
    }
    name.qualifiedName = std::move(qualified);
    name.namespaceURI.clear();
    return true;
}

bool XMLReader::ReadAttribute(Attribute& attribute) {
    if (!ReadName(attribute)) {
        return false;
    }
    SkipWhitespace();
    if (Peek() != '=') {
        return false;
    }
    Advance();
    SkipWhitespace();
    return ReadAttributeValue(attribute.value);
}

bool XMLReader::ReadAttributeValue(UnicodeString& value) {
    const unsigned short quote = Peek();
    if (quote != '"' && quote != '\'') {
        return false;
    }
    Advance();
    for (;;) {
        const unsigned short c = Peek();
        if (c == quote) {
            Advance();
            return true;
        }
        if (c == '<' || c == 0 || c == kEnd) {
            return false;
        }
        Advance();
        if (c == '&') {
            if (!ReadReference(value)) {
                return false;
            }
        } else {
            value.push_back(c);
        }
    }
}

bool XMLReader::ReadReference(UnicodeString& value) {
    if (Peek() == '#') {
        Advance();
        int base = 10;
        if (Peek() == 'x') {
            base = 16;
            Advance();
        }
        std::uint32_t code = 0;
        std::uint32_t digits = 0;
        for (;;) {
            const int digit = DigitValue(Peek());
            if (digit < 0 || digit >= base) {
                break;
            }
            code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
            if (code > 0x10FFFF) {
                return false; // beyond Unicode (and no overflow can follow)
            }
            ++digits;
            Advance();
        }
        if (digits == 0 || Peek() != ';') {
            return false;
        }
        Advance();
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        AppendCharacter(value, code);
        return true;
    }
    char entity[5] = {};
    std::uint32_t length = 0;
    for (unsigned short c = Peek(); length < 4 && c >= 'a' && c <= 'z'; c = Peek()) {
        entity[length++] = static_cast<char>(c);
        Advance();
    }
    if (Peek() != ';') {
        return false;
    }
    Advance();
    static const struct {
        const char* name;
        unsigned short character;
    } kEntities[] = {{"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
    for (const auto& known : kEntities) {
        if (std::strcmp(entity, known.name) == 0) {
            value.push_back(known.character);
            return true;
        }
    }
    return false;
}

const UnicodeString& XMLReader::LookUpNamespace(const UnicodeString& prefix) const {
    for (auto mapping = mNamespaces.rbegin(); mapping != mNamespaces.rend(); ++mapping) {
        if (mapping->prefix == prefix) {
            return mapping->namespaceURI;
        }
    }
    return kNoNamespace;
}

// ---------------------------------------------------------------------------
// Element-level operations

bool XMLReader::ReadOrThrowAtEnd() {
    if (Read()) {
        return true;
    }
    if (mStopped) {
        // The document ends (or breaks) where more was expected.
        ThrowXMLException(0);
    }
    return false;
}

void XMLReader::Skip() {
    std::int64_t depth = 0;
    for (;;) {
        if (mNodeType == kNodeElement && !mEmptyElement) {
            ++depth;
        } else if (mNodeType == kNodeEndElement) {
            --depth;
        }
        if (depth <= 0) {
            // The node after the skipped one is read as usual, text and all.
            Read();
            return;
        }
        SkippingContent skipping(*this);
        ReadOrThrowAtEnd();
    }
}

std::int32_t XMLReader::MoveToContent() {
    for (;;) {
        switch (mNodeType) {
        case kNodeText:
        case kNodeCDATA:
        case kNodeElement:
        case kNodeEndElement:
        case kNodeEndEntity:
        case kNodeEntityReference:
            return mNodeType;
        default:
            break;
        }
        if (!Read() && mStopped) {
            return mNodeType;
        }
    }
}

bool XMLReader::StartElementMatches(const char* name) {
    return MoveToContent() == kNodeElement && Equals(mName.qualifiedName, name);
}

bool XMLReader::StartElementMatches(const char* localName, const char* namespaceURI) {
    return MoveToContent() == kNodeElement && Equals(mName.localName, localName) &&
           Equals(mName.namespaceURI, namespaceURI);
}

bool XMLReader::IsStartElement() {
    return MoveToContent() == kNodeElement;
}

bool XMLReader::IsStartElement(const char* name) {
    return StartElementMatches(name);
}

bool XMLReader::IsStartElement(const char* localName, const char* namespaceURI) {
    return StartElementMatches(localName, namespaceURI);
}

void XMLReader::ReadStartElement() {
    if (!IsStartElement()) {
        ThrowXMLException(0);
    }
    Read();
}

void XMLReader::ReadStartElement(const char* name) {
    if (!StartElementMatches(name)) {
        ThrowXMLException(0);
    }
    Read();
}

void XMLReader::ReadStartElement(const char* localName, const char* namespaceURI) {
    if (!StartElementMatches(localName, namespaceURI)) {
        ThrowXMLException(0);
    }
    Read();
}

bool XMLReader::IsOpenElementRead() {
    if (!IsStartElement() || mEmptyElement) {
        return false;
    }
    Read();
    return true;
}

bool XMLReader::IsOpenElementRead(const char* name) {
    if (!StartElementMatches(name) || mEmptyElement) {
        return false;
    }
    Read();
    return true;
}

bool XMLReader::IsOpenElementRead(const char* localName, const char* namespaceURI) {
    if (!StartElementMatches(localName, namespaceURI) || mEmptyElement) {
        return false;
    }
    Read();
    return true;
}

bool XMLReader::IsNotEmptyElementRead() {
    const bool notEmpty = !mEmptyElement;
    Read();
    return notEmpty;
}

void XMLReader::ReadEndElement() {
    if (MoveToContent() != kNodeEndElement) {
        ThrowXMLException(0);
    }
    Read();
}

UnicodeString XMLReader::ReadString() {
    UnicodeString result;
    if (mNodeType == kNodeElement) {
        if (mEmptyElement) {
            return result;
        }
        ReadOrThrowAtEnd();
    }
    while (mNodeType == kNodeText || mNodeType == kNodeWhitespace || mNodeType == kNodeCDATA ||
           mNodeType == kNodeSignificantWhitespace) {
        result += mValue;
        ReadOrThrowAtEnd();
    }
    return result;
}

std::string XMLReader::ReadString(TextEncoding encoding) {
    return FromUnicode(ReadString(), encoding);
}

UnicodeString XMLReader::ReadElementString() {
    if (!IsStartElement()) {
        ThrowXMLException(0);
    }
    return ReadString();
}

UnicodeString XMLReader::ReadElementString(const char* name) {
    if (!StartElementMatches(name)) {
        ThrowXMLException(0);
    }
    return ReadString();
}

UnicodeString XMLReader::ReadElementString(const char* localName, const char* namespaceURI) {
    if (!StartElementMatches(localName, namespaceURI)) {
        ThrowXMLException(0);
    }
    return ReadString();
}

std::string XMLReader::ReadElementString(TextEncoding encoding) {
    return FromUnicode(ReadElementString(), encoding);
}

std::string XMLReader::ReadElementString(const char* name, TextEncoding encoding) {
    return FromUnicode(ReadElementString(name), encoding);
}

std::string XMLReader::ReadElementString(const char* localName, const char* namespaceURI,
                                         TextEncoding encoding) {
    return FromUnicode(ReadElementString(localName, namespaceURI), encoding);
}

bool XMLReader::MoveToSubElement() {
    for (;;) {
        const std::int32_t kind = MoveToContent();
        if (kind == kNodeElement) {
            return true;
        }
        if (kind == kNodeEndElement) {
            Read();
            return false;
        }
        if (mStopped) {
            ThrowXMLException(0);
        }
        Skip();
    }
}

// ---------------------------------------------------------------------------
// Attributes

const XMLReader::Attribute* XMLReader::FindAttribute(const char* name) const {
    for (const Attribute& attribute : mAttributes) {
        if (Equals(attribute.qualifiedName, name)) {
            return &attribute;
        }
    }
    return nullptr;
}

const XMLReader::Attribute* XMLReader::FindAttribute(const char* localName,
                                                     const char* namespaceURI) const {
    for (const Attribute& attribute : mAttributes) {
        if (Equals(attribute.localName, localName) &&
            Equals(attribute.namespaceURI, namespaceURI)) {
            return &attribute;
        }
    }
    return nullptr;
}

bool XMLReader::HasAttribute(const char* name) const {
    return FindAttribute(name) != nullptr;
}

bool XMLReader::HasAttribute(const char* localName, const char* namespaceURI) const {
    return FindAttribute(localName, namespaceURI) != nullptr;
}

bool XMLReader::HasAttribute(std::uint32_t index) const {
    return index < mAttributes.size();
}

UnicodeString XMLReader::GetAttribute(std::uint32_t index) const {
    return index < mAttributes.size() ? mAttributes[index].value : UnicodeString();
}

UnicodeString XMLReader::GetAttribute(const char* name) const {
    const Attribute* attribute = FindAttribute(name);
    return attribute != nullptr ? attribute->value : UnicodeString();
}

UnicodeString XMLReader::GetAttribute(const char* localName, const char* namespaceURI) const {
    const Attribute* attribute = FindAttribute(localName, namespaceURI);
    return attribute != nullptr ? attribute->value : UnicodeString();
}

std::string XMLReader::GetAttribute(std::uint32_t index, TextEncoding encoding) const {
    return FromUnicode(GetAttribute(index), encoding);
}

std::string XMLReader::GetAttribute(const char* name, TextEncoding encoding) const {
    return FromUnicode(GetAttribute(name), encoding);
}

std::string XMLReader::GetAttribute(const char* localName, const char* namespaceURI,
                                    TextEncoding encoding) const {
    return FromUnicode(GetAttribute(localName, namespaceURI), encoding);
}

// ---------------------------------------------------------------------------
// Character classes

bool XMLReader::IsWhitespace(unsigned short c) {
    return c == 0x20 || c == 0x0A || c == 0x0D;
}

bool XMLReader::IsLetter(unsigned short c) {
    return IsBaseChar(c) || IsIdeographic(c);
}

bool XMLReader::IsBaseChar(unsigned short c) {
    return IsInRange(c, sBaseCharRanges, std::size(sBaseCharRanges));
}

bool XMLReader::IsIdeographic(unsigned short c) {
    return (c >= 0x4E00 && c <= 0x9FA5) || c == 0x3007 || (c >= 0x3021 && c <= 0x3029);
}

bool XMLReader::IsCombiningChar(unsigned short c) {
    return IsInRange(c, sCombiningCharRanges, std::size(sCombiningCharRanges));
}

bool XMLReader::IsDigit(unsigned short c) {
    return IsInRange(c, sDigitRanges, std::size(sDigitRanges));
}

bool XMLReader::IsNameChar(unsigned short c) {
    return IsLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_' || c == ':';
}

bool XMLReader::IsName(const UnicodeString& text) {
    if (text.empty() || !(IsLetter(text[0]) || text[0] == '_' || text[0] == ':')) {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!IsNameChar(text[i])) {
            return false;
        }
    }
    return true;
}

bool XMLReader::IsNameToken(const UnicodeString& text) {
    if (text.empty()) {
        return false;
    }
    for (unsigned short c : text) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

bool XMLReader::IsInRange(unsigned short c, const UniCharRange* ranges, std::uint32_t count) {
    std::uint32_t low = 0;
    std::uint32_t high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (c < ranges[middle].first) {
            high = middle;
        } else if (c > ranges[middle].last) {
            low = middle + 1;
        } else {
            return true;
        }
    }
    return false;
}

bool XMLReader::StartsWith(const unsigned short* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != static_cast<unsigned char>(*prefix)) {
            return false;
        }
    }
    return true;
}

bool XMLReader::Equals(const UnicodeString& text, const char* ascii) {
    const std::size_t length = std::strlen(ascii);
    if (text.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

} // namespace VantXML
