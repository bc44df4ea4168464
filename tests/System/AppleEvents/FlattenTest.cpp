// The flattened form of descriptors between our programs: what is flattened
// reads back the same, and every malformed or refused input is
// errAECorruptData without a descriptor.
#include "System/AppleEvents/AEFlatten.h"
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreServices/AppleEvents.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one.
Bytes Flat(const AEDesc& desc) {
    Bytes out;
    EXPECT_EQ(AEFlatten::Flatten(desc, out), noErr);
    return out;
}

// An event with attributes, a nested record in a list, text, a number, an
// object specifier record and the null descriptor.
OwnedDesc SampleEvent() {
    OwnedDesc target = MakeDesc(typeApplicationBundleID, "org.example.peer", 16);
    OwnedDesc event;
    AECreateAppleEvent('Test', 'echo', target.get(), kAutoGenerateReturnID, 7, event.get());
    OwnedDesc list;
    AECreateList(nullptr, 0, false, list.get());
    AEPutPtr(list.get(), 0, typeUTF8Text, "\xC3\xA9t\xC3\xA9", 5);
    OwnedDesc record;
    AECreateList(nullptr, 0, true, record.get());
    AEPutKeyPtr(record.get(), 'numb', typeSInt32, "\x2A\x00\x00\x00", 4);
    // An empty text item, to show that a length of zero keeps its type and its key.
    AEPutKeyPtr(record.get(), 'empt', typeChar, nullptr, 0);
    AEPutDesc(list.get(), 0, record.get());
    OwnedDesc none;
    AEPutDesc(list.get(), 0, none.get());
    AEPutParamDesc(event.get(), keyDirectObject, list.get());
    OwnedDesc specifier;
    // The coercion retypes the record to 'obj ' and keeps its keys, which gives a record whose
    // type is not typeAERecord.
    AECoerceDesc(record.get(), 'obj ', specifier.get());
    AEPutParamDesc(event.get(), 'spec', specifier.get());
    return event;
}

TEST(Flatten, AnEventReadsBackWithEveryPart) {
    const OwnedDesc event = SampleEvent();
    const Bytes flat = Flat(*event.get());
    OwnedDesc back;
    ASSERT_EQ(AEFlatten::Unflatten(flat.data(), flat.size(), back.get()), noErr);
    // Equal bytes stand for equal descriptors here; the reads below make sure that the contents
    // are right as well as stable.
    EXPECT_EQ(Flat(*back.get()), flat);

    SInt32 transaction = 0;
    AEGetAttributePtr(back.get(), keyTransactionIDAttr, typeSInt32, nullptr, &transaction,
                      sizeof transaction, nullptr);
    EXPECT_EQ(transaction, 7);
    OwnedDesc list;
    ASSERT_EQ(AEGetParamDesc(back.get(), keyDirectObject, typeAEList, list.get()), noErr);
    OwnedDesc record;
    ASSERT_EQ(AEGetNthDesc(list.get(), 2, typeAERecord, nullptr, record.get()), noErr);
    SInt32 number = 0;
    AEGetKeyPtr(record.get(), 'numb', typeSInt32, nullptr, &number, sizeof number, nullptr);
    // The record was stored with the bytes 2A 00 00 00, and 0x2A is 42.
    EXPECT_EQ(number, 42);
    OwnedDesc none;
    ASSERT_EQ(AEGetNthDesc(list.get(), 3, typeWildCard, nullptr, none.get()), noErr);
    // The null item has to come back without a handle, not as an empty block of data.
    EXPECT_EQ(none->dataHandle, nullptr);
    OwnedDesc specifier;
    ASSERT_EQ(AEGetParamDesc(back.get(), 'spec', typeWildCard, specifier.get()), noErr);
    EXPECT_EQ(specifier.type(), static_cast<DescType>('obj '));
    EXPECT_TRUE(AECheckIsRecord(specifier.get()));
}

// Covers what Flatten refuses: object tokens even inside a list, too many bytes and too many
// levels.
TEST(Flatten, ObjectTokensAndOversizedDescriptorsStayHome) {
    OwnedDesc list;
    AECreateList(nullptr, 0, false, list.get());
    AEPutPtr(list.get(), 0, 'Obje', "\1\0\0\0\1\0\0\0", 8);
    // Filled beforehand so that a refusal can be seen to leave the caller's buffer as it was.
    Bytes out = {1, 2, 3};
    EXPECT_EQ(AEFlatten::Flatten(*list.get(), out), errAEWrongDataType);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // The text alone uses up the limit, so the type, kind and length in front of it push the
    // result over.
    const std::string huge(AEFlatten::kMaxSize, 'x');
    const OwnedDesc text = MakeText(typeChar, huge);
    EXPECT_EQ(AEFlatten::Flatten(*text.get(), out), memFullErr);

    OwnedDesc deep;
    AECreateList(nullptr, 0, false, deep.get());
    // Begins with one empty list and wraps it kMaxDepth times, which makes kMaxDepth + 1 levels,
    // one too many.
    for (int level = 0; level < AEFlatten::kMaxDepth; ++level) {
        OwnedDesc outer;
        AECreateList(nullptr, 0, false, outer.get());
        AEPutDesc(outer.get(), 0, deep.get());
        // Move assignment swaps, so the previous list ends up in outer and is disposed at the end
        // of this round; the new outer list already has its own copy.
        deep = std::move(outer);
    }
    EXPECT_EQ(AEFlatten::Flatten(*deep.get(), out), memFullErr);
    EXPECT_EQ(out.size(), 3u);
}

// Bytes of a flattened node, written by hand.
struct Node {
    Bytes bytes;
    // Appends the most significant byte first whatever the machine's order, so 5 becomes 00 00 00
    // 05. Returning the node lets calls be chained in the order of the format.
    Node& Word(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    // The kinds used below are 0 for null, 1 for bytes, 2 for a list and 3 for a record.
    Node& Kind(std::uint8_t kind) {
        bytes.push_back(kind);
        return *this;
    }
    Node& Append(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A sound 13-byte node: type, kind 1, length 4 and four bytes of data. The cases spoil it by one
// change each, or reuse it with a token type.
Bytes Long(DescType type = typeSInt32) {
    return Node().Word(type).Kind(1).Word(4).Word(5).bytes;
}

// A depth of 1 is a single empty list of 9 bytes; each further level puts another 9-byte header
// with a count of 1 in front.
Bytes Nested(int depth) {
    Bytes inner = Node().Word(typeAEList).Kind(2).Word(0).bytes;
    for (int level = 1; level < depth; ++level) {
        inner = Node().Word(typeAEList).Kind(2).Word(1).Append(inner).bytes;
    }
    return inner;
}

// Each input breaks one rule. The count of 0xFFFFFFFF must be refused against the bytes that
// remain, before it is trusted for reading or allocating.
TEST(Unflatten, RefusesEveryMalformedInput) {
    Bytes truncated = Long();
    truncated.pop_back();
    Bytes trailing = Long();
    trailing.push_back(0);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", truncated},
        {"trailing byte", trailing},
        {"length beyond the bytes", Node().Word(typeChar).Kind(1).Word(100).Word(0).bytes},
        {"count beyond the bytes", Node().Word(typeAEList).Kind(2).Word(0xFFFFFFFF).bytes},
        {"unknown kind", Node().Word(typeChar).Kind(9).Word(0).bytes},
        {"list type as bytes", Node().Word(typeAEList).Kind(1).Word(0).bytes},
        {"record as a list", Node().Word(typeAERecord).Kind(2).Word(0).bytes},
        {"event as a record", Node().Word(typeAppleEvent).Kind(3).Word(0).bytes},
        {"null kind of another type", Node().Word(typeChar).Kind(0).bytes},
        {"object token", Long('Obje')},
        {"object token in a record",
         Node().Word(typeAERecord).Kind(3).Word(1).Word('toke').Append(Long('Obje')).bytes},
        {"repeated key", Node()
                             .Word(typeAERecord)
                             .Kind(3)
                             .Word(2)
                             .Word('key ')
                             .Append(Long())
                             .Word('key ')
                             .Append(Long())
                             .bytes},
        {"too deep", Nested(AEFlatten::kMaxDepth + 1)},
    };
    for (const auto& c : cases) {
        OwnedDesc result;
        EXPECT_EQ(AEFlatten::Unflatten(c.bytes.data(), c.bytes.size(), result.get()),
                  errAECorruptData)
            << c.name;
        // No partly built descriptor may come out, even when the fault lies deep inside, as with
        // the second of two equal keys.
        EXPECT_EQ(result->dataHandle, nullptr) << c.name;
    }
    OwnedDesc deepest;
    // The other side of the "too deep" case: exactly kMaxDepth levels are still accepted.
    const Bytes limit = Nested(AEFlatten::kMaxDepth);
    EXPECT_EQ(AEFlatten::Unflatten(limit.data(), limit.size(), deepest.get()), noErr);
}

} // namespace
