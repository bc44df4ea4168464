// Streams build nested descriptors and events, and refuse writes out of
// order; AEBuildAppleEvent reads its format strings and reports syntax
// errors where they are.
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreServices/AEHelpers.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

namespace {

// A value in a record needs a key first. AEStreamWriteKeyDesc supplies key and value in one call,
// while AEStreamWriteKey leaves the key waiting for whatever descriptor comes next, here the whole
// list.
TEST(Streams, BuildNestedRecordsAndLists) {
    AEStreamRef stream = AEStreamOpen();
    ASSERT_EQ(AEStreamOpenRecord(stream, typeAERecord), noErr);
    ASSERT_EQ(AEStreamWriteKeyDesc(stream, 'name', typeChar, "Plan", 4), noErr);
    ASSERT_EQ(AEStreamWriteKey(stream, 'list'), noErr);
    ASSERT_EQ(AEStreamOpenList(stream), noErr);
    // The bytes are the number 1 in little-endian order. The stream takes raw memory and the type
    // is only a label, so the caller must supply the layout the type calls for.
    ASSERT_EQ(AEStreamWriteDesc(stream, typeSInt32, "\x01\x00\x00\x00", 4), noErr);
    // Data written between open and close gathers into one descriptor, so "ab" and "cd" become a
    // single four-byte item, not two items.
    ASSERT_EQ(AEStreamOpenDesc(stream, typeChar), noErr);
    ASSERT_EQ(AEStreamWriteData(stream, "ab", 2), noErr);
    ASSERT_EQ(AEStreamWriteData(stream, "cd", 2), noErr);
    ASSERT_EQ(AEStreamCloseDesc(stream), noErr);
    ASSERT_EQ(AEStreamCloseList(stream), noErr);
    // The type can only be changed while the record is still open. It replaces the typeAERecord
    // given at opening, and the fields written so far stay readable.
    ASSERT_EQ(AEStreamSetRecordType(stream, typeInsertionLoc), noErr);
    ASSERT_EQ(AEStreamCloseRecord(stream), noErr);
    OwnedDesc built;
    // Closing hands the finished descriptor to built and ends the stream, which must not be used
    // afterwards.
    ASSERT_EQ(AEStreamClose(stream, built.get()), noErr);

    EXPECT_EQ(Code(built.type()), "insl");
    OwnedDesc name;
    ASSERT_EQ(AEGetKeyDesc(built.get(), 'name', typeChar, name.get()), noErr);
    EXPECT_EQ(name.Bytes(), "Plan");
    OwnedDesc list;
    ASSERT_EQ(AEGetKeyDesc(built.get(), 'list', typeAEList, list.get()), noErr);
    OwnedDesc second;
    // List positions count from 1: item 1 is the number and item 2 the text joined from two
    // writes.
    ASSERT_EQ(AEGetNthDesc(list.get(), 2, typeChar, nullptr, second.get()), noErr);
    EXPECT_EQ(second.Bytes(), "abcd");
}

TEST(Streams, AddParametersToAnEventTheyTakeOver) {
    OwnedDesc event;
    AECreateAppleEvent('Test', 'strm', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       event.get());
    AEStreamRef stream = AEStreamOpenEvent(event.get());
    ASSERT_NE(stream, nullptr);
    // Opening moves the event's content into the stream and leaves a null descriptor behind, so
    // the complete event comes out of AEStreamClose, in result.
    EXPECT_EQ(event.type(), typeNull);
    ASSERT_EQ(AEStreamWriteKeyDesc(stream, keyDirectObject, typeChar, "x", 1), noErr);
    OwnedDesc result;
    ASSERT_EQ(AEStreamClose(stream, result.get()), noErr);
    EXPECT_EQ(result.type(), typeAppleEvent);
    OwnedDesc direct;
    EXPECT_EQ(AEGetParamDesc(result.get(), keyDirectObject, typeChar, direct.get()), noErr);

    // Only an Apple event can be taken over; for a text descriptor the answer is a null stream
    // rather than an error code.
    OwnedDesc notAnEvent = MakeText(typeChar, "x");
    EXPECT_EQ(AEStreamOpenEvent(notAnEvent.get()), nullptr);
}

// Each row writes into a fresh plain stream and names the call that must
// be refused.
struct NestingCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    OSErr (*refused)(AEStreamRef);
    // Runs ahead of refused, although it is declared after it, and puts the stream in the state
    // that makes the call illegal. Its calls' statuses are dropped, so a setup step that fails is
    // not reported by itself.
    void (*before)(AEStreamRef);
};

const NestingCase kNesting[] = {
    {"SecondTopDescriptor", [](AEStreamRef s) { return AEStreamWriteDesc(s, typeChar, "b", 1); },
     [](AEStreamRef s) { AEStreamWriteDesc(s, typeChar, "a", 1); }},
    {"DescriptorInRecordWithoutKey",
     [](AEStreamRef s) { return AEStreamWriteDesc(s, typeChar, "a", 1); },
     [](AEStreamRef s) { AEStreamOpenRecord(s, typeAERecord); }},
    {"KeyInList", [](AEStreamRef s) { return AEStreamWriteKey(s, 'name'); },
     [](AEStreamRef s) { AEStreamOpenList(s); }},
    {"TwoKeys", [](AEStreamRef s) { return AEStreamWriteKey(s, 'two '); },
     [](AEStreamRef s) {
         // The key 'one ' is still waiting for its value when 'two ' arrives.
         AEStreamOpenRecord(s, typeAERecord);
         AEStreamWriteKey(s, 'one ');
     }},
    {"CloseListThatIsARecord", [](AEStreamRef s) { return AEStreamCloseList(s); },
     [](AEStreamRef s) { AEStreamOpenRecord(s, typeAERecord); }},
    {"CloseNothing", [](AEStreamRef s) { return AEStreamCloseRecord(s); }, [](AEStreamRef) {}},
    {"DataOutsideADescriptor", [](AEStreamRef s) { return AEStreamWriteData(s, "a", 1); },
     [](AEStreamRef) {}},
    {"CloseRecordWithKeyWaiting", [](AEStreamRef s) { return AEStreamCloseRecord(s); },
     [](AEStreamRef s) {
         // Closing now would leave 'one ' in the record without a value.
         AEStreamOpenRecord(s, typeAERecord);
         AEStreamWriteKey(s, 'one ');
     }},
};

class StreamNesting : public testing::TestWithParam<NestingCase> {};

TEST_P(StreamNesting, IsRefusedAndCloseReportsUnfinishedWork) {
    AEStreamRef stream = AEStreamOpen();
    GetParam().before(stream);
    EXPECT_EQ(GetParam().refused(stream), errAEStreamBadNesting);
    OwnedDesc result;
    AEStreamClose(stream, result.get());
}

INSTANTIATE_TEST_SUITE_P(Refused, StreamNesting, testing::ValuesIn(kNesting),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Streams, CloseWithOpenListFailsAndBuildsNothing) {
    AEStreamRef stream = AEStreamOpen();
    AEStreamOpenList(stream);
    OwnedDesc result;
    EXPECT_EQ(AEStreamClose(stream, result.get()), errAEStreamBadNesting);
    EXPECT_EQ(result.type(), typeNull);
}

// ---- Format strings ----

const ProcessSerialNumber kUs{0, kCurrentProcess};

TEST(BuildAppleEvent, FillsTheRunnersParameters) {
    OwnedDesc arguments;
    // The false asks for a plain list instead of a keyed record; index 0 in the next call appends
    // to it.
    AECreateList(nullptr, 0, false, arguments.get());
    AEPutPtr(arguments.get(), 0, typeChar, "42", 2);
    OwnedDesc event;
    AEBuildError error{};
    // Each @ takes its values from the trailing arguments in order: the bare @ takes a descriptor,
    // TEXT(@) a C string. The -1 and 0 before the event are kAutoGenerateReturnID and
    // kAnyTransactionID.
    ASSERT_EQ(AEBuildAppleEvent('ascr', 'psbr', typeProcessSerialNumber, &kUs, sizeof kUs, -1, 0,
                                event.get(), &error, "'----':@,'snam':TEXT(@)", arguments.get(),
                                "done_task"),
              noErr);
    EXPECT_EQ(error.fError, aeBuildSyntaxNoErr);
    OwnedDesc name;
    ASSERT_EQ(AEGetParamDesc(event.get(), 'snam', typeWildCard, name.get()), noErr);
    EXPECT_EQ(name.type(), typeChar);
    // Nine bytes: the string's terminating zero is not part of the data.
    EXPECT_EQ(name.Bytes(), "done_task");
    OwnedDesc direct;
    ASSERT_EQ(AEGetParamDesc(event.get(), keyDirectObject, typeWildCard, direct.get()), noErr);
    EXPECT_EQ(direct.type(), typeAEList);
    OwnedDesc target;
    ASSERT_EQ(AEGetAttributeDesc(event.get(), keyAddressAttr, typeWildCard, target.get()), noErr);
    EXPECT_EQ(target.As<ProcessSerialNumber>().lowLongOfPSN, kCurrentProcess);

    // Blanks between the parts, bare keywords and sized data.
    const SInt32 value = 12;
    OwnedDesc spaced;
    // Here long(@) uses up two arguments, a size and a pointer, and 'TEXT'(@) then takes "y". The
    // cast matters because a variadic call does not convert its arguments to the type the callee
    // reads. The error record is optional, hence the nullptr.
    ASSERT_EQ(AEBuildAppleEvent('ascr', 'psbr', typeProcessSerialNumber, &kUs, sizeof kUs, -1, 0,
                                spaced.get(), nullptr, " kocl : long ( @ ) , x:'TEXT'(@) ",
                                static_cast<Size>(sizeof value), &value, "y"),
              noErr);
    SInt32 read = 0;
    AEGetParamPtr(spaced.get(), 'kocl', typeSInt32, nullptr, &read, sizeof read, nullptr);
    EXPECT_EQ(read, 12);
    OwnedDesc padded;
    // A key shorter than four characters is filled with blanks on the right, so x is found as 'x
    // '.
    EXPECT_EQ(AEGetParamDesc(spaced.get(), 'x   ', typeChar, padded.get()), noErr);
}

struct SyntaxCase {
    const char* format;
    AEBuildErrorCode code;
    // Byte offset into the format, counted from 0; it equals the format's length when the text
    // ends too soon.
    UInt32 position;
};

// In "'----'@" the quoted key fills bytes 0 to 5, so the missing colon is reported at 6, where @
// stands. In "'----':@ 'snam':@" the blank at 8 is skipped and the error lands on the quote at 9.
// Changing a format means counting its position again.
const SyntaxCase kSyntax[] = {
    {"'----':@,'snam':TEXT(@", aeBuildSyntaxBadEOF, 22},
    {"'----:@", aeBuildSyntaxMissingQuote, 5},
    {"'----'@", aeBuildSyntaxNoColon, 6},
    {"'----':@ 'snam':@", aeBuildSyntaxNoEOF, 9},
    {"'----':@,", aeBuildSyntaxBadEOF, 9},
    {",'----':@", aeBuildSyntaxNoKey, 0},
    {"'----':[@]", aeBuildSyntaxBadDesc, 7},
    {"'----':TEXT(x)", aeBuildSyntaxBadData, 12},
    {"'----':TEXT(@]", aeBuildSyntaxNoCloseParen, 13},
    {"'----':TEXT@", aeBuildSyntaxBadDesc, 11},
    {"named:@", aeBuildSyntaxBadToken, 4},
    {"'----':\xE2\x80\x9Chi\xE2\x80\x9D", aeBuildSyntaxBadDesc, 7},
};

class BuildSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(BuildSyntax, ReportsTheCodeAndPosition) {
    // Every row gets the same two arguments, a descriptor and then a string, in the order the
    // first row's format asks for them.
    OwnedDesc arguments = MakeText(typeChar, "a");
    OwnedDesc event;
    AEBuildError error{};
    EXPECT_EQ(AEBuildAppleEvent('ascr', 'psbr', typeProcessSerialNumber, &kUs, sizeof kUs, -1, 0,
                                event.get(), &error, GetParam().format, arguments.get(), "name"),
              errAEBuildSyntaxError);
    EXPECT_EQ(error.fError, GetParam().code);
    EXPECT_EQ(error.fErrorPos, GetParam().position);
    // Some rows fail only after a complete first parameter, yet no half-built event may reach the
    // caller.
    EXPECT_EQ(event.type(), typeNull);
}

// Without a name generator the cases are numbered by their place in the table, so inserting a row
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Errors, BuildSyntax, testing::ValuesIn(kSyntax));

} // namespace
