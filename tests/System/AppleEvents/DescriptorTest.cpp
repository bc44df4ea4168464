// Lists, records and Apple events: what goes in comes back out, copies are
// deep, and events reach their handlers with replies.
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreServices/AppleEvents.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

namespace {

// Walks one list through its index rules: 0 appends, an existing index replaces, and the index
// just past the end appends too.
TEST(Lists, PutGetReplaceAndDeleteByIndexFromOne) {
    OwnedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, list.get()), noErr);
    ASSERT_EQ(AEPutPtr(list.get(), 0, typeChar, "one", 3), noErr);
    // The list holds one item, so index 2 is the next free place. The bytes are the native
    // little-endian form of the number 2.
    ASSERT_EQ(AEPutPtr(list.get(), 2, typeSInt32, "\x02\x00\x00\x00", 4), noErr);
    // With two items, 3 would be the next free place; 4 would leave a gap and is refused.
    EXPECT_EQ(AEPutPtr(list.get(), 4, typeChar, "x", 1), errAEIllegalIndex);

    SInt32 count = 0;
    ASSERT_EQ(AECountItems(list.get(), &count), noErr);
    EXPECT_EQ(count, 2);

    // Item 2 read as text is coerced; reading past the buffer reports the
    // whole size.
    char buffer[8] = {};
    Size actual = 0;
    DescType type = 0;
    AEKeyword key = 0;
    ASSERT_EQ(AEGetNthPtr(list.get(), 2, typeChar, &key, &type, buffer, 8, &actual), noErr);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(actual)), "2");
    // Items of a plain list have no keyword, so the wildcard is reported in its place.
    EXPECT_EQ(key, static_cast<AEKeyword>(typeWildCard));
    // The buffer limit is 2 for a 3-byte item: "on" is copied, the call still succeeds, and actual
    // gives 3 so a caller can retry with enough room.
    ASSERT_EQ(AEGetNthPtr(list.get(), 1, typeChar, nullptr, nullptr, buffer, 2, &actual), noErr);
    EXPECT_EQ(actual, 3);
    EXPECT_EQ(std::string(buffer, 2), "on");

    // Reading is stricter than putting: 0 does not mean the end here, and 3 is refused although a
    // put there would append.
    for (SInt32 bad : {0, 3, -1}) {
        OwnedDesc item;
        EXPECT_EQ(AEGetNthDesc(list.get(), bad, typeWildCard, nullptr, item.get()),
                  errAEIllegalIndex)
            << bad;
    }

    // Replaces in place, so the count stays 2 until the deletion below brings it to 1.
    ASSERT_EQ(AEPutPtr(list.get(), 1, typeChar, "uno", 3), noErr);
    ASSERT_EQ(AEDeleteItem(list.get(), 2), noErr);
    OwnedDesc first;
    ASSERT_EQ(AEGetNthDesc(list.get(), 1, typeWildCard, nullptr, first.get()), noErr);
    EXPECT_EQ(first.Bytes(), "uno");
    AECountItems(list.get(), &count);
    EXPECT_EQ(count, 1);
}

TEST(Records, KeysReplaceAndCopiesAreDeep) {
    OwnedDesc inner;
    AECreateList(nullptr, 0, false, inner.get());
    AEPutPtr(inner.get(), 0, typeChar, "a", 1);

    OwnedDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, record.get()), noErr);
    EXPECT_EQ(record.type(), typeAERecord);
    ASSERT_EQ(AEPutKeyPtr(record.get(), 'name', typeChar, "first", 5), noErr);
    // Putting an existing key again replaces its value, which is why the count below is 2 and not
    // 3.
    ASSERT_EQ(AEPutKeyPtr(record.get(), 'name', typeChar, "second", 6), noErr);
    ASSERT_EQ(AEPutKeyDesc(record.get(), 'list', inner.get()), noErr);
    // Records are filled by keyword; putting by index would create an item without one.
    EXPECT_EQ(AEPutPtr(record.get(), 0, typeChar, "x", 1), errAEWrongDataType);

    SInt32 count = 0;
    AECountItems(record.get(), &count);
    EXPECT_EQ(count, 2);

    // Changing what was put, or the copy, leaves the other alone.
    AEPutPtr(inner.get(), 0, typeChar, "b", 1);
    // Order matters here: the copy is taken after the inner list has grown and before 'name' is
    // deleted, so each change can show up on one side only.
    OwnedDesc copy;
    ASSERT_EQ(AEDuplicateDesc(record.get(), copy.get()), noErr);
    AEDeleteKeyDesc(record.get(), 'name');

    OwnedDesc name;
    ASSERT_EQ(AEGetKeyDesc(copy.get(), 'name', typeChar, name.get()), noErr);
    EXPECT_EQ(name.Bytes(), "second");
    OwnedDesc list;
    ASSERT_EQ(AEGetKeyDesc(copy.get(), 'list', typeAEList, list.get()), noErr);
    AECountItems(list.get(), &count);
    // Still 1, because "b" went into the inner list after the record had taken its own copy.
    EXPECT_EQ(count, 1);

    OwnedDesc missing;
    // The two errors differ: a record without the key reports a missing descriptor, while a list
    // has no keys at all and is the wrong type.
    EXPECT_EQ(AEGetKeyDesc(record.get(), 'name', typeChar, missing.get()), errAEDescNotFound);
    EXPECT_EQ(AEGetKeyDesc(inner.get(), 'name', typeChar, missing.get()), errAEWrongDataType);

    AEKeyword key = 0;
    OwnedDesc nth;
    // Records can also be read by position, which returns the keyword. Replacing 'name' kept its
    // place, so 'list' is second.
    ASSERT_EQ(AEGetNthDesc(copy.get(), 2, typeWildCard, &key, nth.get()), noErr);
    EXPECT_EQ(Code(key), "list");
}

// Tells two kinds of nothing apart: the null descriptor has no handle, while empty text has a
// handle of size 0.
TEST(Descriptors, NullHasNoDataAndEmptyTextHas) {
    OwnedDesc null = MakeDesc(typeNull, nullptr, 0);
    EXPECT_EQ(null->dataHandle, nullptr);
    OwnedDesc empty = MakeDesc(typeUnicodeText, nullptr, 0);
    EXPECT_NE(empty->dataHandle, nullptr);
    EXPECT_EQ(AEGetDescDataSize(empty.get()), 0);
    // A null pointer is accepted only together with size 0.
    EXPECT_EQ(AECreateDesc(typeChar, nullptr, 3, empty.get()), paramErr);
    SInt32 count = 0;
    EXPECT_EQ(AECountItems(null.get(), &count), errAEWrongDataType);
}

// ---- Events, handlers and sending to ourselves ----

const ProcessSerialNumber kUs{0, kCurrentProcess};

// Builds an event addressed by process serial number and with an automatic return ID. Statuses are
// not checked, so a failure here shows up in the test that uses the event.
OwnedDesc EventTo(const ProcessSerialNumber& psn, AEEventClass eventClass, AEEventID id) {
    OwnedDesc target = MakeValue(typeProcessSerialNumber, psn);
    OwnedDesc event;
    AECreateAppleEvent(eventClass, id, target.get(), kAutoGenerateReturnID, kAnyTransactionID,
                       event.get());
    return event;
}

// Copies the direct object into the reply as text. The counter behind the refcon goes up first, so
// calls that fail later are counted too.
OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon refcon) {
    ++*static_cast<int*>(refcon);
    OwnedDesc direct;
    // A missing direct object makes this status the handler's result, which the sender then finds
    // in the reply.
    if (OSErr status = AEGetParamDesc(event, keyDirectObject, typeChar, direct.get());
        status != noErr) {
        return status;
    }
    // Under kAENoReply the reply is a null descriptor with nowhere to put a parameter, so the
    // handler finishes early.
    if (reply->descriptorType == typeNull) {
        return noErr;
    }
    return AEPutParamDesc(reply, keyDirectObject, direct.get());
}

TEST(Events, CarryAttributesAndParameters) {
    OwnedDesc event = EventTo(kUs, 'Test', 'echo');
    AEEventClass eventClass = 0;
    ASSERT_EQ(AEGetAttributePtr(event.get(), keyEventClassAttr, typeType, nullptr, &eventClass,
                                sizeof eventClass, nullptr),
              noErr);
    EXPECT_EQ(Code(eventClass), "Test");
    AEReturnID returnID = 0;
    AEGetAttributePtr(event.get(), keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID,
                      nullptr);
    // kAutoGenerateReturnID is a request and not an ID, so a real value must have taken its place.
    EXPECT_NE(returnID, kAutoGenerateReturnID);
    EXPECT_NE(returnID, 0);

    ASSERT_EQ(AEPutParamPtr(event.get(), keyDirectObject, typeSInt32, "\x07\x00\x00\x00", 4),
              noErr);
    SInt32 value = 0;
    ASSERT_EQ(AEGetParamPtr(event.get(), keyDirectObject, typeSInt32, nullptr, &value, sizeof value,
                            nullptr),
              noErr);
    EXPECT_EQ(value, 7);
    // A parameter that was not put is reported as missing and not as a zero value.
    EXPECT_EQ(
        AEGetParamPtr(event.get(), 'none', typeSInt32, nullptr, &value, sizeof value, nullptr),
        errAEDescNotFound);

    // A plain record has no attributes, so asking for one fails on the type before any key is
    // looked up.
    OwnedDesc record;
    AECreateList(nullptr, 0, true, record.get());
    EXPECT_EQ(AEGetAttributePtr(record.get(), keyEventClassAttr, typeType, nullptr, &eventClass,
                                sizeof eventClass, nullptr),
              errAENotAppleEvent);
}

TEST(Events, SentToOurselvesReachTheHandlerWithAReply) {
    // The handler holds a pointer to this local, so it has to be removed before the test returns.
    int calls = 0;
    // The wildcard ID takes every event of the class, 'echo' among them.
    ASSERT_EQ(AEInstallEventHandler('Test', typeWildCard, Echo, &calls, false), noErr);

    OwnedDesc event = EventTo(kUs, 'Test', 'echo');
    AEPutParamPtr(event.get(), keyDirectObject, typeChar, "hello", 5);
    OwnedDesc reply;
    ASSERT_EQ(AESend(event.get(), reply.get(), kAEWaitReply, kAENormalPriority, kAEDefaultTimeout,
                     nullptr, nullptr),
              noErr);
    OwnedDesc answer;
    ASSERT_EQ(AEGetParamDesc(reply.get(), keyDirectObject, typeChar, answer.get()), noErr);
    EXPECT_EQ(answer.Bytes(), "hello");

    // A failing handler's status comes back as 'errn'; without a reply the
    // handler still runs.
    OwnedDesc bare = EventTo(kUs, 'Test', 'echo');
    OwnedDesc failed;
    // The send itself succeeds although the handler fails: delivery worked, and the handler's
    // error is found only in the reply.
    ASSERT_EQ(AESend(bare.get(), failed.get(), kAEWaitReply, kAENormalPriority, kAEDefaultTimeout,
                     nullptr, nullptr),
              noErr);
    SInt32 error = 0;
    ASSERT_EQ(AEGetParamPtr(failed.get(), keyErrorNumber, typeSInt32, nullptr, &error, sizeof error,
                            nullptr),
              noErr);
    EXPECT_EQ(error, errAEDescNotFound);

    OwnedDesc none;
    ASSERT_EQ(AESend(event.get(), none.get(), kAENoReply, kAENormalPriority, kAEDefaultTimeout,
                     nullptr, nullptr),
              noErr);
    EXPECT_EQ(none.type(), typeNull);
    // The calls are the echo, the event without a direct object and the one without a reply. The
    // send after removal must not add to them.
    EXPECT_EQ(calls, 3);

    ASSERT_EQ(AERemoveEventHandler('Test', typeWildCard, Echo, false), noErr);
    OwnedDesc unhandled;
    AESend(event.get(), unhandled.get(), kAEWaitReply, kAENormalPriority, kAEDefaultTimeout,
           nullptr, nullptr);
    AEGetParamPtr(unhandled.get(), keyErrorNumber, typeSInt32, nullptr, &error, sizeof error,
                  nullptr);
    EXPECT_EQ(error, errAEEventNotHandled);
    // The handler is already gone, so a second removal has to say so.
    EXPECT_EQ(AERemoveEventHandler('Test', typeWildCard, Echo, false), errAEHandlerNotFound);
}

// Gives a status that differs from the default procNotFound, which shows that AESend passes the
// transport's own answer back.
OSErr RefuseEveryone(const AppleEvent*, AppleEvent*, AESendMode, SInt32) {
    return errAETimeout;
}

TEST(Events, ForOtherProgramsGoThroughTheTransport) {
    // Any serial number other than our own leads to the transport; with none set, the process
    // counts as not found.
    OwnedDesc event = EventTo({0, 4242}, 'Test', 'echo');
    OwnedDesc reply;
    EXPECT_EQ(AESend(event.get(), reply.get(), kAEWaitReply, kAENormalPriority, kAEDefaultTimeout,
                     nullptr, nullptr),
              procNotFound);
    AESetSendTransport(RefuseEveryone);
    EXPECT_EQ(AESend(event.get(), reply.get(), kAEWaitReply, kAENormalPriority, kAEDefaultTimeout,
                     nullptr, nullptr),
              errAETimeout);
    // The transport is global to the process, so it is cleared for the tests that follow.
    AESetSendTransport(nullptr);
}

} // namespace
