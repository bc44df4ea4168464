// The scripting object model end to end: requests built as Apple events,
// dispatched to the coordinator's handlers, resolved through its accessor
// and callbacks over a small scriptable outline, and answered in replies.
#include "ScriptableOutline.h"

#include "Interface/AppleEvents/AECollection.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AELocation.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace AppleEventWrappers;
using ObjectModelTest::TestApplication;
using ObjectModelTest::TestTask;

namespace {

// ---- Building descriptors ----

Desc Null() {
    // A null descriptor as container stands for the application itself, so the helpers below that
    // default `from` to Null() start their search at its top-level elements.
    return Desc(typeNull, nullptr, 0U);
}
Desc Code(DescType type, DescType code) {
    // The four bytes go in unconverted, and `type` says how to read them: as a class or property
    // code, an ordinal, or, for typeTrue, not at all, since the type alone is the value.
    return Desc(type, &code, sizeof code);
}
Desc Long(std::int32_t value) {
    return Desc(value);
}
Desc Text(const std::string& text) {
    return Desc(typeUTF8Text, text.data(), static_cast<std::uint32_t>(text.size()));
}
Desc Double(double value) {
    return Desc(typeIEEE64BitFloatingPoint, &value, sizeof value);
}
// A chain of containers is built from the inside out: the outer object's specifier is finished
// first and then passed in as `container`. A Null() container ends the chain.
Desc Spec(DescType desiredClass, Desc container, DescType form, Desc key) {
    return Desc(desiredClass, &container, form, &key);
}
Desc Prop(DescType code, Desc of) {
    // A property is addressed like an element of class cProperty. Its own code travels as the key,
    // and `of` may name one object or a whole set.
    return Spec(cProperty, std::move(of), formPropertyID, Code(typeType, code));
}
Desc Index(DescType desiredClass, std::int32_t index, Desc from = Null()) {
    // Script positions are one-based, and negative ones count from the end: with four tasks, 1 to
    // 4 and -4 to -1 exist, while 0, 5 and -5 do not.
    return Spec(desiredClass, std::move(from), formAbsolutePosition, Long(index));
}
Desc Ordinal(DescType desiredClass, DescType ordinal, Desc from = Null()) {
    // First, middle, last and all use the same key form as a number. Only the key's descriptor
    // type, typeAbsoluteOrdinal, tells the two apart.
    return Spec(desiredClass, std::move(from), formAbsolutePosition,
                Code(typeAbsoluteOrdinal, ordinal));
}
Desc Examined() {
    // A placeholder inside a test: while the test runs, it stands for whichever candidate element
    // is being tried at that moment.
    return Desc(typeObjectBeingExamined, nullptr, 0U);
}
// The examined object's property compared with a value.
Desc Is(DescType property, DescType comparison, Desc value) {
    // The left operand is a specifier rather than a value, so the property is looked up afresh for
    // each candidate. The literal is on the right, which gives kAEGreaterThan and kAELessThan
    // their direction.
    Desc operand = Prop(property, Examined());
    return Desc(comparison, &operand, &value);
}
Desc Logic(DescType logic, std::vector<Desc> terms) {
    AEDesc list{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &list);
    for (const Desc& term : terms) {
        // Index 0 appends, so the terms keep the order of the vector.
        AEPutDesc(&list, 0, &term);
    }
    AEDesc made{typeNull, nullptr};
    // The `true` makes the call dispose of the list, which is why `list` is not disposed of here.
    // Only `made` is left to release.
    EXPECT_EQ(CreateLogicalDescriptor(&list, logic, true, &made), noErr);
    Desc result(&made);
    AEDisposeDesc(&made);
    return result;
}
Desc Whose(DescType desiredClass, Desc test, Desc from = Null()) {
    // The test is itself the key. The answer is the set of all elements of the class that pass it,
    // which may be empty without being an error.
    return Spec(desiredClass, std::move(from), formTest, std::move(test));
}
// The position or ordinal among the matches of a test.
Desc WhoseAt(DescType desiredClass, Desc index, Desc test, Desc from = Null()) {
    // The filtered set becomes the container, so the index counts matches and not all elements.
    // Position 2 among the names containing "ab" is "abc", which is the third task of the
    // application.
    return Spec(desiredClass, Whose(desiredClass, std::move(test), std::move(from)),
                formAbsolutePosition, std::move(index));
}
Desc InsertionLocation(DescType position, Desc object) {
    // An insertion location is a record under another type. It is created and filled as a record
    // and given the type typeInsertionLoc last, once both keys are in.
    AEDesc record{typeNull, nullptr};
    AECreateList(nullptr, 0, true, &record);
    AEPutKeyDesc(&record, keyAEObject, &object);
    AEPutKeyPtr(&record, keyAEPosition, typeEnumerated, &position, sizeof position);
    record.descriptorType = typeInsertionLoc;
    Desc result(&record);
    AEDisposeDesc(&record);
    return result;
}

// ---- Sending ----

struct Answer {
    // The value returned by the dispatch, which has only 16 bits. The reply's own error number
    // below has 32, so the two can differ for the same failure.
    OSErr status = noErr;
    // Empty when the reply carries no error number, which is how the tests tell a clean answer
    // from an error.
    std::optional<std::int32_t> errorNumber;
    std::string errorText;
    std::optional<Desc> result;
    bool hasOffendingObject = false;
};

using Parameters = std::vector<std::pair<AEKeyword, Desc>>;

// Sends one request through the whole path and unpacks the reply. The event is dispatched directly
// in this process and needs no target address; the handler has finished when the call returns, so
// anything it recorded can be checked at once.
Answer Send(AEEventClass eventClass, AEEventID eventID, const Parameters& parameters) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(eventClass, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    // With a direct dispatch nothing else supplies a reply, so an empty one is made here for the
    // handler to fill.
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    for (const auto& [keyword, value] : parameters) {
        // The value is copied into the event, so `parameters` still belongs to the caller.
        AEPutParamDesc(&event, keyword, &value);
    }
    Answer answer;
    answer.status = AEDispatchAppleEvent(&event, &reply);
    std::int32_t number = 0;
    if (AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, &number, sizeof number,
                      nullptr) == noErr) {
        answer.errorNumber = number;
    }
    AEDesc text{typeNull, nullptr};
    // The parameter is coerced to UTF-8 first and measured afterwards, so the size is that of the
    // bytes copied out. There is no terminator to allow for.
    if (AEGetParamDesc(&reply, keyErrorString, typeUTF8Text, &text) == noErr) {
        answer.errorText.resize(static_cast<std::size_t>(AEGetDescDataSize(&text)));
        AEGetDescData(&text, answer.errorText.data(), static_cast<Size>(answer.errorText.size()));
        AEDisposeDesc(&text);
    }
    AEDesc result{typeNull, nullptr};
    // The wildcard leaves the result in the type the handler chose. Several tests check that type,
    // so it must not be coerced here.
    if (AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &result) == noErr) {
        answer.result.emplace(&result);
        AEDisposeDesc(&result);
    }
    DescType type = 0;
    Size size = 0;
    // Asking for the size is enough to learn whether the parameter is there; the object itself is
    // not needed.
    answer.hasOffendingObject =
        AESizeOfParam(&reply, keyErrorOffendingObject, &type, &size) == noErr;
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return answer;
}

Answer Get(Desc specifier) {
    return Send(kAECoreSuite, kAEGetData, {{keyDirectObject, std::move(specifier)}});
}

std::string TextOf(const AEDesc& desc) {
    AEDesc text{typeNull, nullptr};
    // Coercion lets numbers and other types be compared as text too. If it fails, the failure is
    // recorded and the function goes on to return an empty string.
    EXPECT_EQ(AECoerceDesc(&desc, typeUTF8Text, &text), noErr);
    std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&text)), '\0');
    AEGetDescData(&text, bytes.data(), static_cast<Size>(bytes.size()));
    AEDisposeDesc(&text);
    return bytes;
}

bool IsMissingValue(const AEDesc& desc) {
    DescType code = 0;
    // Both the type and the code must match, so a text that merely reads like the constant does
    // not count.
    return desc.descriptorType == typeType && AEGetDescData(&desc, &code, sizeof code) == noErr &&
           code == cMissingValue;
}

// Each item of a list as text; a single value as one item.
std::vector<std::string> Texts(const AEDesc& desc) {
    // A single object answers with a bare value and a set with a list. Wrapping the bare value
    // lets the tests compare both against a vector.
    if (desc.descriptorType != typeAEList) {
        return {TextOf(desc)};
    }
    std::vector<std::string> texts;
    SInt32 count = 0;
    AECountItems(&desc, &count);
    // Apple event lists are numbered from 1, so the last item is `count` itself.
    for (SInt32 i = 1; i <= count; ++i) {
        const Desc item(&desc, i, typeWildCard);
        // A marker takes the place of a missing value, so the later items keep their positions.
        texts.push_back(IsMissingValue(item) ? "<missing>" : TextOf(item));
    }
    return texts;
}

// Every test gets its own fixture and so its own TestApplication. What TestTask records is static
// and outlives a test, hence the clearing before and the count after. Members are destroyed after
// TearDown, so the count is taken while the application still exists.
class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { TestTask::sCommanded.clear(); }
    // Every object made for a request has gone with its last reference.
    void TearDown() override { EXPECT_EQ(TestTask::sLive, 0); }

    TestApplication mApplication;
};

// ---- Whose-clauses ----

TEST_F(ObjectModel, WhoseClausesSelectTheMatchingElements) {
    struct Case {
        const char* name;
        // A function rather than a finished descriptor, so it is built inside the loop under
        // SCOPED_TRACE and a failure while building, as in Logic, is reported with the name of its
        // case.
        std::function<Desc()> specifier;
        std::vector<std::string> names;
        // Zero means the request succeeds and `names` is compared. With any other value only the
        // code is checked and `names` is ignored.
        std::int32_t error = 0;
    };
    // Asking a set for one property gives a list with an entry for each object, in the order of
    // the tasks. That makes the expected vectors sensitive to order as well as content.
    const auto names = [](Desc objects) { return Prop('pnam', std::move(objects)); };
    const Case cases[] = {
        {"equal, without regard to case",
         [&] { return names(Whose('Task', Is('pnam', kAEEquals, Text("ABC")))); },
         {"abc"}},
        {"contains",
         [&] { return names(Whose('Task', Is('pnam', kAEContains, Text("ab")))); },
         {"abcabc", "abc", "Zab c"}},
        {"begins with",
         [&] { return names(Whose('Task', Is('pnam', kAEBeginsWith, Text("abc")))); },
         {"abcabc", "abc"}},
        {"ends with, the suffix also found earlier",
         [&] { return names(Whose('Task', Is('pnam', kAEEndsWith, Text("abc")))); },
         {"abcabc", "abc"}},
        {"a boolean property equal to true",
         [&] { return names(Whose('Task', Is('Comp', kAEEquals, Code(typeTrue, 0)))); },
         {"abcabc", "abc"}},
        {"integers by their order, the largest included",
         [&] { return names(Whose('Task', Is('Valu', kAEGreaterThan, Long(-2)))); },
         {"abcabc", "xyz", "Zab c"}},
        {"AND",
         [&] {
             // Each term removes something: "xyz" has no "b", and "Zab c" has one but fails the
             // comparison with 6. A term that was skipped would therefore show in the result.
             return names(Whose('Task', Logic(kAEAND, {Is('pnam', kAEContains, Text("b")),
                                                       Is('Valu', kAELessThan, Long(6))})));
         },
         {"abcabc", "abc"}},
        {"OR",
         [&] {
             // "abc" gets in by its negative number alone, as its name is not "xyz". The result
             // follows the order of the tasks, not the order of the terms.
             return names(Whose('Task', Logic(kAEOR, {Is('pnam', kAEEquals, Text("xyz")),
                                                      Is('Valu', kAELessThan, Long(0))})));
         },
         {"xyz", "abc"}},
        {"NOT",
         [&] { return names(Whose('Task', Logic(kAENOT, {Is('pnam', kAEContains, Text("ab"))}))); },
         {"xyz"}},
        {"the first match",
         [&] {
             // The ordinal picks from the three matches "abcabc", "abc" and "Zab c", so the first
             // is "abcabc".
             return names(WhoseAt('Task', Code(typeAbsoluteOrdinal, kAEFirst),
                                  Is('pnam', kAEContains, Text("ab"))));
         },
         {"abcabc"}},
        {"the middle match",
         [&] {
             return names(WhoseAt('Task', Code(typeAbsoluteOrdinal, kAEMiddle),
                                  Is('pnam', kAEContains, Text("ab"))));
         },
         {"abc"}},
        {"nested: subtasks of the first task that is done",
         [&] {
             // Two tasks are done, "abcabc" and "abc", and the ordinal keeps the first. The task
             // "abc" has a subtask "alpine", which also begins with "alp"; its absence from the
             // result shows that only the first task's subtasks were searched.
             Desc firstDone = WhoseAt('Task', Code(typeAbsoluteOrdinal, kAEFirst),
                                      Is('Comp', kAEEquals, Code(typeTrue, 0)));
             return names(
                 Whose('SubT', Is('pnam', kAEBeginsWith, Text("alp")), std::move(firstDone)));
         },
         {"alpha", "alphabet"}},
        {"no match is an empty list",
         [&] { return names(Whose('Task', Is('pnam', kAEContains, Text("qq")))); },
         {}},
        {"a position past the matches",
         [&] { return names(WhoseAt('Task', Long(4), Is('pnam', kAEContains, Text("ab")))); },
         {},
         errAENoSuchObject},
        {"a real number cannot be compared",
         [&] { return names(Whose('Task', Is('Rati', kAEGreaterThan, Double(0.3)))); },
         {},
         errAEEventNotHandled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Get(c.specifier());
        // Position 4 among three matches is an error, whereas a test that matches nothing succeeds
        // with an empty list. An index needs one particular object; a test does not.
        if (c.error != 0) {
            EXPECT_EQ(answer.status, c.error);
            EXPECT_EQ(answer.errorNumber, c.error);
            continue;
        }
        // The result is dereferenced below, so a failed request must stop here. The assertion
        // leaves the whole test, and the cases after this one do not run.
        ASSERT_EQ(answer.status, noErr);
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(Texts(*answer.result), c.names);
        // Counted after each case and not just in TearDown, so a reference left behind is blamed
        // on the request that left it.
        EXPECT_EQ(TestTask::sLive, 0);
    }
}

// ---- Elements by index, ordinal, name and ID ----

TEST_F(ObjectModel, ElementsByPositionOrdinalNameAndID) {
    // For objects that must exist: the reply's result is used directly. Texts turns a single name
    // into a vector of one, so single objects and sets are compared alike.
    const auto nameOf = [](Desc object) { return Texts(*Get(Prop('pnam', object)).result); };
    EXPECT_EQ(nameOf(Index('Task', -1)), std::vector<std::string>{"Zab c"});
    // The middle of four is the third.
    EXPECT_EQ(nameOf(Ordinal('Task', kAEMiddle)), std::vector<std::string>{"abc"});
    EXPECT_EQ(nameOf(Ordinal('Task', kAELast)), std::vector<std::string>{"Zab c"});
    EXPECT_EQ(nameOf(Spec('Task', Null(), formName, Text("xyz"))), std::vector<std::string>{"xyz"});
    // An identifier is sent as text, not as a number, because it can use all 64 bits.
    EXPECT_EQ(nameOf(Spec('Task', Null(), formUniqueID, Text("3"))),
              std::vector<std::string>{"abc"});
    EXPECT_EQ(nameOf(Ordinal('Task', kAEAll)),
              (std::vector<std::string>{"abcabc", "xyz", "abc", "Zab c"}));
    // The second task has no subtasks. Asking for all of them gives an empty list, while asking
    // for the first of them is an error, as the table of error codes below shows.
    EXPECT_EQ(nameOf(Ordinal('SubT', kAEAll, Index('Task', 2))), std::vector<std::string>{});

    // The data of an object is its specifier; of the properties record, the
    // class, the properties, and an unset object-valued one as missing.
    const Answer object = Get(Index('Task', 2));
    ASSERT_TRUE(object.result);
    EXPECT_EQ(object.result->descriptorType, typeObjectSpecifier);
    // The ordinal "all" applied to the class cProperty asks for every property at once, which
    // comes back as one record keyed by property code.
    const Answer all = Get(
        Spec(cProperty, Index('Task', 1), formAbsolutePosition, Code(typeAbsoluteOrdinal, kAEAll)));
    ASSERT_TRUE(all.result);
    EXPECT_EQ(all.result->descriptorType, typeAERecord);
    const Desc cls(&*all.result, AEKeyword{pClass}, typeType);
    DescType code = 0;
    AEGetDescData(&cls, &code, sizeof code);
    EXPECT_EQ(code, 'Task');
    // The braces matter: a bare 'Bud ' is an int, the type these tests use to pick a list item by
    // its position, whereas an AEKeyword picks a field by its key.
    EXPECT_TRUE(IsMissingValue(Desc(&*all.result, AEKeyword{'Bud '}, typeWildCard)));
    EXPECT_EQ(TextOf(Desc(&*all.result, AEKeyword{'ID  '}, typeWildCard)), "1");
}

// ---- The error codes of the object model ----

TEST_F(ObjectModel, EveryErrorCodeComesFromARealRequest) {
    struct Case {
        const char* name;
        AEEventClass eventClass;
        AEEventID eventID;
        std::function<Parameters()> parameters;
        // The number in the reply, kept at full width. It is listed apart from `status` because
        // the dispatch result may be unable to hold it.
        std::int32_t errorNumber;
        OSErr status;
    };
    const auto direct = [](Desc object) {
        // The object is captured by value because the returned function is called long after the
        // parameter of `direct` has gone.
        return [object] { return Parameters{{keyDirectObject, object}}; };
    };
    // The two codes differ in one case: 65536 exceeds the 32767 a 16-bit status can hold, so the
    // status becomes errAEEventFailed and the reply keeps the real number. The bad indexes 0, 5
    // and -5 are the nearest ones outside a list of four, and 18446744073709551616 is 2 to the
    // power of 64, one more than the largest identifier.
    const Case cases[] = {
        {"a property set to a value that is not an object", kAECoreSuite, kAESetData,
         [] {
             // 'Bud ' holds an object, so the new value has to lead to one; plain text does not.
             return Parameters{{keyDirectObject, Prop('Bud ', Index('Task', 1))},
                               {keyAEData, Text("text")}};
         },
         errAECoercionFail, errAECoercionFail},
        {"count without the class", kAECoreSuite, kAECountElements, direct(Null()),
         errAEDescNotFound, errAEDescNotFound},
        {"a command without its direct object", 'Dara', 'Noop', [] { return Parameters{}; },
         errAEDescNotFound, errAEDescNotFound},
        {"a command the object does not handle", 'Dara', 'Zzzz', direct(Index('Task', 1)),
         errAEEventNotHandled, errAEEventNotHandled},
        {"a key form no accessor answers", kAECoreSuite, kAEGetData,
         direct(Spec('Task', Null(), formRange, Null())), errAEEventNotHandled,
         errAEEventNotHandled},
        {"index 0", kAECoreSuite, kAEGetData, direct(Index('Task', 0)), errAENoSuchObject,
         errAENoSuchObject},
        {"index count + 1", kAECoreSuite, kAEGetData, direct(Index('Task', 5)), errAENoSuchObject,
         errAENoSuchObject},
        {"index -(count + 1)", kAECoreSuite, kAEGetData, direct(Index('Task', -5)),
         errAENoSuchObject, errAENoSuchObject},
        {"the first of none", kAECoreSuite, kAEGetData,
         direct(Ordinal('SubT', kAEFirst, Index('Task', 2))), errAENoSuchObject, errAENoSuchObject},
        {"an unknown name", kAECoreSuite, kAEGetData,
         direct(Spec('Task', Null(), formName, Text("nope"))), errAENoSuchObject,
         errAENoSuchObject},
        {"a property the object does not have", kAECoreSuite, kAEGetData,
         direct(Prop('Xxxx', Index('Task', 1))), errAENoSuchObject, errAENoSuchObject},
        {"a read-only property", kAECoreSuite, kAESetData,
         [] {
             // Reading 'Valu' works, as the whose-clauses show; only setting it is refused. The
             // code is the same as for an unknown property.
             return Parameters{{keyDirectObject, Prop('Valu', Index('Task', 1))},
                               {keyAEData, Long(3)}};
         },
         errAENoSuchObject, errAENoSuchObject},
        {"an object that cannot create elements", kAECoreSuite, kAECreateElement,
         [] {
             // The location is valid and the task is found. The refusal comes from the task, which
             // takes no new elements, and not from resolving the request.
             return Parameters{{keyAEObjectClass, Code(typeType, 'SubT')},
                               {keyAEInsertHere, InsertionLocation(kAEEnd, Index('Task', 1))}};
         },
         errAECantHandleClass, errAECantHandleClass},
        {"data that cannot be set", kAECoreSuite, kAESetData,
         [] {
             // The direct object is the task itself and not one of its properties, so there is
             // nothing the number could be assigned to.
             return Parameters{{keyDirectObject, Index('Task', 1)}, {keyAEData, Long(3)}};
         },
         errAEWriteDenied, errAEWriteDenied},
        {"an exception that is not an error code", 'Dara', 'Boom', direct(Index('Task', 1)),
         paramErr, paramErr},
        {"a plain error code", 'Dara', 'Plai', direct(Index('Task', 1)), fnfErr, fnfErr},
        {"a code beyond 16 bits", 'Dara', 'Big ', direct(Index('Task', 1)), 65536,
         errAEEventFailed},
        {"an identifier beyond 64 bits", kAECoreSuite, kAEGetData,
         direct(Spec('Task', Null(), formUniqueID, Text("18446744073709551616"))), 1, 1},
        {"an identifier with a letter", kAECoreSuite, kAEGetData,
         direct(Spec('Task', Null(), formUniqueID, Text("12a"))), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Send(c.eventClass, c.eventID, c.parameters());
        EXPECT_EQ(answer.status, c.status);
        // 'Boom' writes no error parameters; the dispatcher adds the status.
        EXPECT_EQ(answer.errorNumber, c.errorNumber);
        // A request that fails halfway has to release the objects it had already resolved, just
        // like one that succeeds.
        EXPECT_EQ(TestTask::sLive, 0);
    }
}

TEST_F(ObjectModel, ErrorsCarryTheirTextAndOffendingObject) {
    const Answer plain = Send('Dara', 'Plai', {{keyDirectObject, Index('Task', 1)}});
    // fnfErr is -43. The test searches for this part because the text may hold more than the code.
    EXPECT_NE(plain.errorText.find("ErrorCodeException -43"), std::string::npos) << plain.errorText;
    const Answer noProperty = Get(Prop('Xxxx', Index('Task', 1)));
    EXPECT_EQ(noProperty.errorText, "The object does not have this property.");
    EXPECT_FALSE(noProperty.hasOffendingObject);
    const Answer readOnly =
        Send(kAECoreSuite, kAESetData,
             {{keyDirectObject, Prop('Valu', Index('Task', 1))}, {keyAEData, Long(3)}});
    EXPECT_EQ(readOnly.errorText, "cannot set this property");
    // An unknown property and a read-only one both give errAENoSuchObject, so a script can tell
    // them apart only by the text and by the presence of the offending object.
    EXPECT_TRUE(readOnly.hasOffendingObject);
}

// ---- Commands, existence, creation, setting ----

TEST_F(ObjectModel, CommandsGoToEachObjectOfAListUntilOneFails) {
    EXPECT_EQ(Send('Dara', 'Noop', {{keyDirectObject, Ordinal('Task', kAEAll)}}).status, noErr);
    // The ordinal resolves to a list, and the command reaches its members one at a time, in order.
    EXPECT_EQ(TestTask::sCommanded, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    // The record is shared and only grows, so without this the four earlier identifiers would
    // stand in front of the next result.
    TestTask::sCommanded.clear();
    const Answer refused = Send('Dara', 'Refu', {{keyDirectObject, Ordinal('Task', kAEAll)}});
    EXPECT_EQ(refused.status, errAEEventNotHandled);
    // Task 1 was reached and refused, and that ended the command: tasks 2 to 4 never saw it.
    EXPECT_EQ(TestTask::sCommanded, std::vector<std::uint64_t>{1});
}

TEST_F(ObjectModel, ExistsAnswersWithoutAnError) {
    // Whether or not the object is there, the request itself must succeed: noErr, no error number,
    // and the answer as a value.
    const auto exists = [](Desc object) {
        const Answer answer =
            Send(kAECoreSuite, kAEDoObjectsExist, {{keyDirectObject, std::move(object)}});
        EXPECT_EQ(answer.status, noErr);
        EXPECT_FALSE(answer.errorNumber);
        bool value = false;
        // The value is read as one byte of data, so the reply must carry a Boolean with data. From
        // a typeTrue descriptor, which has none, `value` would stay false.
        AEGetDescData(&*answer.result, &value, 1);
        return value;
    };
    EXPECT_TRUE(exists(Index('Task', 4)));
    // Position 9 of four would be errAENoSuchObject in a get request. Here the same failure to
    // resolve becomes the answer false.
    EXPECT_FALSE(exists(Index('Task', 9)));
    EXPECT_FALSE(exists(Prop('Bud ', Index('Task', 1)))) << "an unset object is missing";
    EXPECT_TRUE(exists(Ordinal('Task', kAEAll)));
}

TEST_F(ObjectModel, CreateElementTakesTheInsertionPositionAndProperties) {
    // Each location names the application itself through a null object, so only the position
    // changes from round to round and mLastPosition shows that it arrived.
    for (const DescType position : {kAEBefore, kAEAfter, kAEBeginning, kAEEnd}) {
        Parameters parameters{{keyAEObjectClass, Code(typeType, 'Task')},
                              {keyAEInsertHere, InsertionLocation(position, Null())}};
        EXPECT_EQ(Send(kAECoreSuite, kAECreateElement, parameters).status, noErr);
        EXPECT_EQ(mApplication.mLastPosition, position);
    }
    // An unknown position leaves an optional location at its default.
    AEDesc record{typeNull, nullptr};
    AECreateList(nullptr, 0, true, &record);
    const Desc name = Text("Made");
    AEPutKeyDesc(&record, 'pnam', &name);
    const Desc properties(&record);
    AEDisposeDesc(&record);
    const Answer made = Send(kAECoreSuite, kAECreateElement,
                             {{keyAEObjectClass, Code(typeType, 'Task')},
                              {keyAEInsertHere, InsertionLocation('aftr', Null())},
                              {keyAEPropData, properties}});
    ASSERT_EQ(made.status, noErr);
    // The loop above left kAEEnd here, so a zero proves that this request wrote the default and
    // that the value is not left over.
    EXPECT_EQ(mApplication.mLastPosition, 0U);
    EXPECT_EQ(mApplication.mRows.back().name, "Made");
    // The reply names the new object.
    EXPECT_EQ(Texts(*Get(Prop('pnam', *made.result)).result), std::vector<std::string>{"Made"});

    // A required location refuses it.
    AppleEvent event{typeNull, nullptr};
    // This event is never dispatched. It only carries the parameter, which the Location
    // constructor below reads straight from it.
    AECreateAppleEvent('core', 'move', nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event);
    const Desc wrong = InsertionLocation('aftr', Null());
    AEPutParamDesc(&event, keyAEInsertHere, &wrong);
    std::int32_t code = 0;
    try {
        // The same unknown position that was ignored above must throw here. If it did not, `code`
        // would stay 0 and the comparison at the end would fail.
        const Location location(&event, keyAEInsertHere, Location::kRequired);
    } catch (const ErrorCodeException& e) {
        code = e.GetErrorCode();
    }
    AEDisposeDesc(&event);
    EXPECT_EQ(code, errAEDescNotFound);
}

TEST_F(ObjectModel, SetDataReachesThePropertyAndObjectValuedProperties) {
    ASSERT_EQ(Send(kAECoreSuite, kAESetData,
                   {{keyDirectObject, Prop('pnam', Index('Task', 2))}, {keyAEData, Text("new")}})
                  .status,
              noErr);
    EXPECT_EQ(Texts(*Get(Prop('pnam', Index('Task', 2))).result), std::vector<std::string>{"new"});
    // The value sent is itself a specifier, which has to be resolved to the third task before it
    // can be stored in the property.
    ASSERT_EQ(
        Send(kAECoreSuite, kAESetData,
             {{keyDirectObject, Prop('Bud ', Index('Task', 1))}, {keyAEData, Index('Task', 3)}})
            .status,
        noErr);
    // Through the object-valued property to its object's elements.
    EXPECT_EQ(Texts(*Get(Prop('pnam', Index('SubT', 1, Prop('Bud ', Index('Task', 1))))).result),
              std::vector<std::string>{"alpine"});
}

// ---- Handles ----

std::int32_t CodeOf(const std::function<void()>& action) {
    // Turns a thrown code into a value that can be compared, with 0 for no exception. Other
    // exception types are not caught and fail the test.
    try {
        action();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

TEST_F(ObjectModel, TokensAreHandlesThatGoStaleWithTheirObject) {
    const Desc specifier = Index('Task', 2);
    AEDesc token{typeNull, nullptr};
    // Resolving by hand, without a handler, leaves the token in the test's hands. It has to be
    // given back with AEDisposeToken, which reaches the coordinator's callback; AEDisposeDesc
    // would free the descriptor and leave the object alive.
    ASSERT_EQ(AEResolve(&specifier, kAEIDoMinimum, &token), noErr);
    ASSERT_EQ(token.descriptorType, typeObjectToken);
    EXPECT_EQ(AEGetDescDataSize(&token), 8) << "a slot and a generation, not an address";
    // Duplicating a descriptor copies the handle's bytes and adds no reference. That is why the
    // object can go while `copy` still names it.
    const Desc copy(&token);
    EXPECT_EQ(TestTask::sLive, 1);
    EXPECT_EQ(AECoordinator::ObjectOfToken(&copy)->GetAppleEventObjectClass(), 'Task');

    // The last token goes, and the object with it: the copy is stale.
    ASSERT_EQ(AEDisposeToken(&token), noErr);
    EXPECT_EQ(TestTask::sLive, 0);
    EXPECT_EQ(CodeOf([&] { AECoordinator::ObjectOfToken(&copy); }), errAENoSuchObject);
    const Desc text = Text("x");
    // Comparing goes through the same check of the handle, so a stale operand is refused before
    // its object would be used.
    EXPECT_EQ(CodeOf([&] { AECoordinator::Compare(&copy, &text); }), errAENoSuchObject);
    // A stale token is disposed without touching anything.
    AEDesc staleToken{typeNull, nullptr};
    // A duplicate is given up here because `copy` is needed again below, to be tried against the
    // reused slot.
    AEDuplicateDesc(&copy, &staleToken);
    EXPECT_EQ(AEDisposeToken(&staleToken), noErr);

    // The slot is used again for the next object, under a new generation.
    ASSERT_EQ(AEResolve(&specifier, kAEIDoMinimum, &token), noErr);
    // The slot is occupied again, so the slot number alone would lead `copy` to the new object.
    // The generation no longer matches, and that is what refuses it.
    EXPECT_EQ(CodeOf([&] { AECoordinator::ObjectOfToken(&copy); }), errAENoSuchObject);
    DescList list;
    list.push_back(&token);
    list.push_back(&copy);
    // The first member is live and the second stale. One stale member is enough to refuse the
    // whole list.
    EXPECT_EQ(CodeOf([&] { AECoordinator::CoerceToObject(&list); }), errAENoSuchObject);
    AEDisposeToken(&token);

    // Handles that name no slot, and descriptors that are no handle.
    const AECoordinator::ObjectToken unknown{999, 1};
    const AECoordinator::ObjectToken slotZeroGenerationZero{0, 0};
    // Four bytes cannot hold both the slot and the generation, so the size has to be checked
    // before the handle is read.
    const std::uint32_t shortHandle = 0;
    for (const Desc& forged :
         {Desc(typeObjectToken, &unknown, sizeof unknown),
          Desc(typeObjectToken, &slotZeroGenerationZero, 8),
          Desc(typeObjectToken, &shortHandle, sizeof shortHandle), Text("1")}) {
        // Unknown slot, all zeros, short data and wrong type must all end in the same error, with
        // no object returned.
        EXPECT_EQ(CodeOf([&] { AECoordinator::ObjectOfToken(&forged); }), errAENoSuchObject);
    }
}

TEST_F(ObjectModel, ALongLivedObjectsHandleGoesStaleWhenItIsDestroyed) {
    AEDesc token{typeNull, nullptr};
    {
        // The block sets the lifetimes: the task is destroyed at its end, before the row declared
        // above it, while the token outside lives on.
        ObjectModelTest::Row row{77, "kept", 0, false, 0, {}, 0};
        TestTask task(mApplication, row);
        task.AddTokenReference();
        AECoordinator::StoreToken(&token, &task);
        EXPECT_EQ(AECoordinator::ObjectOfToken(&token), &task);
        // Destroyed by its owner, not by a token.
    }
    EXPECT_EQ(CodeOf([&] { AECoordinator::ObjectOfToken(&token); }), errAENoSuchObject);
    // The object has already been destroyed, so there is no reference to give back and only the
    // descriptor's own data is freed.
    AEDisposeDesc(&token);
}

// ---- Collections and identifiers ----

class FailingObject : public LightweightObject {
public:
    void CreateObjectSpecifier(AEDesc*) const override {}
    std::uint32_t GetAppleEventObjectClass() const override { return 'Fail'; }
    bool GetData(Stream&, std::uint32_t) override {
        // The exception leaves GetData before anything is written to the stream, so what stands in
        // this element's place must come from the collection.
        ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
    }
};

TEST_F(ObjectModel, ACollectionAnswersMissingValueForAFailingElement) {
    ObjectModelTest::Row first{1, "one", 0, false, 0, {}, 0};
    ObjectModelTest::Row second{2, "two", 0, false, 0, {}, 0};
    const ObjectReference collection(new Collection);
    // `objects` is only a typed view for adding members. The reference above keeps the collection
    // alive, and TearDown checks that its tasks went with it.
    auto* objects = static_cast<Collection*>(collection.Get());
    objects->push_back(new TestTask(mApplication, first));
    // The failing object sits between two good ones, so the test also shows that the element after
    // a failure is still answered.
    objects->push_back(new FailingObject);
    objects->push_back(new TestTask(mApplication, second));
    Stream stream;
    // One failing member does not make the collection fail: the call still returns true.
    EXPECT_TRUE(collection->GetData(stream, typeBest));
    const Desc list(stream);
    SInt32 count = 0;
    AECountItems(&list, &count);
    // Three items for three members: the failure keeps its place, so positions in the list still
    // match those in the collection.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Desc(&list, 1, typeWildCard).descriptorType, typeObjectSpecifier);
    EXPECT_TRUE(IsMissingValue(Desc(&list, 2, typeWildCard)));
    EXPECT_EQ(Desc(&list, 3, typeWildCard).descriptorType, typeObjectSpecifier);
    // Members of a class are counted and indexed among themselves.
    EXPECT_EQ(collection->CountElements('Task'), 2);
    // At this level the index starts at 0 and counts only the class asked for: index 1 of 'Task'
    // skips the failing object and lands on member 2.
    EXPECT_EQ(collection->FindElementByIndex('Task', 1), objects->at(2));
    // Counting from the end is not done here. A negative index finds nothing, unlike the -1 of a
    // script, which means the last element.
    EXPECT_EQ(collection->FindElementByIndex(cObject, -1), nullptr);
}

TEST(UniqueIDs, FormatAndParseEveryValueBackAndRefuseTheRest) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // The largest value has 20 digits and does not fit a signed 64-bit number, so formatting has
    // to stay unsigned throughout.
    EXPECT_EQ(Object::FormatUniqueID(kMax), "18446744073709551615");
    EXPECT_EQ(Object::FormatUniqueID(0), "0");
    const struct {
        const char* text;
        std::uint64_t value;
        // Zero for text that parses, otherwise the code thrown. Twenty nines have as many digits
        // as the largest identifier, so counting digits could not refuse them, and "-1" must be
        // refused rather than wrap round to the largest value.
        std::int32_t error;
    } cases[] = {
        {"18446744073709551615", kMax, 0},
        {"", 0, 0},
        {"0042", 42, 0},
        {"18446744073709551616", 0, 1},
        {"99999999999999999999", 0, 1},
        {"12a", 0, 1},
        {"-1", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Desc text(std::string{c.text});
        std::uint64_t value = 0;
        EXPECT_EQ(CodeOf([&] { value = Object::ParseUniqueID(&text); }), c.error);
        // When parsing throws, the assignment never happens and the initial 0 remains, which is
        // why the refused rows expect 0.
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
