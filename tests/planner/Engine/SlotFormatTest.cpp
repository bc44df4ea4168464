// The binary slot format: primitive encodings, slot writers, kept unknown
// slots, short and over-long slots, and corrupt lengths and counts.
#include "Engine/BufferedOutputStream.h"
#include "Engine/ByteIOStream.h"
#include "Engine/DataInputStream.h"
#include "Engine/PathStreaming.h"
#include "Engine/RectStreaming.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/TimeStreaming.h"
#include "Engine/VectorOutputStream.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CharacterEncodingCases.h"

#include <MacTypes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {
using Bytes = std::vector<unsigned char>;

// Owns the bytes a ByteInputStream reads.
class MemoryInput : public ByteInputStream {
public:
    // Delegates so that the vector already sits on the heap when the base class is built. The base
    // needs the address of the bytes, and bases are initialised before members, so mBytes could
    // not supply it.
    explicit MemoryInput(Bytes bytes)
        : MemoryInput(std::make_shared<Bytes>(std::move(bytes))) {}

private:
    // The base reads data() and size() first, and only then is the pointer moved into mBytes.
    // Moving a shared_ptr leaves the vector where it is, so the address the base was given stays
    // valid.
    explicit MemoryInput(std::shared_ptr<Bytes> bytes)
        : ByteInputStream(bytes->data(), static_cast<std::uint32_t>(bytes->size()))
        , mBytes(std::move(bytes)) {}
    std::shared_ptr<Bytes> mBytes;
};

// An object with one slot 'TEst' holding a u32 and, when the slot is long
// enough, a trailing u16 added by a later version.
class Sample : public StorableObject {
public:
    std::uint32_t mValue = 0;
    // The default is a nonzero value, so a test can tell a slot that held no trailing field (still
    // 7) from one that was read.
    std::uint16_t mTrailing = 7;
    std::uint32_t mReadExtra = 0; // bytes the reader reads beyond its fields

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override {
        if (tag != 'TEst') {
            return StorableObject::ReadSlot(stream, tag, length);
        }
        // Taken before any read, because each read moves the marker. With a length of 4 the marker
        // stands at the end after mValue and mTrailing is left alone; with a length of 6 two bytes
        // remain and it is read.
        const std::uint32_t end = stream.GetMarker() + length;
        stream >> mValue;
        if (end >= stream.GetMarker() + 2) {
            stream >> mTrailing;
        }
        // Reads on without looking at end, so a test can drive this reader past its own slot.
        for (std::uint32_t i = 0; i < mReadExtra; ++i) {
            unsigned char skipped;
            stream >> skipped;
        }
    }
    // The inner block ends the 'TEst' slot before the base class writes. The base call comes last
    // because it writes the kept unknown slots and the zero that ends the body; a slot written
    // after that zero would not be found.
    void WriteSlots(DataOutputStream& stream) override {
        {
            SlotWriter slot(stream, 'TEst');
            stream << mValue << mTrailing;
        }
        StorableObject::WriteSlots(stream);
    }
};

// Returns the bare body, slots and closing zero, without the tag and length that WriteObject puts
// in front.
Bytes Written(StorableObject& object) {
    VectorOutputStream out;
    object.Write(out);
    return out.GetData();
}
} // namespace

TEST(DataStreams, PrimitiveEncodings) {
    VectorOutputStream out;
    // Numbers go out with the high byte first. A std::string gets a u32 byte count, while a
    // character literal such as "cd" is written as its characters alone, with neither count nor
    // NUL. Time and Minutes take four bytes each.
    out << std::uint64_t(0x0102030405060708ull) << std::uint32_t(1) << 1.0 << 1.0f << true
        << std::int16_t(-2) << std::string("ab") << "cd" << Time(-1) << Minutes(3);
    const Bytes expected = {1,   2,    3,    4,    5,    6,    7, 8, 0, 0,    0,
                            1,   0x3F, 0xF0, 0,    0,    0,    0, 0, 0, 0x3F, 0x80,
                            0,   0,    1,    0xFF, 0xFE, 0,    0, 0, 2, 'a',  'b',
                            'c', 'd',  0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3};
    EXPECT_EQ(out.GetData(), expected);

    // Only the values up to the counted string are read back; the uncounted "cd" and the two times
    // after it stay unread.
    MemoryInput in(expected);
    std::uint64_t big = 0;
    std::uint32_t one = 0;
    double d = 0;
    float f = 0;
    bool b = false;
    std::int16_t s = 0;
    std::string text;
    in >> big >> one >> d >> f >> b >> s >> text;
    EXPECT_EQ(big, 0x0102030405060708ull);
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(text, "ab");
}

TEST(DataStreams, WideTextFollowsTheSharedEncodingRule) {
    for (const CharacterEncodingCase& row : kCharacterEncodingCases) {
        SCOPED_TRACE(row.name);
        VectorOutputStream out;
        out << WideTextOf(row);
        const std::u16string units = ExpectedUnitsOf(row);
        // The prefix counts UTF-16 units, not characters, so a character needing a surrogate pair
        // adds two to it.
        Bytes expected = {0, 0, 0, static_cast<unsigned char>(units.size())};
        for (char16_t unit : units) {
            expected.push_back(static_cast<unsigned char>(unit >> 8));
            expected.push_back(static_cast<unsigned char>(unit & 0xFF));
        }
        EXPECT_EQ(out.GetData(), expected);
        MemoryInput in(out.GetData());
        std::wstring wide;
        in >> wide;
        // Values above 0x10FFFF, the end of the Unicode range, are expected back as the
        // replacement character U+FFFD; those up to it are expected unchanged.
        const wchar_t read =
            row.character <= 0x10FFFF ? static_cast<wchar_t>(row.character) : wchar_t(0xFFFD);
        EXPECT_EQ(wide, (std::wstring{L'<', read, L'>'}));
    }
}

TEST(DataStreams, StringsDropControlCharactersAndKeepSurrogatePairs) {
    VectorOutputStream out;
    // The literal is split because a hex escape takes in as many hex digits as follow, and the 'b'
    // would become part of \x01.
    out << std::wstring(L"a\x01"
                        L"b\t\U0001F600");
    // five units written: a, 0x01, b, TAB and a surrogate pair
    EXPECT_EQ(out.GetData(), (Bytes{0, 0, 0, 6, 0, 'a', 0, 1, 0, 'b', 0, 9, 0xD8, 0x3D, 0xDE, 0}));
    // Appended behind the wide string, so the one input below has to stop exactly at the first
    // string's end to read the second.
    out << std::string("x\a\ny\xE9");
    MemoryInput in(out.GetData());
    std::wstring wide;
    std::string narrow;
    in >> wide >> narrow;
    // Control characters are dropped by the reader, not the writer: 0x01 is in the bytes above but
    // missing here, while the tab survives.
    EXPECT_EQ(wide, L"ab\t\U0001F600");
    // BEL is dropped, but the newline and the byte 0xE9, which is above the ASCII range, are kept.
    EXPECT_EQ(narrow, "x\ny\xE9");
    EXPECT_TRUE(in.EndOfFile());
}

TEST(DataStreams, SystemStrings) {
    VectorOutputStream out;
    out << MacFramework::String()
        << MacFramework::String(L"a\x07"
                                L"b\t\U0001F600");
    EXPECT_EQ(out.GetData(),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 6, 0, 'a', 0, 7, 0, 'b', 0, 9, 0xD8, 0x3D, 0xDE, 0}));
    MemoryInput in(out.GetData());
    // Starts with text in it, so that a count of zero is seen to clear the string and not merely
    // to leave it alone.
    MacFramework::String empty(L"not yet"), text;
    in >> empty >> text;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(std::wstring(text), L"ab\t\U0001F600");

    // A long string goes out in pieces and comes back whole.
    std::wstring longText(700, L'x');
    // The last character differs from the rest, so a lost or misplaced final piece shows in the
    // comparison.
    longText[699] = L'y';
    out.clear();
    out << MacFramework::String(longText);
    MemoryInput longIn(out.GetData());
    longIn >> text;
    EXPECT_EQ(std::wstring(text), longText);
}

TEST(DataStreams, ByteStreams) {
    unsigned char buffer[8] = {};
    ByteOutputStream out(buffer, sizeof buffer);
    // Unlike the streams above, the byte streams end a string with a NUL and write no count: "abc"
    // takes 4 bytes and the u16 brings the mark to 6.
    out << std::string("abc") << std::uint16_t(0x4142);
    EXPECT_EQ(out.GetHighWaterMark(), 6u);
    // Going back to overwrite the 'b' must not lower the high water mark, which records the
    // furthest byte written and not the marker.
    out.SetMarker(1);
    out << std::uint8_t('B');
    EXPECT_EQ(out.GetHighWaterMark(), 6u);
    out.SetMarker(6);
    // Four bytes from marker 6 would end at 10 in a buffer of 8. The write is refused and the high
    // water mark does not move.
    EXPECT_THROW(out << std::uint32_t(1), std::runtime_error);
    EXPECT_EQ(out.GetHighWaterMark(), 6u);

    // Only the 6 written bytes are passed. The two zeroed bytes behind them would otherwise serve
    // as a terminator for "AB".
    ByteInputStream in(buffer, 6);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "aBc");
    EXPECT_EQ(in.GetMarker(), 4u);
    try {
        in >> text; // "AB" has no NUL before the end
        FAIL() << "unterminated string accepted";
    } catch (const ErrorCodeException& e) {
        EXPECT_NE(e.GetMessage().find("Unterminated string in ByteInputStream: \"AB\""),
                  std::string::npos)
            << e.what();
    }
    // A failed string read puts nothing behind it: the marker still stands at the start of "AB",
    // and the next read gets both of its bytes.
    EXPECT_EQ(in.GetMarker(), 4u);
    unsigned char rest[10];
    // ReadUpTo delivers what is left, 2 of the 10 bytes asked for, and does not throw when the
    // data is short.
    EXPECT_EQ(in.ReadUpTo(rest, sizeof rest), 2u);
    // A marker beyond the end is refused, so no read (the string reader's
    // included) can start outside the buffer; the end itself is a marker.
    try {
        in.SetMarker(7);
        FAIL() << "marker past the end accepted";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -39);
    }
    EXPECT_EQ(in.GetMarker(), 6u);
    in.SetMarker(6);
    EXPECT_EQ(in.ReadUpTo(rest, sizeof rest), 0u);
    // At the end there is no byte left that could be a NUL, so even an empty string cannot be
    // read.
    EXPECT_THROW(in >> text, ErrorCodeException);
    EXPECT_TRUE(in.EndOfFile());
}

TEST(DataStreams, VectorOverwritesAtTheMarkerAndCopiesInPieces) {
    VectorOutputStream out;
    out.WriteData(reinterpret_cast<const unsigned char*>("0123456789"), 10);
    // A write at a marker inside the data replaces bytes instead of inserting them: three bytes
    // from 2 leave the marker at 5 and the size at 10.
    out.SetMarker(2);
    out.WriteData(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out.GetMarker(), 5u);
    EXPECT_EQ(std::string(out.GetData().begin(), out.GetData().end()), "01abc56789");

    Bytes source(2500);
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The pattern repeats only every 256 bytes, so a piece copied to the wrong place by any
        // other distance changes the result.
        source[i] = static_cast<unsigned char>(i * 7);
    }
    MemoryInput in(source);
    VectorOutputStream copy;
    copy.write(in, 2500);
    EXPECT_EQ(copy.GetData(), source);
}

// Values are stored straight into the vector's spare room while the marker
// stands at the end; every other call must see them, across the room's
// growth, patches behind the end, gaps, reads of the data, copies and moves.
TEST(DataStreams, VectorSeesValuesStoredIntoItsRoom) {
    VectorOutputStream out;
    Bytes expected;
    // Writes the value to the stream and the same four bytes, high byte first, to a plain vector
    // that serves as the model for every comparison below.
    auto put = [&](std::uint32_t value) {
        out << value;
        for (int shift = 24; shift >= 0; shift -= 8) {
            expected.push_back(static_cast<unsigned char>(value >> shift));
        }
    };
    for (std::uint32_t i = 0; i < 5000; ++i) {
        put(i);
    }
    EXPECT_EQ(out.GetMarker(), expected.size());
    // A patch behind the end, then on at the end.
    out.SetMarker(8);
    // Bytes 8 and 9 are the upper half of the third value, so the patch lands in data stored long
    // before the end.
    out << std::uint16_t(0xABCD);
    expected[8] = 0xAB;
    expected[9] = 0xCD;
    EXPECT_EQ(out.GetMarker(), 10u);
    // The marker stood at 10 after the patch. Without this step put would overwrite there in the
    // stream while the model grows at its end.
    out.SetMarker(out.size());
    put(7);
    EXPECT_EQ(out.GetData(), expected);
    // Writing goes on after the data was read out and after a reserve, far
    // past the first step of room.
    for (std::uint32_t i = 0; i < 20000; ++i) {
        put(i * 3);
    }
    // Reserve may change the room but not the size; the size check after the next writes would
    // catch reserved bytes counted as data.
    out.Reserve(expected.size() * 2);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        put(i * 5);
    }
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_EQ(out.GetData(), expected);
    // A marker past the end leaves zeros, stored values included.
    out.SetMarker(out.size() + 3);
    out << std::uint8_t(9);
    // Moving the marker 3 past the end and writing one byte grows the data by 4: three zeros for
    // the gap, then the 9.
    expected.insert(expected.end(), {0, 0, 0, 9});
    EXPECT_EQ(out.GetData(), expected);

    // From here three streams go separate ways: the copy gets 1, the stream moved from it gets 2
    // and the original gets 11. None may show another's bytes.
    VectorOutputStream copy(out);
    copy << std::uint8_t(1);
    VectorOutputStream moved(std::move(copy));
    moved << std::uint8_t(2);
    put(11);
    EXPECT_EQ(out.GetData(), expected);
    // Leaves out the last four bytes, which put(11) added to the original after the copy was made.
    Bytes copied(expected.begin(), expected.end() - 4);
    copied.insert(copied.end(), {1, 2});
    EXPECT_EQ(moved.GetData(), copied);
    // Clearing must reset the marker as well as the data; a marker left at the old end would put a
    // run of zeros before the 3.
    out.clear();
    out << std::uint16_t(3);
    EXPECT_EQ(out.GetData(), (Bytes{0, 3}));
}

TEST(DataStreams, BufferedStreamWritesItsTargetWhenFlushedAndWhenDestroyed) {
    VectorOutputStream target;
    {
        BufferedOutputStream buffered(target);
        buffered << std::uint32_t(5) << std::uint16_t(6);
        // Nothing reaches the target until Flush, so a reader of the target must flush or destroy
        // the buffered stream first.
        EXPECT_TRUE(target.empty());
        buffered.Flush();
        EXPECT_EQ(target.GetData(), (Bytes{0, 0, 0, 5, 0, 6}));
        buffered << std::uint16_t(7); // delivered by the destructor
    }
    EXPECT_EQ(target.GetData(), (Bytes{0, 0, 0, 5, 0, 6, 0, 7}));
}

TEST(DataStreams, RectanglesAndPaths) {
    VectorOutputStream out;
    // A Rect goes out as four 16-bit values in the order top, left, bottom, right; 300 becomes 1,
    // 0x2C and -32768 becomes 0x80, 0. The path is its byte count, 14, and then its raw bytes.
    out << Rect{-1, 2, 300, -32768}
        << std::filesystem::path("/home/b\xC3\xA9"
                                 "a/x\ty");
    const Bytes rect{0xFF, 0xFF, 0, 2, 1, 0x2C, 0x80, 0};
    Bytes expected = rect;
    const Bytes path{0,   0,   0,    14,   '/', 'h', 'o', 'm',  'e',
                     '/', 'b', 0xC3, 0xA9, 'a', '/', 'x', '\t', 'y'};
    expected.insert(expected.end(), path.begin(), path.end());
    EXPECT_EQ(out.GetData(), expected);

    MemoryInput in(out.GetData());
    Rect r{};
    std::filesystem::path p;
    in >> r >> p;
    EXPECT_EQ((std::vector<short>{r.top, r.left, r.bottom, r.right}),
              (std::vector<short>{-1, 2, 300, -32768}));
    // Every byte comes back, control characters and UTF-8 alike.
    EXPECT_EQ(p.native(), "/home/b\xC3\xA9"
                          "a/x\ty");

    // The count promises 9 bytes and one follows. The read must fail without touching the path it
    // was to fill.
    MemoryInput tooLong(Bytes{0, 0, 0, 9, 'a'});
    std::filesystem::path kept("kept");
    EXPECT_THROW(tooLong >> kept, StorableObject::DataFormatError);
    EXPECT_EQ(kept, "kept");
}

TEST(DataStreams, ReadingPastTheEndFails) {
    // A double needs 8 bytes and 5 are there. The read is refused as a whole, so the marker stays
    // at 0.
    MemoryInput in(Bytes(5, 0));
    double d;
    try {
        in >> d;
        FAIL() << "read past the end";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -39);
    }
    EXPECT_EQ(in.GetMarker(), 0u); // nothing was consumed
    // The count claims 0xFFFFFFF0 units with a single byte behind it, which has to end in a format
    // error.
    MemoryInput hugeCount(Bytes{0xFF, 0xFF, 0xFF, 0xF0, 'a'});
    std::u16string units;
    EXPECT_THROW(units = hugeCount.ReadUTF16String(), StorableObject::DataFormatError);
}

TEST(SlotFormat, EmptyObjectAndNestedSlotWriters) {
    StorableObject empty;
    VectorOutputStream out;
    // An object without slots still has a body of 4 bytes, the closing zero, and the length in its
    // header counts just that.
    empty.WriteObject(out, 'WIbt');
    EXPECT_EQ(out.GetData(), (Bytes{'W', 'I', 'b', 't', 0, 0, 0, 4, 0, 0, 0, 0}));

    out.clear();
    {
        // A slot's length covers its payload and leaves out its own 8-byte header. For 'OUTr' that
        // is 2 for the u16, 8 for the empty 'EMpt', and 8 + 4 for 'INnr', together 22. The inner
        // writers must end before the outer one.
        StorableObject::SlotWriter outer(out, 'OUTr');
        out << std::uint16_t(1);
        { StorableObject::SlotWriter inner(out, 'EMpt'); }
        {
            StorableObject::SlotWriter inner(out, 'INnr');
            out << std::uint32_t(2);
        }
    }
    EXPECT_EQ(out.GetData(),
              (Bytes{'O', 'U', 'T', 'r', 0,   0,   0,   22, 0, 1, 'E', 'M', 'p', 't', 0,
                     0,   0,   0,   'I', 'N', 'n', 'r', 0,  0, 0, 4,   0,   0,   0,   2}));
}

TEST(SlotFormat, UnknownSlotsSurviveAtEveryLevel) {
    // A parent body: its own 'TEst' slot, a child object in 'CHld' whose body
    // holds an unknown slot, and an unknown slot of its own.
    VectorOutputStream source;
    {
        // Holds the u32 alone, as a slot from before the trailing field would, so that mTrailing
        // keeps its default.
        StorableObject::SlotWriter own(source, 'TEst');
        source << std::uint32_t(42);
    }
    {
        StorableObject::SlotWriter child(source, 'CHld');
        {
            StorableObject::SlotWriter unknown(source, 'NEW1');
            source << std::uint32_t(0xDEADBEEF);
        }
        source << std::uint32_t(0);
    }
    {
        StorableObject::SlotWriter unknown(source, 'NEW2');
        source << std::string("later");
    }
    source << std::uint32_t(0);

    // Writes its slots in the order source has them and gives 'TEst' only its u32, since the test
    // compares whole byte strings.
    class Parent : public Sample {
    public:
        StorableObject mChild;

    protected:
        void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override {
            if (tag == 'CHld') {
                // The child reads up to its own closing zero and keeps its own unknown slots, so
                // 'NEW1' does not end up among the parent's.
                mChild.Read(stream);
            } else {
                Sample::ReadSlot(stream, tag, length);
            }
        }
        void WriteSlots(DataOutputStream& stream) override {
            {
                SlotWriter slot(stream, 'TEst');
                stream << mValue;
            }
            mChild.WriteObject(stream, 'CHld');
            // Sample's own slot is written above.
            StorableObject::WriteSlots(stream); // NOLINT(bugprone-parent-virtual-call)
        }
    };

    Parent first;
    MemoryInput in(source.GetData());
    first.Read(in);
    EXPECT_EQ(first.mValue, 42u);
    EXPECT_EQ(first.mTrailing, 7); // the short slot keeps the default
    // Equal bytes show that 'NEW1' came back inside the child and 'NEW2' behind the parent's known
    // slots.
    EXPECT_EQ(Written(first), source.GetData());

    Parent second;
    MemoryInput again(Written(first));
    second.Read(again);
    EXPECT_EQ(Written(second), source.GetData());

    // Reading twice into one object keeps the unknown slot twice.
    MemoryInput twice(source.GetData());
    second.Read(twice);
    // Each copy of 'NEW2' takes an 8-byte header, a 4-byte string count and the 5 letters of
    // "later", 17 bytes in all. Reading does not clear what an earlier read kept.
    EXPECT_EQ(second.GetKeptSlots().size(), 2 * (8 + 4 + 5u));
}

TEST(SlotFormat, ShortAndOverLongSlots) {
    // A slot with more bytes than its reader knows is skipped to its end.
    VectorOutputStream out;
    {
        StorableObject::SlotWriter slot(out, 'TEst');
        // Ten bytes of payload, of which Sample knows the first six; the last four must be stepped
        // over.
        out << std::uint32_t(9) << std::uint16_t(3) << std::uint32_t(0xFFFFFFFF);
    }
    { StorableObject::SlotWriter slot(out, 'NEXt'); }
    out << std::uint32_t(0);
    Sample sample;
    MemoryInput in(out.GetData());
    sample.Read(in);
    EXPECT_EQ(sample.mValue, 9u);
    EXPECT_EQ(sample.mTrailing, 3);
    // The empty 'NEXt' slot is kept as its 8-byte header, which shows that reading went on at the
    // right place after the skipped bytes.
    EXPECT_EQ(sample.GetKeptSlots().size(), 8u);

    // A reader that reads beyond its slot fails, even though the bytes exist.
    Sample greedy;
    // Four bytes of the slot remain after the known fields, so the fifth extra read takes the
    // first byte of 'NEXt'.
    greedy.mReadExtra = 5;
    MemoryInput again(out.GetData());
    EXPECT_THROW(greedy.Read(again), StorableObject::DataFormatError);
}

TEST(SlotFormat, CorruptLengthsAreDataFormatErrors) {
    // Sample knows 'TEst' but not 'NEW1', and the plain object knows neither, so both inputs go
    // through the keeping of unknown slots. In the second, two bytes stand where a four-byte tag
    // or closing zero must follow.
    const Bytes cases[] = {
        {'N', 'E', 'W', '1', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0}, // length beyond the data
        {'T', 'E', 's', 't', 0, 0, 0, 4, 0, 0, 0, 1, 0xFF, 0xFF}, // truncated body
    };
    for (const Bytes& bytes : cases) {
        StorableObject object;
        Sample sample;
        MemoryInput in(bytes);
        MemoryInput in2(bytes);
        EXPECT_ANY_THROW(object.Read(in));
        EXPECT_ANY_THROW(sample.Read(in2));
    }
    StorableObject object;
    MemoryInput in(cases[0]);
    // The loop accepts any exception; for the oversized length the type is pinned down here.
    EXPECT_THROW(object.Read(in), StorableObject::DataFormatError);
}

TEST(SlotFormat, CountSlotsStepsOverPayloadsAndPutsTheMarkerBack) {
    // A u32 of 1 before the body, so that the body starts at marker 4.
    const auto body = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> slots,
                         bool terminated) {
        VectorOutputStream out;
        out << std::uint32_t(1);
        for (const auto& [tag, length] : slots) {
            out << tag << length;
            for (std::uint32_t i = 0; i < length; ++i) {
                // The filler is nonzero, so a count that lands inside a payload does not take it
                // for the closing zero.
                out << static_cast<unsigned char>('A');
            }
        }
        if (terminated) {
            out << std::uint32_t(0);
        }
        return out.GetData();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t length;
        std::uint32_t expected;
    };
    // With headers the slots take 20, 24, 8 and 11 bytes. A body length of 52 therefore ends just
    // before the last 'WDWI', and two of the three are counted.
    const Bytes plain = body({{'WDWI', 12}, {'WDda', 16}, {'WDWI', 0}, {'WDWI', 3}}, true);
    Bytes cutHeader = body({{'WDWI', 4}}, false);
    // Six bytes of an 8-byte header: the tag is complete and matches, but without its full length
    // the slot must not count.
    cutHeader.insert(cutHeader.end(), {'W', 'D', 'W', 'I', 0, 0});
    // A header whose length claims far more than the bytes that follow.
    Bytes runningPast = body({{'WDWI', 4}}, false);
    runningPast.insert(runningPast.end(), {'W', 'D', 'W', 'I', 0x7F, 0xFF, 0xFF, 0xFF, 'A', 0});
    const Case cases[] = {
        {"every slot of the tag", plain, static_cast<std::uint32_t>(plain.size() - 4), 3},
        {"the body ends before the last slot", plain, 8 + 12 + 8 + 16 + 8, 2},
        {"a length claiming more than the data", plain, 0xFFFFFFF0u, 3},
        {"an empty body", body({}, true), 4, 0},
        {"slots after the terminating zero", body({{'WDWI', 4}}, true), 0xFFFFFFF0u, 1},
        {"a slot running past the body", runningPast, 0xFFFFFFF0u, 1},
        {"the data ending after a slot", body({{'WDWI', 4}}, false), 0xFFFFFFF0u, 1},
        {"a header cut short", cutHeader, 0xFFFFFFF0u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInput in(c.bytes);
        // Reads the leading u32, so that the count starts at marker 4 and a marker put back to 0
        // would be noticed.
        std::uint32_t first = 0;
        in >> first;
        EXPECT_EQ(StorableObject::CountSlots(in, c.length, 'WDWI'), c.expected);
        // Holds for the damaged bodies too: however early the count stops, the caller can read the
        // body from its start afterwards.
        EXPECT_EQ(in.GetMarker(), 4u);
    }
}
