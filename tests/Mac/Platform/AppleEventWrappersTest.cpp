// The Apple event wrappers over the real descriptor manager: owned
// descriptors, tolerant and strict parameter reads, streams and Store.
#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AERecordWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/StAEDescriptor.h"
#include "Platform/String.h"

#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace AppleEventWrappers;

namespace {

// The status code an action throws, 0 when it throws nothing.
std::int32_t CodeThrownBy(const std::function<void()>& action) {
    // Any other exception type passes through and fails the test, so a result of 0 really means
    // that nothing was thrown.
    try {
        action();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

std::vector<UniChar> UnitsOf(const AEDesc& desc) {
    // The descriptor's size is in bytes and a UniChar has two, so the size is halved here and
    // doubled again for the copy.
    std::vector<UniChar> units(static_cast<std::size_t>(AEGetDescDataSize(&desc)) / 2);
    AEGetDescData(&desc, units.data(), static_cast<Size>(units.size() * 2));
    return units;
}

// Addresses the running process itself, so events can be built and sent without another
// application.
const ProcessSerialNumber kUs{0, kCurrentProcess};

TEST(AEDescWrappers, ReadItemsAndParametersAndThrowTheManagersStatus) {
    const Desc text(std::string("first"));
    const Desc number(std::int32_t{-3});
    DescList list;
    list.push_back(&text);
    list.push_back(&number);
    EXPECT_EQ(list.size(), 2);

    // Items count from 1 for the descriptor, from 0 for the list's readers.
    const Desc first(&list, std::int32_t{1}, typeChar);
    EXPECT_EQ(AEGetDescDataSize(&first), 5);
    // The item was stored with 32 bits and is read into 16, so the reader has to coerce it and not
    // just copy the bytes.
    std::int16_t second = 0;
    list.Get(1, second);
    EXPECT_EQ(second, -3);

    EXPECT_EQ(CodeThrownBy([&] { Desc(&list, std::int32_t{3}, typeWildCard); }), errAEIllegalIndex);
    // The item exists, but "first" is not a number. The failed coercion is reported with its own
    // status, distinct from the one for a bad index.
    EXPECT_EQ(CodeThrownBy([&] { Desc(&list, std::int32_t{1}, typeSInt32); }), errAECoercionFail);

    // Copies are deep: the copy keeps its items when the original changes.
    DescList copy(&list);
    list.push_back(&first);
    EXPECT_EQ(copy.size(), 2);
    copy = list;
    EXPECT_EQ(copy.size(), 3);

    Record event(typeWildCard, 'test', kUs);
    Store(&event, keyDirectObject, Desc(std::int32_t{12}));
    const Desc asText(&event, keyDirectObject, typeChar);
    // The number 12 becomes the text "12" on the way out, hence two bytes.
    EXPECT_EQ(AEGetDescDataSize(&asText), 2);
    EXPECT_EQ(CodeThrownBy([&] { Desc(&event, AEKeyword{'none'}, typeChar); }), errAEDescNotFound);
}

TEST(AEDescWrappers, ListReadsFilesAsReferences) {
    FSRef tmp{};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("/tmp"), &tmp, nullptr), noErr);
    const Desc item(tmp);
    DescList list;
    list.push_back(&item);
    FSRef read{};
    list.Get(0, read);
    // Compares the files the two references stand for. Their bytes need not be equal, so a memory
    // comparison would be the wrong check.
    EXPECT_EQ(FSCompareFSRefs(&read, &tmp), noErr);
}

TEST(StAEDescriptorTest, ToleratesMissingParametersAndSelfAssignment) {
    Record record;
    AEPutKeyPtr(&record, 'name', typeChar, "x", 1);

    EXPECT_TRUE(StAEDescriptor(record, 'none', typeWildCard).IsNull());
    EXPECT_FALSE(StAEDescriptor(record, 'name', typeChar).IsNull());
    EXPECT_TRUE(StAEDescriptor(AEDesc{typeNull, nullptr}, 'name', typeChar).IsNull());
    // A record of another type ('obj ') is coerced first; text cannot be.
    Desc spec(record);
    // Changes the type of the copy only; record stays a plain record for the checks below.
    spec.descriptorType = 'obj ';
    EXPECT_FALSE(StAEDescriptor(spec, 'name', typeChar).IsNull());
    EXPECT_TRUE(StAEDescriptor(spec, 'none', typeChar).IsNull());
    EXPECT_EQ(CodeThrownBy([] { StAEDescriptor(Desc(std::string("text")), 'name', typeChar); }),
              errAECoercionFail);

    StAEDescriptor value(std::int32_t{7});
    StAEDescriptor& self = value;
    // An assignment that disposed of its old value before copying would lose the 7 here, since
    // source and target are the same object.
    value = self;
    std::int32_t read = 0;
    AEGetDescData(&value.Get(), &read, sizeof read);
    EXPECT_EQ(read, 7);

    StAEDescriptor optional;
    // The two readers differ only in how they treat a missing parameter: this one leaves a null
    // descriptor, GetParamDesc throws.
    optional.GetOptionalParamDesc(record, 'none', typeChar);
    EXPECT_TRUE(optional.IsNull());
    EXPECT_EQ(CodeThrownBy([&] { optional.GetParamDesc(record, 'none', typeChar); }),
              errAEDescNotFound);

    // A Pascal string starts with its length, so the 3 is not part of the text and the descriptor
    // holds just the three letters.
    const unsigned char pascal[] = {3, 'a', 'b', 'c'};
    StAEDescriptor text(pascal);
    EXPECT_EQ(AEGetDescDataSize(&text.Get()), 3);
}

TEST(StreamTest, WritesRecordsListsAndUnicodeText) {
    Stream stream;
    {
        Stream::Record record(stream, typeAERecord);
        stream.WriteKey('name');
        // One character beyond the 16-bit range becomes two units: 0x1F600 less 0x10000 is 0xF600,
        // which splits into 0x3D and 0x200 and gives 0xD83D and 0xDE00.
        stream << std::wstring(L"a\U0001F600");
        stream.WriteKey('empt');
        // An empty string still writes a value. Without one the key would be left open and the
        // record could not be closed.
        stream << MacFramework::String();
        stream.WriteKey('list');
        {
            Stream::List list(stream);
            // Four values and the null below make five items. The 32-bit unsigned value is written
            // as a type code and not as a number, which the check on item 4 relies on.
            stream << true << std::int16_t{2} << 2.5 << std::uint32_t{'enum'};
            stream.WriteNull();
        }
    }
    // The scopes above have to end first: the list closes before the record, and only then is
    // there a complete descriptor to take.
    const Desc built(stream);
    stream.Send(); // closed already: nothing happens

    const Desc name(&built, AEKeyword{'name'}, typeUnicodeText);
    EXPECT_EQ(UnitsOf(name), (std::vector<UniChar>{u'a', 0xD83D, 0xDE00}));
    const Desc empty(&built, AEKeyword{'empt'}, typeWildCard);
    EXPECT_EQ(empty.descriptorType, typeUnicodeText);
    EXPECT_EQ(AEGetDescDataSize(&empty), 0);
    const DescList list(&built, AEKeyword{'list'});
    EXPECT_EQ(list.size(), 5);
    const Desc code(&list, std::int32_t{4}, typeWildCard);
    EXPECT_EQ(code.descriptorType, typeType);

    // A key without a value is refused when its scope closes.
    Stream unfinished;
    EXPECT_EQ(CodeThrownBy([&] {
                  // The record lives inside the lambda, so its scope closes while CodeThrownBy is
                  // still there to catch the status.
                  Stream::Record record(unfinished, typeAERecord);
                  unfinished.WriteKey('name');
              }),
              errAEStreamBadNesting);
}

OSErr AnswerName(const AppleEvent* event, AppleEvent* reply, SRefCon) {
    const AEParameter<MacFramework::String, typeUnicodeText> name(event, keyDirectObject);
    Stream stream(reply);
    stream.WriteKey(keyDirectObject);
    stream << name.Get();
    // Closing is what puts the finished content into the reply; until then the stream holds it.
    stream.Close(reply);
    return noErr;
}

TEST(StreamTest, FillsTheReplyOfAnEventSentToOurselves) {
    ASSERT_EQ(AEInstallEventHandler('Test', 'name', AnswerName, nullptr, false), noErr);
    Record event('Test', 'name', kUs);
    Store(&event, keyDirectObject, std::wstring(L"\u00E9t\u00E9"));
    StAEDescriptor reply;
    // Waiting for the reply makes the call return only after the handler has run, so the answer
    // can be read on the next line.
    event.Send(reply.Out(), kAEWaitReply);
    const AEParameter<std::string, typeUTF8Text> answer(&reply.Get(), keyDirectObject);
    // The text makes a round trip through UTF-16 and comes back as UTF-8, where U+00E9 takes the
    // two bytes C3 A9.
    EXPECT_EQ(answer.Get(), "\xC3\xA9t\xC3\xA9");
    // The handler table belongs to the whole process, so the entry is taken out again for the
    // tests that run later.
    AERemoveEventHandler('Test', 'name', AnswerName, false);

    Record elsewhere('Test', 'name', "org.example.nobody");
    EXPECT_EQ(CodeThrownBy([&] { elsewhere.Send(); }), procNotFound);
}

TEST(AEParameterTest, ReadsCoercesAndKeepsDefaults) {
    Record event('Test', 'parm', kUs);
    const DescType code = 'abcd';
    AEPutParamPtr(&event, 'enum', typeEnumerated, &code, sizeof code);
    // This type carries its value in the type code itself and has no data, so reading it as a bool
    // needs a coercion.
    AEPutParamPtr(&event, 'flag', typeTrue, nullptr, 0);
    AEPutParamPtr(&event, 'text', typeChar, "12", 2);
    AEPutParamPtr(&event, 'empt', typeUnicodeText, nullptr, 0);

    EXPECT_EQ((AEParameter<std::uint32_t, typeType>(&event, 'enum').Get()), 'abcd');
    const Desc flag(&event, AEKeyword{'flag'}, typeWildCard);
    EXPECT_EQ(flag.descriptorType, typeTrue);
    EXPECT_TRUE((AEParameter<bool, typeBoolean>(&flag).Get()));
    const Desc text(&event, AEKeyword{'text'}, typeWildCard);
    EXPECT_EQ((AEParameter<std::int32_t, typeSInt32>(&text).Get()), 12);
    const MacFramework::String fallback = MacFramework::String::UTF8("x");
    // The parameter is there but empty, which is not the same as missing: the result must be the
    // empty string and not the fallback.
    EXPECT_TRUE((AEParameter<MacFramework::String, typeUnicodeText>(&event, 'empt', fallback))
                    .Get()
                    .empty());
    EXPECT_EQ((AEParameter<double, typeIEEE64BitFloatingPoint>(&event, 'text', 1.0).Get()), 12.0);
    EXPECT_EQ((AEParameter<std::uint32_t, typeEnumerated>(&event, 'none', 'dflt').Get()), 'dflt');

    // A parameter that is there but cannot be read throws; a missing one
    // without a default too.
    EXPECT_EQ(CodeThrownBy([&] { AEParameter<std::uint32_t, typeType>(&event, 'text', 0); }),
              errAECoercionFail);
    EXPECT_EQ(CodeThrownBy([&] { AEParameter<std::uint32_t, typeType>(&event, 'none'); }),
              errAEDescNotFound);
}

TEST(StoreTest, ReplacesDescriptorsAndPutsParameters) {
    AEDesc desc{typeNull, nullptr};
    Store(&desc, "one");
    // The second value replaces the first instead of being added to it, hence the size of 5 for
    // "three".
    Store(&desc, "three");
    EXPECT_EQ(AEGetDescDataSize(&desc), 5);
    DescList list;
    Store(&desc, list);
    EXPECT_EQ(desc.descriptorType, typeAEList);
    // A plain AEDesc has no destructor, unlike the wrappers, so the last value stored in it must
    // be disposed of by hand.
    AEDisposeDesc(&desc);

    Record event('Test', 'stor', kUs);
    const MacFramework::String smile = MacFramework::String::UTF8("\xF0\x9F\x98\x80");
    Store(&event, 'name', static_cast<CFStringRef>(smile));
    const Desc name(&event, AEKeyword{'name'}, typeUnicodeText);
    EXPECT_EQ(UnitsOf(name), (std::vector<UniChar>{0xD83D, 0xDE00}));
}

} // namespace
