// The pull parser: fixed buffers of bytes and UTF-16 text refilled from the
// stream, one node per Read, no recursion (a document nested however deep
// costs only the tag stack).
#include "VantXML/XMLReader.h"

#include <VantXML/InputStream.h>
#include <VantXML/UTF8.h>
#include <VantXML/UnicodeConversion.h>
#include <VantXML/XMLException.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VantXML {
namespace {

// Shared empty values, returned by reference from LookUpNamespace, GetAttributes and GetName when
// there is nothing to show, so that callers need no null check.
const UnicodeString kNoNamespace;
const std::vector<XMLReader::Attribute> kNoAttributes;
const XMLReader::Name kNoName;

bool IsUTF8(TextEncoding encoding) {
    return encoding.GetBase() == TextEncoding::UTF8().GetBase() &&
           encoding.GetFormat() == TextEncoding::UTF8().GetFormat();
}

bool IsUTF16WithoutOrder(TextEncoding encoding) {
    return encoding.GetBase() == TextEncoding::UTF16().GetBase() &&
           encoding.GetFormat() == TextEncoding::UTF16().GetFormat();
}

bool IsUTF16WithOrder(TextEncoding encoding) {
    return encoding == TextEncoding::UTF16LE() || encoding == TextEncoding::UTF16BE();
}

// A declaration of "UTF-16" says nothing the byte order did not already say.
bool IsSameEncoding(TextEncoding declared, TextEncoding current) {
    // In a document found to be UTF-16LE, a declared "UTF-16" counts as the same encoding and does
    // not make ReadDeclaration start over.
    return declared == current || (IsUTF16WithoutOrder(declared) && IsUTF16WithOrder(current));
}

// The first of the units a, b or c from p on, or end. Eight units are
// compared at a time where the processor has SSE2, four otherwise (a lane
// equal to the one sought becomes zero, and a zero lane shows by its borrow).
const unsigned short* FindAny(const unsigned short* p, const unsigned short* end, unsigned short a,
                              unsigned short b, unsigned short c) {
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    const __m128i wantC = _mm_set1_epi16(static_cast<short>(c));
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, wantA), _mm_cmpeq_epi16(units, wantB)),
                         _mm_cmpeq_epi16(units, wantC));
        if (const int bits = _mm_movemask_epi8(found); bits != 0) {
            // The mask has two bits per unit, so the lowest set bit halved is the unit's index: a
            // match in unit 3 sets bits 6 and 7, and 6 / 2 = 3.
            return p + std::countr_zero(static_cast<unsigned int>(bits)) / 2;
        }
        p += 8;
    }
#else
    constexpr std::uint64_t kOnes = 0x0001000100010001ull;
    constexpr std::uint64_t kHigh = 0x8000800080008000ull;
    while (end - p >= 4) {
        std::uint64_t units;
        std::memcpy(&units, p, sizeof units);
        // Multiplying by kOnes repeats the unit in all four lanes, and the xor turns a lane that
        // equals it into zero.
        const std::uint64_t xa = units ^ (kOnes * a);
        const std::uint64_t xb = units ^ (kOnes * b);
        const std::uint64_t xc = units ^ (kOnes * c);
        if ((((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb) | ((xc - kOnes) & ~xc)) & kHigh) {
            // The test only says that one of the four units matches; the loop after the #endif
            // finds which.
            break;
        }
        p += 4;
    }
#endif
    while (p < end && *p != a && *p != b && *p != c) {
        ++p;
    }
    return p;
}

// The line feeds from p to end; lastLineFeed is set to the last of them
// and left alone when there is none.
std::int32_t CountLineFeeds(const unsigned short* p, const unsigned short* end,
                            const unsigned short*& lastLineFeed) {
    std::int32_t count = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi16('\n');
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto bits =
            static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, lineFeed)));
        if (bits != 0) {
            // Line feeds in units 1 and 3 set bits 2, 3, 6 and 7: four bits halved are two line
            // feeds, and the highest bit, 7, halved is unit 3, the last.
            count += std::popcount(bits) / 2;
            lastLineFeed = p + (std::bit_width(bits) - 1) / 2;
        }
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n') {
            ++count;
            lastLineFeed = p;
        }
    }
    return count;
}

// The units from first to last after the text's. The count form takes the
// short path; the iterator forms of append and assign go through the
// general replace, which costs more than copying a name.
void AppendUnits(UnicodeString& text, const unsigned short* first, const unsigned short* last) {
    text.append(first, static_cast<std::size_t>(last - first));
}

// The units from first to last in place of the text's, in its storage.
void SetUnits(UnicodeString& text, const unsigned short* first, const unsigned short* last) {
    text.clear();
    AppendUnits(text, first, last);
}

bool SameUnits(const unsigned short* a, std::size_t aLength, const UnicodeString& b) {
    return aLength == b.size() && std::memcmp(a, b.data(), aLength * sizeof(unsigned short)) == 0;
}

// The value can be up to 15 whatever the base, so ReadReference itself refuses a digit that is not
// below its base.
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

// The name characters among the first 128: letters, digits, ".", "-", "_"
// and ":".
constexpr auto kASCIINameChars = [] {
    // Computed at compile time, so that an ASCII unit costs one lookup. The index must be below
    // 128, which ReadName and IsNameChar test first.
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == '_' || c == ':';
    }
    return table;
}();

} // namespace

void XMLReader::Name::Clear() {
    qualifiedName.clear();
    prefix.clear();
    localName.clear();
    namespaceURI.clear();
}

// The earlier value is remembered and put back by the destructor, also when an exception leaves
// the scope, so guards can nest.
XMLReader::SkippingContent::SkippingContent(XMLReader& reader)
    : mReader(reader)
    , mPrevious(reader.mSkippingContent) {
    mReader.mSkippingContent = true;
}

XMLReader::SkippingContent::~SkippingContent() {
    mReader.mSkippingContent = mPrevious;
}

// The reader holds a reference, so the stream must outlive it. The encoding is only an assumption,
// which DetectEncoding or ReadDeclaration can replace.
XMLReader::XMLReader(InputStream& input, TextEncoding encoding)
    : mInput(input)
    , mConverter(encoding) {}

XMLReader::~XMLReader() = default;

// ---------------------------------------------------------------------------
// Buffers

char32_t XMLReader::Peek() {
    // kEnd comes back both at the end of the input and in front of a refused character; mBadInput
    // tells the two apart.
    if (mTextPosition < mTextEnd) {
        return mTextBuffer[mTextPosition];
    }
    return Fill(1) ? char32_t{mTextBuffer[mTextPosition]} : kEnd;
}

// With one unit left, PeekAt(1) asks Fill for two. Fill may move the text, so pointers into
// mTextBuffer taken before a peek must not be used after it.
char32_t XMLReader::PeekAt(std::uint32_t offset) {
    if (mTextEnd - mTextPosition > offset) {
        return mTextBuffer[mTextPosition + offset];
    }
    return Fill(offset + 1) ? char32_t{mTextBuffer[mTextPosition + offset]} : kEnd;
}

// Makes at least wanted units readable from mTextPosition, or returns false when the input ends or
// is refused first. It goes on until the buffer is full, not just until wanted is reached, so most
// peeks find their unit in the buffer.
bool XMLReader::Fill(std::uint32_t wanted) {
    if (mTextEnd - mTextPosition >= wanted) {
        return true;
    }
    if (mTextPosition > 0) {
        // The units before mTextPosition are about to be overwritten, so their lines and columns
        // must be counted first.
        CountLines();
        std::memmove(mTextBuffer, mTextBuffer + mTextPosition,
                     (mTextEnd - mTextPosition) * sizeof(unsigned short));
        mTextEnd -= mTextPosition;
        mTextPosition = 0;
        mCountedPosition = 0;
    }
    // Two units of room at least: a character beyond U+FFFF needs both.
    while (mTextEnd + 1 < kTextBufferSize && !mBadInput) {
        if (mInputPosition == mInputEnd) {
            ReadInput();
        }
        // Movement of either position counts as progress: a converter may take bytes without
        // giving a unit yet.
        const std::uint32_t inputBefore = mInputPosition;
        const std::uint32_t textBefore = mTextEnd;
        if (mDecodeUTF8) {
            DecodeUTF8();
        } else {
            ConvertInput();
        }
        // Without progress only more bytes can help.
        if (mInputPosition == inputBefore && mTextEnd == textBefore && !mBadInput && !ReadInput()) {
            // Bytes left over here are the start of a character whose rest does not come, such as
            // E2 82 without a third byte.
            if (mDecodeUTF8 && mInputPosition < mInputEnd) {
                // The input ends inside a character.
                mBadInput = true;
                mBadCharacter = static_cast<unsigned char>(mInputBuffer[mInputPosition]);
                mBadWhat = "invalid UTF-8";
            }
            break;
        }
    }
    return mTextEnd - mTextPosition >= wanted;
}

// Strict UTF-8: a byte sequence that is not the shortest form of a scalar
// value is refused where it stands, as is a character XML does not allow.
void XMLReader::DecodeUTF8() {
    // Decodes until the bytes or the room are used up, a character is cut off by the end of the
    // bytes, or a byte is refused. Both positions are written back, so the next call goes on
    // exactly where this one stopped.
    const auto* in = reinterpret_cast<const unsigned char*>(mInputBuffer) + mInputPosition;
    const auto* const inEnd = reinterpret_cast<const unsigned char*>(mInputBuffer) + mInputEnd;
    unsigned short* out = mTextBuffer + mTextEnd;
    unsigned short* const outEnd = mTextBuffer + kTextBufferSize;
    while (in < inEnd && out < outEnd) {
#if defined(__SSE2__)
        // Sixteen plain ASCII characters at a time.
        const __m128i zero = _mm_setzero_si128();
        // Greater than 0x1F as a signed byte leaves 0x20 to 0x7F. Tabs and line ends stop the fast
        // run too and are taken singly below.
        const __m128i belowSpace = _mm_set1_epi8(0x1F);
        while (inEnd - in >= 16 && outEnd - out >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            // Signed: bytes from 0x80 on are negative, so they fail too.
            if (_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, belowSpace)) != 0xFFFF) {
                break;
            }
            // Interleaving with zero bytes widens each byte to a unit, 0x41 to 0x0041: first the
            // low eight bytes, then the high eight.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            in += 16;
            out += 16;
        }
        // The fast run may have used up either buffer, and the code below reads *in and writes
        // *out without another test.
        if (in == inEnd || out == outEnd) {
            break;
        }
#endif
        const unsigned char lead = *in;
        if (lead >= 0x20 && lead < 0x80) {
            *out++ = lead;
            ++in;
            continue;
        }
        if (lead < 0x20) {
            if (lead != 0x09 && lead != 0x0A && lead != 0x0D) {
                break; // refused below
            }
            *out++ = lead;
            ++in;
            continue;
        }
        char32_t code;
        std::size_t length;
        // The qualified name is needed to reach the function of UTF8.h, as this method has the
        // same name and would hide it.
        const UTF8Status status = VantXML::DecodeUTF8(in, inEnd, code, length);
        // The lead byte is left unread, so ReadInput can put the missing bytes behind it and the
        // character is decoded whole the next time.
        if (status == UTF8Status::kIncomplete) {
            // The rest of the character is still in the stream.
            mInputPosition = static_cast<std::uint32_t>(
                in - reinterpret_cast<const unsigned char*>(mInputBuffer));
            mTextEnd = static_cast<std::uint32_t>(out - mTextBuffer);
            return;
        }
        if (status == UTF8Status::kInvalid || code == 0xFFFE || code == 0xFFFF) {
            break;
        }
        // Such a character becomes two units: U+1F600 is written as D83D DE00.
        if (code > 0xFFFF) {
            if (outEnd - out < 2) {
                break; // no room for the pair: the next fill takes it
            }
            out += EncodeCharacter(code, out);
        } else {
            *out++ = static_cast<unsigned short>(code);
        }
        in += length;
    }
    mInputPosition =
        static_cast<std::uint32_t>(in - reinterpret_cast<const unsigned char*>(mInputBuffer));
    mTextEnd = static_cast<std::uint32_t>(out - mTextBuffer);
    // A stop for want of room must not pass for an error. With one unit of room, a lead byte from
    // F0 to F4 is therefore left alone; if its bytes are invalid, the next fill refuses them.
    if (in < inEnd && out < outEnd && !(*in >= 0xF0 && *in <= 0xF4 && outEnd - out < 2)) {
        // Stopped at a byte that starts no valid character.
        const unsigned char lead = *in;
        if (lead < 0x20) {
            RefuseAt(mTextEnd, lead, "a character XML does not allow");
        } else if (lead == 0xEF && inEnd - in >= 3 && in[1] == 0xBF && (in[2] & 0xFE) == 0xBE) {
            RefuseAt(mTextEnd, 0xFFFEu | (in[2] & 1u), "a character XML does not allow");
        } else {
            RefuseAt(mTextEnd, lead, "invalid UTF-8");
        }
    }
}

// Other encodings go through the converter; what it gives is checked for
// the characters XML does not allow.
void XMLReader::ConvertInput() {
    const char* in = mInputBuffer + mInputPosition;
    unsigned short* out = mTextBuffer + mTextEnd;
    // Convert moves in and out past what it took and gave. mTextEnd follows only after the check
    // below, so no unchecked unit becomes readable.
    mConverter.Convert(in, mInputBuffer + mInputEnd, out, mTextBuffer + kTextBufferSize);
    const auto consumed = static_cast<std::uint32_t>(in - (mInputBuffer + mInputPosition));
    const auto produced = static_cast<std::uint32_t>(out - (mTextBuffer + mTextEnd));
    mInputPosition += consumed;
    for (std::uint32_t i = mTextEnd; i < mTextEnd + produced; ++i) {
        const unsigned short c = mTextBuffer[i];
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF) {
            RefuseAt(i, c, "a character XML does not allow");
            return;
        }
    }
    mTextEnd += produced;
}

// The text buffer ends before the refused character: reading stops there
// with the error.
void XMLReader::RefuseAt(std::uint32_t position, char32_t character, const char* what) {
    // The units before position stay readable. The parser deals with them first, and the error
    // comes up only when reading arrives at the refused character.
    mTextEnd = position;
    mBadInput = true;
    mBadCharacter = character;
    mBadWhat = what;
}

bool XMLReader::ReadInput() {
    // Once the stream has given no bytes, it is not asked again until RestartInput.
    if (mInputEnded) {
        return false;
    }
    if (mInputPosition > 0) {
        // The unread tail, for instance the first bytes of a cut character, moves to the front and
        // the new bytes join it.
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
    // A count above room is taken as room, so mInputEnd stays inside the buffer.
    mInputEnd += count < room ? count : room;
    mBytesTaken += count < room ? count : room;
    return true;
}

bool XMLReader::LookingAt(const char* literal) {
    const auto length = static_cast<std::uint32_t>(std::strlen(literal));
    // Nothing is consumed, whatever the answer. Too few units before the end count as no match.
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
    // Neither compares nor refills: the literal must already have been seen at the read position,
    // by LookingAt or by peeking.
    mTextPosition += static_cast<std::uint32_t>(std::strlen(literal));
}

bool XMLReader::SkipWhitespace() {
    bool skipped = false;
    // kEnd is tested before the cast, which would cut it down to 16 bits.
    for (char32_t c = Peek(); c != kEnd && IsWhitespace(static_cast<unsigned short>(c));
         c = Peek()) {
        Advance();
        skipped = true;
    }
    return skipped;
}

// Inside tags a tab separates too, as XML has it.
bool XMLReader::SkipMarkupWhitespace() {
    bool skipped = false;
    for (char32_t c = Peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = Peek()) {
        Advance();
        skipped = true;
    }
    return skipped;
}

// Puts the reading state back to the first byte, lines and columns included, because
// ReadDeclaration reads the same bytes a second time. It runs before the root element, so there
// are no open tags or namespaces to undo.
void XMLReader::RestartInput(TextEncoding encoding) {
    mConverter.Reset(encoding);
    mInput.Restart();
    mBytesTaken = 0;
    mInputPosition = mInputEnd = 0;
    mTextPosition = mTextEnd = 0;
    mInputEnded = false;
    mDecodeUTF8 = IsUTF8(encoding);
    mBadInput = false;
    mCountedPosition = 0;
    mLine = 1;
    mColumn = 0;
}

void XMLReader::CountLines() {
    // Only the units since mCountedPosition are looked at, so each is counted once however often
    // this is called.
    const unsigned short* const first = mTextBuffer + mCountedPosition;
    const unsigned short* const last = mTextBuffer + mTextPosition;
    const unsigned short* lastLineFeed = nullptr;
    const std::int32_t lineFeeds = CountLineFeeds(first, last, lastLineFeed);
    if (lineFeeds == 0) {
        mColumn += static_cast<std::int32_t>(last - first);
    } else {
        mLine += lineFeeds;
        // With the last line feed at index 2 and the read position at 4, one unit of the new line
        // has been read: 4 - 2 - 1 = 1.
        mColumn = static_cast<std::int32_t>(last - lastLineFeed - 1);
    }
    mCountedPosition = mTextPosition;
}

// The document is not well formed at the read position: reading stops and
// every later Read throws the same error.
void XMLReader::Fail(const char* what) {
    // The refused character is the cause only when reading has reached it; for an error in front
    // of it the caller's words stand.
    if (mBadInput && mTextPosition == mTextEnd) {
        char text[80];
        std::snprintf(text, sizeof text, "%s (U+%04X)", mBadWhat,
                      static_cast<unsigned int>(mBadCharacter));
        // For invalid UTF-8 mBadCharacter holds a byte and not a code point, so it is printed as a
        // byte.
        if (std::strcmp(mBadWhat, "invalid UTF-8") == 0) {
            std::snprintf(text, sizeof text, "invalid UTF-8 (byte 0x%02X)",
                          static_cast<unsigned int>(mBadCharacter));
        }
        mErrorText = text;
    } else {
        mErrorText = what;
    }
    CountLines();
    mFailed = true;
    mStopped = true;
    mErrorLine = mLine;
    // mColumn is the number of units already read on the line, so the one that failed is the next,
    // and columns start at 1.
    mErrorColumn = mColumn + 1;
    // The node is cleared before the throw, so a caller that catches the exception finds no
    // current node.
    mNodeType = kNodeNone;
    ClearName();
    mValue.clear();
    ClearAttributes();
    mEmptyElement = false;
    throw XMLException(0, mErrorText.c_str(), mErrorLine, mErrorColumn);
}

// "<!" or "<?" where only elements may start.
void XMLReader::FailUnsupported() {
    const char32_t next = PeekAt(1);
    if (next == '?') {
        Fail("processing instructions are not read");
    }
    if (LookingAt("<!--")) {
        Fail("comments are not read");
    }
    if (LookingAt("<![CDATA[")) {
        Fail("CDATA sections are not read");
    }
    if (LookingAt("<!DOCTYPE")) {
        Fail("document type declarations are not read");
    }
    Fail("a name is expected after \"<\"");
}

// The end of the document: no node is current any more, so the
// element-level operations cannot mistake the last good node for the one
// they expect.
bool XMLReader::Stop() {
    // ReadOrThrowAtEnd, MoveToContent and MoveToSubElement look at mStopped to tell the end from
    // text that was merely passed over, as Read returns false for both.
    mStopped = true;
    mNodeType = kNodeNone;
    ClearName();
    mValue.clear();
    ClearAttributes();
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
        // A mSkipWhitespace of 1 drops whitespace nodes after they were parsed; the loop then
        // reads on without growing the stack.
        if (mSkipWhitespace != 1 || mNodeType != kNodeWhitespace) {
            return true;
        }
    }
}

// Chooses the parsing method from the current node and the next units. mFailed and mStopped must
// be tested first: both leave mNodeType at kNodeNone, which further down means that nothing has
// been read yet.
bool XMLReader::ReadNode() {
    if (mFailed) {
        throw XMLException(0, mErrorText.c_str(), mErrorLine, mErrorColumn);
    }
    if (mStopped) {
        return false;
    }
    if (mNodeType == kNodeNone) {
        return DetectEncoding();
    }
    ClearAttributes();
    mEmptyElement = false;
    if (mNodeType == kNodeDocument) {
        return ReadProlog();
    }
    const char32_t c = Peek();
    if (c == kEnd) {
        // The text ends at a refused character, and Fail puts its own message in place of the
        // empty one.
        if (mBadInput) {
            Fail("");
        }
        if (!mTags.empty()) {
            Fail("the document ends inside an element");
        }
        if (!mRootStarted) {
            Fail("the document has no root element");
        }
        return Stop();
    }
    if (c == '<') {
        const char32_t next = PeekAt(1);
        if (next == '/') {
            return ReadEndTag();
        }
        if (next == '!' || next == '?') {
            FailUnsupported();
        }
        if (mRootEnded) {
            Fail("a second root element");
        }
        return ReadStartTag();
    }
    if (mTags.empty()) {
        return ReadOutsideRoot();
    }
    return ReadText();
}

bool XMLReader::DetectEncoding() {
    // The stream may give one byte at a time, so this goes on until two are there or it ends.
    while (mInputEnd - mInputPosition < 2 && ReadInput()) {
    }
    if (mInputEnd - mInputPosition >= 2) {
        const auto first = static_cast<unsigned char>(mInputBuffer[mInputPosition]);
        const auto second = static_cast<unsigned char>(mInputBuffer[mInputPosition + 1]);
        TextEncoding detected = mConverter.GetEncoding();
        // 3C 00 is "<" in little-endian UTF-16 and FF FE is the byte order mark; the next branch
        // has both pairs reversed. The bytes are only looked at, and ReadProlog skips the mark
        // after decoding.
        if ((first == 0x3C && second == 0x00) || (first == 0xFF && second == 0xFE)) {
            detected = TextEncoding::UTF16LE();
        } else if ((first == 0x00 && second == 0x3C) || (first == 0xFE && second == 0xFF)) {
            detected = TextEncoding::UTF16BE();
        }
        if (!(detected == mConverter.GetEncoding())) {
            mConverter.Reset(detected);
        }
    }
    mDecodeUTF8 = IsUTF8(mConverter.GetEncoding());
    // The first Read gives this document node and parses no text; the second goes to ReadProlog.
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
    // Leading whitespace gives another document node with an empty value: mNodeType is unchanged,
    // so the next Read comes back to this method.
    if (SkipMarkupWhitespace()) {
        return true;
    }
    const char32_t c = Peek();
    if (c == '<') {
        const char32_t next = PeekAt(1);
        if (next == '!' || next == '?') {
            FailUnsupported();
        }
        if (next == '/') {
            Fail("an end tag before the root element");
        }
        return ReadStartTag();
    }
    if (c == kEnd) {
        Fail("the document has no root element");
    }
    Fail("text before the root element");
}

bool XMLReader::ReadDeclaration() {
    Consume("<?xml");
    StartAttributes();
    for (;;) {
        const bool space = SkipMarkupWhitespace();
        if (LookingAt("?>")) {
            Consume("?>");
            break;
        }
        // Whitespace must precede each attribute but is not needed before "?>".
        if (!space) {
            Fail("the XML declaration is malformed");
        }
        Attribute& attribute = NewAttribute();
        ReadAttribute(attribute, mAttributeNamespaceEpochs[mAttributeCount - 1]);
    }
    EndAttributes();
    // These attributes are in no namespace, though a reused slot may still hold one. Epoch 0 has
    // SetNamespace look the name up anew if the root element has the same attribute in this place.
    for (std::size_t i = 0; i < mAttributeCount; ++i) {
        mAttributes[i].namespaceURI.clear();
        mAttributeNamespaceEpochs[i] = 0;
    }
    mNodeType = kNodeXmlDeclaration;
    ClearName();
    mName.qualifiedName = mName.localName = {'x', 'm', 'l'};
    mNameCurrent = true;
    mValue.clear();

    // The declared encoding replaces the assumed one: read the stream again
    // from its start, once.
    const Attribute* encoding = FindAttribute("encoding");
    // mSwitchedEncoding permits a single restart, so declarations that read differently in each
    // encoding cannot send the reader back for ever.
    if (encoding != nullptr && !encoding->value.empty() && !mSwitchedEncoding) {
        const TextEncoding declared = TextEncoding::WebCharset(encoding->value.c_str());
        if (!IsSameEncoding(declared, mConverter.GetEncoding())) {
            mSwitchedEncoding = true;
            RestartInput(declared);
            if (Peek() == 0xFEFF) {
                Advance();
            }
            // A document stored in single bytes that declares UTF-16 ends here, as its bytes no
            // longer read as "<?xml" after the switch.
            if (!LookingAt("<?xml")) {
                Fail("the XML declaration does not read in the encoding it declares");
            }
            return ReadDeclaration();
        }
    }
    return true;
}

bool XMLReader::ReadStartTag() {
    Advance(); // "<"
    Name& name = mName;
    mNameCurrent = true;
    if (!ReadName(name, mNameNamespaceEpoch)) {
        Fail("a name is expected after \"<\"");
    }
    StartAttributes();
    bool empty = false;
    for (;;) {
        const bool space = SkipMarkupWhitespace();
        const char32_t c = Peek();
        if (c == '/') {
            Advance();
            if (Peek() != '>') {
                Fail("\">\" is expected after \"/\"");
            }
            Advance();
            empty = true;
            break;
        }
        if (c == '>') {
            Advance();
            break;
        }
        if (c == kEnd) {
            Fail("the document ends inside a start tag");
        }
        // Tested after both endings, so <a/> needs no space, while a="1"b="2" is refused at b.
        if (!space) {
            Fail("whitespace is expected before an attribute");
        }
        Attribute& attribute = NewAttribute();
        ReadAttribute(attribute, mAttributeNamespaceEpochs[mAttributeCount - 1]);
    }
    EndAttributes();
    // Comes before the declarations are pushed, so a second xmlns on the tag is an error and does
    // not hide the first.
    CheckDuplicateAttributes();

    // This tag's declarations lie above this count, and ending the element pops back to it.
    const std::size_t namespaceCount = mNamespaces.size();
    // All declarations are pushed before any name is resolved, because one applies to its own tag
    // wherever it stands among the attributes.
    for (const Attribute& attribute : GetAttributes()) {
        if (Equals(attribute.qualifiedName, "xmlns")) {
            PushNamespace(UnicodeString(), attribute.value);
        } else if (Equals(attribute.prefix, "xmlns")) {
            PushNamespace(attribute.localName, attribute.value);
        }
    }
    // An unprefixed attribute takes the default namespace, as the element does.
    SetNamespace(name, mNameNamespaceEpoch);
    for (std::size_t i = 0; i < mAttributeCount; ++i) {
        SetNamespace(mAttributes[i], mAttributeNamespaceEpochs[i]);
    }
    if (empty) {
        // No end tag will follow to end these declarations, so they go now; the names keep the
        // namespaces already copied into them.
        PopNamespaces(namespaceCount);
    } else {
        // Open names stand end to end in one string: with doc and p open it is "docp", and p has
        // offset 3 and length 1. The tag is pushed first because its offset is the string's length
        // before the name is added.
        mTags.push_back({mTagNames.size(), name.qualifiedName.size(), namespaceCount});
        AppendUnits(mTagNames, name.qualifiedName.data(),
                    name.qualifiedName.data() + name.qualifiedName.size());
    }
    mRootStarted = true;
    mRootEnded = mTags.empty();
    mEmptyElement = empty;
    mValue.clear();
    mNodeType = kNodeElement;
    return true;
}

// An attribute may appear once on an element. Few attributes are compared
// pairwise; many are sorted by the hashes of their names, and only names of
// equal hash are compared, so that a tag costs n log n at most.
void XMLReader::CheckDuplicateAttributes() {
    const std::size_t count = mAttributeCount;
    if (count < 2) {
        return;
    }
    bool duplicate = false;
    // Eight attributes take at most 28 comparisons.
    if (count <= 8) {
        for (std::size_t i = 0; i < count && !duplicate; ++i) {
            for (std::size_t j = i + 1; j < count && !duplicate; ++j) {
                duplicate = mAttributes[i].qualifiedName == mAttributes[j].qualifiedName;
            }
        }
    } else {
        mAttributeHashes.clear();
        for (const Attribute& attribute : GetAttributes()) {
            // The pointers lead into mAttributes, which must not grow or shrink until the check is
            // done.
            mAttributeHashes.emplace_back(UnicodeStringHash()(attribute.qualifiedName),
                                          &attribute.qualifiedName);
        }
        std::sort(mAttributeHashes.begin(), mAttributeHashes.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < count && !duplicate; ++i) {
            // After the sort, names of equal hash stand side by side, so the inner loop ends at
            // the first other hash.
            for (std::size_t j = i + 1;
                 j < count && mAttributeHashes[j].first == mAttributeHashes[i].first && !duplicate;
                 ++j) {
                duplicate = *mAttributeHashes[i].second == *mAttributeHashes[j].second;
            }
        }
    }
    if (duplicate) {
        Fail("an attribute appears twice in a start tag");
    }
}

// The current node has no attributes. Those of the last element stay in
// mAttributes, where the next element's take their strings' storage.
void XMLReader::ClearAttributes() {
    mAttributesCurrent = false;
}

void XMLReader::StartAttributes() {
    mAttributesCurrent = true;
    mAttributeCount = 0;
}

// An attribute in place of the last element's at the same position, so
// that its strings (often the same name and namespace again) are reused
// where they stand.
XMLReader::Attribute& XMLReader::NewAttribute() {
    if (mAttributeCount < mAttributes.size()) {
        Attribute& attribute = mAttributes[mAttributeCount++];
        // ReadAttributeValue appends, so the old value must go. The old name stays, for ReadName
        // to compare with.
        attribute.value.clear();
        return attribute;
    }
    ++mAttributeCount;
    // Keeps the epochs parallel to mAttributes. The 0 marks the namespace as unresolved, since a
    // spare brings back an old name whose namespace may no longer hold; this needs mNamespaceEpoch
    // to be other than 0.
    mAttributeNamespaceEpochs.push_back(0);
    if (mSpareAttributes.empty()) {
        return mAttributes.emplace_back();
    }
    Attribute& attribute = mAttributes.emplace_back(std::move(mSpareAttributes.back()));
    mSpareAttributes.pop_back();
    attribute.value.clear();
    return attribute;
}

// Attributes beyond this element's go to the spares with their storage.
// An element without any shows the empty list, and the last one's stay in
// place for the next: elements with and without attributes often take
// turns.
void XMLReader::EndAttributes() {
    if (mAttributeCount == 0) {
        mAttributesCurrent = false;
        return;
    }
    // Afterwards mAttributes has exactly mAttributeCount entries, which lets GetAttributes hand
    // out the list itself.
    while (mAttributes.size() > mAttributeCount) {
        mSpareAttributes.push_back(std::move(mAttributes.back()));
        mAttributes.pop_back();
        mAttributeNamespaceEpochs.pop_back();
    }
}

const XMLReader::Name& XMLReader::GetName() const {
    // mName may still hold an earlier name, kept for its storage; mNameCurrent says whether it
    // belongs to the current node.
    return mNameCurrent ? mName : kNoName;
}

void XMLReader::ClearName() {
    mName.Clear();
    mNameCurrent = false;
    mNameNamespaceEpoch = 0;
}

const std::vector<XMLReader::Attribute>& XMLReader::GetAttributes() const {
    return mAttributesCurrent ? mAttributes : kNoAttributes;
}

bool XMLReader::ReadEndTag() {
    Consume("</");
    Name& name = mName;
    mNameCurrent = true;
    if (!ReadName(name, mNameNamespaceEpoch)) {
        Fail("a name is expected after \"</\"");
    }
    SkipMarkupWhitespace();
    if (Peek() != '>') {
        Fail("\">\" is expected to end the end tag");
    }
    if (mTags.empty()) {
        Fail("an end tag without an open element");
    }
    const Tag& open = mTags.back();
    // Compared before ">" is taken and before anything is popped, so the error points at the end
    // tag.
    if (!SameUnits(mTagNames.data() + open.nameOffset, open.nameLength, name.qualifiedName)) {
        Fail("the end tag does not match the open element");
    }
    Advance();
    // The name is the start tag's, so it is in the namespace the start tag
    // was in until the element's declarations end.
    SetNamespace(name, mNameNamespaceEpoch);
    // Must follow SetNamespace: in <p:a xmlns:p="u"></p:a> the prefix p means nothing once the
    // declaration has ended.
    PopNamespaces(open.namespaceCount);
    // open refers to the top of mTags, so the tag itself is popped only after its offset has been
    // used.
    mTagNames.resize(open.nameOffset);
    mTags.pop_back();
    mRootEnded = mTags.empty();
    mValue.clear();
    mNodeType = kNodeEndElement;
    return true;
}

bool XMLReader::ReadText() {
    // The node counts as whitespace until another unit turns up. IsWhitespace does not include the
    // tab, so a tab makes it text.
    mNodeType = kNodeWhitespace;
    mValue.clear();
    mNameCurrent = false;
    bool consumed = false;
    for (;;) {
        if (mTextPosition == mTextEnd && !Fill(1)) {
            break; // the next Read reports the end or the refused character
        }
        // A run of plain characters straight from the buffer.
        const unsigned short* const start = mTextBuffer + mTextPosition;
        const unsigned short* const end = mTextBuffer + mTextEnd;
        const unsigned short* p = start;
        if (mNodeType == kNodeWhitespace) {
            while (p < end && IsWhitespace(*p)) {
                ++p;
            }
            if (p < end && *p != '<' && *p != '&') {
                mNodeType = kNodeText;
            }
        }
        // Only two units are sought, so "<" is given twice. start still marks the beginning of the
        // run, and whitespace passed over above is part of the value.
        p = FindAny(p, end, '<', '&', '<');
        if (p != start) {
            consumed = true;
            // While skipping, or with mLongestText units already held, a run is consumed but not
            // stored. With a limit of 10 and 8 units held, the next run adds at most 2.
            if (!mSkippingContent && mValue.size() < mLongestText) {
                const std::size_t room = mLongestText - mValue.size();
                AppendUnits(mValue, start,
                            static_cast<std::size_t>(p - start) > room ? start + room : p);
            }
            mTextPosition += static_cast<std::uint32_t>(p - start);
            continue;
        }
        if (*p == '<') {
            break;
        }
        consumed = true;
        Advance(); // "&"
        const std::size_t before = mValue.size();
        ReadReference(mValue);
        // What a reference gives decides too: &#32; leaves the node whitespace, &amp; makes it
        // text.
        for (std::size_t i = before; i < mValue.size(); ++i) {
            if (!IsWhitespace(mValue[i])) {
                mNodeType = kNodeText;
            }
        }
    }
    if (mValue.empty()) {
        // Text passed over while skipping reports false, but reading can go
        // on.
        return consumed ? false : Stop();
    }
    return true;
}

// Before and after the root element only whitespace may stand.
bool XMLReader::ReadOutsideRoot() {
    mNodeType = kNodeWhitespace;
    mValue.clear();
    mNameCurrent = false;
    for (char32_t c = Peek(); c != '<' && c != kEnd; c = Peek()) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            Fail(mRootEnded ? "text after the root element" : "text before the root element");
        }
        mValue.push_back(static_cast<unsigned short>(c));
        Advance();
    }
    return true;
}

// A name is taken from the text buffer a run at a time; the strings keep
// their storage from name to name, and a name equal to the one they hold
// (an end tag's, the same element or attribute again) is not copied. The
// namespace is left for SetNamespace; namespaceEpoch is reset when the
// name changes.
bool XMLReader::ReadName(Name& name, std::uint64_t& namespaceEpoch) {
    // Peek brings the first unit into the buffer, so the pointers below are taken after any
    // refill.
    const char32_t first = Peek();
    if (first == kEnd ||
        !(IsLetter(static_cast<unsigned short>(first)) || first == '_' || first == ':')) {
        return false;
    }
    const unsigned short* const start = mTextBuffer + mTextPosition;
    const unsigned short* const end = mTextBuffer + mTextEnd;
    const unsigned short* p = start;
    const unsigned short* colon = nullptr;
    for (; p < end; ++p) {
        const unsigned short c = *p;
        if (c < 0x80) {
            if (!kASCIINameChars[c]) {
                break;
            }
            if (c == ':' && colon == nullptr) {
                colon = p;
            }
        } else if (!IsNameChar(c)) {
            break;
        }
    }
    // Stopping before end means that the unit after the name has been seen. A name that touches
    // the end may go on, and the loop further down gathers it across refills.
    if (p < end) {
        // The whole name is in the buffer: its parts come straight from it.
        mTextPosition += static_cast<std::uint32_t>(p - start);
        // Equal qualified names have equal parts, so the prefix, the local name and the epoch can
        // all stay.
        if (SameUnits(start, static_cast<std::size_t>(p - start), name.qualifiedName)) {
            return true;
        }
        namespaceEpoch = 0;
        SetUnits(name.qualifiedName, start, p);
        if (colon == nullptr) {
            name.prefix.clear();
            SetUnits(name.localName, start, p);
        } else {
            // The first colon divides the name: a:b:c has the prefix a and the local name b:c.
            SetUnits(name.prefix, start, colon);
            SetUnits(name.localName, colon + 1, p);
        }
        return true;
    }
    // The old name is overwritten without a comparison here, so its namespace must be looked up
    // again.
    namespaceEpoch = 0;
    UnicodeString& qualified = name.qualifiedName;
    qualified.clear();
    for (;;) {
        // Fill moves the text, so each round takes its pointers anew.
        const unsigned short* const runStart = mTextBuffer + mTextPosition;
        const unsigned short* const runEnd = mTextBuffer + mTextEnd;
        const unsigned short* q = runStart;
        while (q < runEnd && IsNameChar(*q)) {
            ++q;
        }
        AppendUnits(qualified, runStart, q);
        mTextPosition += static_cast<std::uint32_t>(q - runStart);
        if (q < runEnd || !Fill(1)) {
            break;
        }
    }
    const std::size_t colonAt = qualified.find(':');
    if (colonAt == UnicodeString::npos) {
        name.prefix.clear();
        name.localName.assign(qualified);
    } else {
        name.prefix.assign(qualified, 0, colonAt);
        name.localName.assign(qualified, colonAt + 1);
    }
    return true;
}

void XMLReader::ReadAttribute(Attribute& attribute, std::uint64_t& namespaceEpoch) {
    if (!ReadName(attribute, namespaceEpoch)) {
        Fail("an attribute name is expected");
    }
    SkipMarkupWhitespace();
    if (Peek() != '=') {
        Fail("\"=\" is expected after an attribute name");
    }
    Advance();
    SkipMarkupWhitespace();
    ReadAttributeValue(attribute.value);
}

void XMLReader::ReadAttributeValue(UnicodeString& value) {
    const char32_t quote = Peek();
    if (quote != '"' && quote != '\'') {
        Fail("an attribute value must be quoted");
    }
    Advance();
    for (;;) {
        // A run of plain characters straight from the buffer.
        const unsigned short* const start = mTextBuffer + mTextPosition;
        const unsigned short* const end = mTextBuffer + mTextEnd;
        const unsigned short* const p =
            FindAny(start, end, static_cast<unsigned short>(quote), '<', '&');
        AppendUnits(value, start, p);
        mTextPosition += static_cast<std::uint32_t>(p - start);
        // The run may have stopped only because the buffer ended. Peek then refills, and a plain
        // unit it brings is appended at the bottom of the loop.
        const char32_t c = Peek();
        if (c == quote) {
            Advance();
            return;
        }
        if (c == kEnd) {
            Fail("the document ends inside an attribute value");
        }
        if (c == '<') {
            Fail("\"<\" in an attribute value");
        }
        Advance();
        if (c == '&') {
            ReadReference(value);
        } else {
            value.push_back(static_cast<unsigned short>(c));
        }
    }
}

void XMLReader::ReadReference(UnicodeString& value) {
    // The caller has consumed the "&". &#65; and &#x41; both come to 65.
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
            const char32_t c = Peek();
            const int digit = c == kEnd ? -1 : DigitValue(static_cast<unsigned short>(c));
            if (digit < 0 || digit >= base) {
                break;
            }
            code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
            if (code > 0x10FFFF) {
                Fail("a character reference beyond Unicode"); // and no overflow can follow
            }
            ++digits;
            Advance();
        }
        if (digits == 0 || Peek() != ';') {
            Fail("a malformed character reference");
        }
        Advance();
        if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) ||
            (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) {
            // With mReferencesToAnyUnit the code is stored as a single unit, even half of a
            // surrogate pair. The codes that come here are at most 0xFFFF, so the cast loses
            // nothing.
            if (!mReferencesToAnyUnit) {
                Fail("a character reference to a character XML does not allow");
            }
            value.push_back(static_cast<unsigned short>(code));
            return;
        }
        AppendCharacter(value, code);
        return;
    }
    // The longest known names have four letters, and the fifth byte stays zero to end the string.
    // &quote; stops before its last e and fails the test for ";".
    char entity[5] = {};
    std::uint32_t length = 0;
    for (char32_t c = Peek(); length < 4 && c >= 'a' && c <= 'z'; c = Peek()) {
        entity[length++] = static_cast<char>(c);
        Advance();
    }
    if (Peek() != ';') {
        Fail("an entity reference that is not read (only amp, quot, apos, lt, gt)");
    }
    Advance();
    static const struct {
        const char* name;
        unsigned short character;
    } kEntities[] = {{"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
    for (const auto& known : kEntities) {
        if (std::strcmp(entity, known.name) == 0) {
            value.push_back(known.character);
            return;
        }
    }
    Fail("an entity reference that is not read (only amp, quot, apos, lt, gt)");
}

std::size_t XMLReader::UnicodeStringHash::operator()(const UnicodeString& text) const noexcept {
    std::size_t hash = 14695981039346656037ull;
    for (unsigned short unit : text) {
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

const UnicodeString& XMLReader::LookUpNamespace(const UnicodeString& prefix) const {
    // The default namespace is kept apart: most names have no prefix, and
    // they need no hashing.
    if (prefix.empty()) {
        // The reference leads into mNamespaces and holds only until a declaration is pushed or
        // popped; SetNamespace copies from it at once.
        return mDefaultBinding != kNoBinding ? mNamespaces[mDefaultBinding].namespaceURI
                                             : kNoNamespace;
    }
    if (mBindings.empty()) {
        return kNoNamespace;
    }
    const auto binding = mBindings.find(prefix);
    // An undeclared prefix is not an error; the name gets the empty namespace.
    return binding != mBindings.end() ? mNamespaces[binding->second].namespaceURI : kNoNamespace;
}

// The name's strings are reused from node to node. A name that has not
// changed since it was resolved while no declaration began or ended keeps
// its namespace; otherwise it is looked up, and copied only when it
// differs (most nodes are in the namespace the one before was in).
void XMLReader::SetNamespace(Name& name, std::uint64_t& namespaceEpoch) const {
    if (namespaceEpoch == mNamespaceEpoch) {
        return;
    }
    namespaceEpoch = mNamespaceEpoch;
    const UnicodeString& namespaceURI = LookUpNamespace(name.prefix);
    if (!SameUnits(namespaceURI.data(), namespaceURI.size(), name.namespaceURI)) {
        SetUnits(name.namespaceURI, namespaceURI.data(), namespaceURI.data() + namespaceURI.size());
    }
}

void XMLReader::PushNamespace(const UnicodeString& prefix, const UnicodeString& namespaceURI) {
    const std::size_t index = mNamespaces.size();
    mNamespaces.push_back({prefix, namespaceURI});
    // Names resolved earlier become stale, as their prefix may now mean something else.
    ++mNamespaceEpoch;
    if (prefix.empty()) {
        mHidden.push_back(mDefaultBinding);
        mDefaultBinding = index;
        return;
    }
    const auto [binding, inserted] = mBindings.try_emplace(prefix, index);
    // mHidden has one entry per declaration: what its prefix was bound to before. With p declared
    // at index 0 and again at 1, the second entry is 0 and mBindings holds 1.
    mHidden.push_back(inserted ? kNoBinding : binding->second);
    binding->second = index;
}

// Ends the declarations above count, uncovering those they hid.
void XMLReader::PopNamespaces(std::size_t count) {
    while (mNamespaces.size() > count) {
        // The last declaration goes first, so a prefix declared several times gets its earlier
        // meanings back in turn, and is erased when none is left.
        const std::size_t hidden = mHidden.back();
        if (mNamespaces.back().prefix.empty()) {
            mDefaultBinding = hidden;
        } else if (hidden == kNoBinding) {
            mBindings.erase(mNamespaces.back().prefix);
        } else {
            mBindings[mNamespaces.back().prefix] = hidden;
        }
        mNamespaces.pop_back();
        mHidden.pop_back();
        ++mNamespaceEpoch;
    }
}

// ---------------------------------------------------------------------------
// Element-level operations

bool XMLReader::ReadOrThrowAtEnd() {
    if (Read()) {
        return true;
    }
    // False without mStopped means text passed over while skipping, which is no reason to throw.
    if (mStopped) {
        // The document ends (or breaks) where more was expected.
        ThrowXMLException(0);
    }
    return false;
}

void XMLReader::Skip() {
    std::int64_t depth = 0;
    for (;;) {
        // From a start tag the depth stays above 0 until the matching end tag. Any other first
        // node, an empty element included, is passed by a single Read.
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
        // The guard lives for one pass of the loop, so the last Read above runs without it.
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
        // Read returning false is not enough to stop, since reading can go on after passed-over
        // text. At the true end this returns kNodeNone.
        if (!Read() && mStopped) {
            return mNodeType;
        }
    }
}

bool XMLReader::StartElementMatches(const char* name) {
    // MoveToContent has moved past whitespace even when the names then differ; the start tag
    // itself stays current, so another name can be tried.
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
    // This passes an empty element completely, so no end tag follows for ReadEndElement.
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
    // On false the reader stays on the node it found: an empty element is still current and left
    // for the caller to pass.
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
    // Taken before Read, which sets mEmptyElement for the next node.
    const bool notEmpty = !mEmptyElement;
    Read();
    return notEmpty;
}

void XMLReader::ReadEndElement() {
    // Text counts as content for MoveToContent, so text left unread before the end tag makes this
    // throw.
    if (MoveToContent() != kNodeEndElement) {
        ThrowXMLException(0);
    }
    Read();
}

UnicodeString XMLReader::ReadString() {
    UnicodeString result;
    if (mNodeType == kNodeElement) {
        if (mEmptyElement) {
            // The empty element stays the current node.
            return result;
        }
        ReadOrThrowAtEnd();
    }
    // Pieces of text are joined until another kind of node comes. The reader stays on that node,
    // such as the element's end tag, and does not pass it.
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
        // Meant for a loop over children: true leaves the reader on a child's start tag, false has
        // already passed the end tag of the element around them.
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
        // Only text or the like comes here, which Skip passes with one Read.
        Skip();
    }
}

// ---------------------------------------------------------------------------
// Attributes

const XMLReader::Attribute* XMLReader::FindAttribute(const char* name) const {
    // The pointer leads into mAttributes and is good only until the next Read.
    for (const Attribute& attribute : GetAttributes()) {
        if (Equals(attribute.qualifiedName, name)) {
            return &attribute;
        }
    }
    return nullptr;
}

const XMLReader::Attribute* XMLReader::FindAttribute(const char* localName,
                                                     const char* namespaceURI) const {
    for (const Attribute& attribute : GetAttributes()) {
        // Given xmlns="u" and id="1" on a tag, id is found under "u" and not under an empty
        // namespace, because SetNamespace gave it the default one.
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
    return index < GetAttributes().size();
}

UnicodeString XMLReader::GetAttribute(std::uint32_t index) const {
    // The bound comes from GetAttributes, because mAttributes may still hold an earlier element's
    // attributes.
    return index < GetAttributes().size() ? mAttributes[index].value : UnicodeString();
}

UnicodeString XMLReader::GetAttribute(const char* name) const {
    const Attribute* attribute = FindAttribute(name);
    // A missing attribute and an empty one give the same result; HasAttribute tells them apart.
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
    // The tab is left out, so inside tags SkipMarkupWhitespace is used instead.
    return c == 0x20 || c == 0x0A || c == 0x0D;
}

bool XMLReader::IsLetter(unsigned short c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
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
    if (c < 0x80) {
        return kASCIINameChars[c];
    }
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
    // Unlike a name, a token may begin with any name character, such as a digit or "-".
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
    // A binary search in the half-open span from low to high, so the ranges must be in ascending
    // order and must not overlap. With 5 ranges the first one tried is 0 + 5 / 2 = 2.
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
        // A zero unit equals no character of the prefix, so a shorter zero-terminated text ends
        // the loop with false.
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
        // One byte is compared with one unit, so the text passed in should be ASCII; a character
        // of two UTF-8 bytes would not match its single unit.
        if (text[i] != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

} // namespace VantXML
