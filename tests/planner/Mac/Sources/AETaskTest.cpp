// Tasks, their places and events as scripts see them, through real
// requests: an application with one document over a desktop data set, whose
// 'Task' elements are the existing tasks of its outline and whose 'Plac'
// elements by ID are its places.
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/AEEvent.h"
#include "Mac/Sources/AEPlace.h"
#include "Mac/Sources/ScriptingDocument.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "storage/DesktopContext.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace AppleEventWrappers;
using namespace Vantrell::Merrow;

namespace {

// Both the document that the task objects talk to and a node in the object tree that requests are
// resolved through. Lookups walk the data set's existing tasks and wrap what they find in a new
// object; element classes it does not hold itself go to the base class or find nothing.
class TestDocument : public ScriptingDocument, public Object {
public:
    explicit TestDocument(std::string_view outline)
        : mFixture(mContext, outline) {}

    Object& GetScriptingObject() override { return *this; }
    DesktopContext& GetDataSet() override { return mContext; }
    void CreateObjectSpecifier(AEDesc* specifier) const override {
        // Names itself as 'docu' 1 of the null container, the root of a specifier chain.
        AEDesc null{typeNull, nullptr};
        const std::int32_t first = 1;
        Desc index(first);
        const Desc made('docu', &null, formAbsolutePosition, &index);
        // Whatever the descriptor held is released before it is overwritten, so callers have to
        // pass an initialized one. It gets a duplicate because the local specifier ends with this
        // method.
        AEDisposeDesc(specifier);
        AEDuplicateDesc(&made, specifier);
    }
    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    std::int32_t CountElements(std::uint32_t elementClass) override {
        if (elementClass != 'Task') {
            return Object::CountElements(elementClass);
        }
        return static_cast<std::int32_t>(mContext.CountExistingWishes());
    }
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override {
        // The index counts from 0, so 2 takes two steps from A, by way of B, to C. Running past
        // the last task leaves the walk empty and gives nullptr; another element class starts
        // empty.
        Wish wish = elementClass == 'Task' ? mContext.FindFirstExistingWish() : Wish();
        for (; wish && index > 0; --index) {
            wish = wish->NextExisting();
        }
        return wish ? new AETask(wish.Get()) : nullptr;
    }
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override {
        Wish wish = elementClass == 'Task' ? mContext.FindFirstExistingWish() : Wish();
        // The whole name has to match, and the first match in outline order wins when two tasks
        // share a name.
        while (wish && !(wish->GetName() == name)) {
            wish = wish->NextExisting();
        }
        return wish ? new AETask(wish.Get()) : nullptr;
    }
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override {
        if (elementClass != 'Plac') {
            return Object::FindElementByID(elementClass, id);
        }
        const PlaceID place = ParseUniqueID(id);
        // The two pseudo-places have no record in the data set, so their objects are made from the
        // document and the ID alone.
        if (place == AEPlace::kAnywhere || place == AEPlace::kAllPlaces) {
            return new AEPlace(*this, place);
        }
        // An ID without a place gives a null record here, and AEPlace's constructor turns that
        // into errAENoSuchObject.
        return new AEPlace(mContext.FindPlace(place).Get());
    }
    Object* CreateAETask(const Wish& predecessor, std::int32_t level, AEDesc*) override {
        // Creates first and places afterwards: the new task is reached through the selection that
        // NewWishAction leaves, so it has to be read before anything else changes the selection.
        // The move then puts it behind the predecessor at the level asked for.
        mContext.Perform(std::make_unique<NewWishAction>(mContext, Wish(),
                                                         MacFramework::String::UTF8("New"), 0));
        const Wish made = mContext.GetSelectedWish();
        mContext.Perform(MacFramework::String::UTF8("Move Task"),
                         std::make_unique<MoveTaskAction>(mContext, made, predecessor, level));
        return new AETask(made.Get());
    }

    TestSupport::OutlineFixture& Outline() { return mFixture; }

private:
    // Declared before the outline, which is built over it and therefore has to be destroyed first.
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mFixture;
};

// The root that requests are resolved from. Its one element is the document, handed out as it is
// and not wrapped anew. The document is held by reference and has to outlive the application.
class TestApplication : public AECoordinator {
public:
    explicit TestApplication(TestDocument& document)
        : mDocument(document) {}
    std::uint32_t GetAppleEventObjectClass() const override { return 'capp'; }
    std::int32_t CountElements(std::uint32_t elementClass) override {
        return elementClass == 'docu' ? 1 : Object::CountElements(elementClass);
    }
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override {
        return elementClass == 'docu' && index == 0 ? &mDocument : nullptr;
    }

private:
    TestDocument& mDocument;
};

Desc Null() {
    return Desc(typeNull, nullptr, 0U);
}
Desc Document() {
    Desc container = Null();
    // Scripts count from 1, so this 1 reaches the application's lookup as index 0.
    Desc index(std::int32_t{1});
    return Desc('docu', &container, formAbsolutePosition, &index);
}
// The container defaults to the document; passing another nests the lookup, as in a 'SubT' named Q
// within the task A.
Desc Named(const std::string& name, DescType elementClass = 'Task', Desc from = Document()) {
    Desc key(typeUTF8Text, name.data(), static_cast<std::uint32_t>(name.size()));
    return Desc(elementClass, &from, formName, &key);
}
// Takes the container by value, so calls can be nested to ask for a property of a property, such
// as the name of a task's place.
Desc Prop(DescType code, Desc of) {
    Desc key(typeType, &code, sizeof code);
    return Desc(cProperty, &of, formPropertyID, &key);
}
Desc Real(double value) {
    return Desc(typeIEEE64BitFloatingPoint, &value, sizeof value);
}
Desc Code(DescType type, DescType code) {
    return Desc(type, &code, sizeof code);
}
// An insertion location is a record of two keys, the reference object and the position relative to
// it, under a type of its own.
Desc Location(DescType position, Desc object) {
    AEDesc record{typeNull, nullptr};
    AECreateList(nullptr, 0, true, &record);
    AEPutKeyDesc(&record, keyAEObject, &object);
    AEPutKeyPtr(&record, keyAEPosition, typeEnumerated, &position, sizeof position);
    // Changed last, since the keys are put in while the descriptor is still a plain record.
    record.descriptorType = typeInsertionLoc;
    Desc result(&record);
    AEDisposeDesc(&record);
    return result;
}
// The items of a list result as text, joined by commas; defined below.
std::string ItemsOf(Desc object);

struct Answer {
    OSErr status = noErr;
    AEDesc result{typeNull, nullptr};
};

// Dispatches the event; the result is the reply's direct parameter, the
// error text its 'errs'.
OSErr Send(AEEventClass eventClass, AEEventID eventID,
           const std::vector<std::pair<AEKeyword, Desc>>& parameters, AEDesc* result = nullptr,
           std::string* errorText = nullptr) {
    // The reply is made by hand because the event is dispatched directly instead of being sent;
    // the handler writes its result and its error text into it.
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(eventClass, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    for (const auto& [keyword, value] : parameters) {
        AEPutParamDesc(&event, keyword, &value);
    }
    // The handler's own status comes back from the dispatch, and that is what the tests compare.
    const OSErr status = AEDispatchAppleEvent(&event, &reply);
    if (result != nullptr) {
        // The wildcard type leaves the result in the type the handler chose, so tests can check
        // it. The caller has to dispose of it.
        AEGetParamDesc(&reply, keyDirectObject, typeWildCard, result);
    }
    if (errorText != nullptr) {
        // Zeroed, and filled to at most 127 bytes, so the text stays terminated and reads as empty
        // when the reply has no error string.
        char text[128] = {};
        Size size = 0;
        AEGetParamPtr(&reply, keyErrorString, typeUTF8Text, nullptr, text, sizeof text - 1, &size);
        *errorText = text;
    }
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return status;
}

OSErr Set(Desc property, Desc value) {
    return Send(kAECoreSuite, kAESetData, {{keyDirectObject, property}, {keyAEData, value}});
}

class AETaskTest : public ::testing::Test {
protected:
    // A1 with children B2 (children C3, D3, E3) and F2; then G1.
    AETaskTest()
        : mDocument("A1 B2 C3 D3 E3 F2 G1")
        , mApplication(mDocument) {}

    Context& DataSet() { return mDocument.GetDataSet(); }
    // Each test counts the undo entries made after a mark.
    void Mark() {
        // An action that does nothing, performed so that an entry called "mark" is on top of the
        // undo queue.
        DataSet().Perform(MacFramework::String::UTF8("mark"),
                          std::make_unique<TestSupport::TestAction>([] {}));
    }
    std::string UndoName() {
        MacFramework::String name;
        // An empty name means there is nothing to undo.
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    // The entries since the mark, undone to count them and redone.
    int Entries() {
        // Needs an earlier Mark, since the loop stops at that entry's name and at nothing else.
        // After one rename it undoes "Change Task Name", meets "mark", and redoes one entry, so
        // the count is 1 and the data is as it was.
        ActionQueue& queue = DataSet().GetActionQueue();
        int count = 0;
        for (; UndoName() != "mark"; ++count) {
            queue.Undo();
        }
        for (int i = 0; i < count; ++i) {
            queue.Redo();
        }
        return count;
    }
    std::string Outline() { return TestSupport::DescribeOutline(DataSet()); }
    // Gives the record itself, so a test can check what was stored without going back through the
    // scripting code.
    WishRecord& Task(const std::string& name) { return *mDocument.Outline()[name]; }

    // Declared before the application, which holds a reference to it.
    TestDocument mDocument;
    TestApplication mApplication;
};

TEST_F(AETaskTest, SettingPropertiesIsOneUndoEntryEachAndRefusalsAddNone) {
    struct Case {
        const char* name;
        DescType property;
        std::function<Desc()> value;
        OSErr status;
    };
    // Most of the accepted values sit right on a limit, with refused ones beyond it: importance
    // takes 0 and 1 but not 1.01. NaN has a case of its own because it is neither below 0 nor
    // above 1, so a check for being out of range lets it through. A read-only property answers
    // errAENoSuchObject, not paramErr.
    const Case cases[] = {
        {"importance 0", 'Impo', [] { return Real(0); }, noErr},
        {"importance 1", 'Impo', [] { return Real(1); }, noErr},
        {"importance 1.01", 'Impo', [] { return Real(1.01); }, paramErr},
        {"importance NaN", 'Impo', [] { return Real(std::nan("")); }, paramErr},
        {"effort 2", 'Efrt', [] { return Real(2); }, noErr},
        {"effort -0.5", 'Efrt', [] { return Real(-0.5); }, paramErr},
        {"lead time 0", 'Lead', [] { return Desc(std::int32_t{0}); }, noErr},
        {"lead time -1", 'Lead', [] { return Desc(std::int32_t{-1}); }, paramErr},
        {"desired slice 0", 'DSli', [] { return Real(0); }, noErr},
        {"schedule type not one of the four", 'ScTy', [] { return Code(typeEnumerated, 'Xxxx'); },
         paramErr},
        {"level is read-only", 'Levl', [] { return Desc(std::int32_t{2}); }, errAENoSuchObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mark for each case, so the entries counted below are that case's alone.
        Mark();
        EXPECT_EQ(Set(Prop(c.property, Named("A")), c.value()), c.status);
        EXPECT_EQ(Entries(), c.status == noErr ? 1 : 0);
    }
    // What the last accepted cases left: importance 1 survived the refused 1.01 and NaN, and
    // effort 2 survived the refused -0.5.
    EXPECT_EQ(Task("A").GetImportance(), 1);
    EXPECT_EQ(Task("A").GetCreditIncrement(), 2);

    // A due date needs the by-due-date schedule.
    const std::int64_t seconds = 3'800'000'000;
    const Desc date(typeLongDateTime, &seconds, sizeof seconds);
    // The same date is refused under 'Rout' and taken under 'ByDu', so a script has to set the
    // schedule type before the date.
    EXPECT_EQ(Set(Prop('ScTy', Named("A")), Code(typeEnumerated, 'Rout')), noErr);
    EXPECT_EQ(Set(Prop('SchT', Named("A")), date), paramErr);
    EXPECT_EQ(Set(Prop('ScTy', Named("A")), Code(typeEnumerated, 'ByDu')), noErr);
    EXPECT_EQ(Set(Prop('SchT', Named("A")), date), noErr);
    EXPECT_EQ(Task("A").GetScheduledTime(), Time(static_cast<long long>(seconds)));
    // A date beyond what a time holds is refused, not wrapped.
    const std::int64_t far = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Set(Prop('SchT', Named("A")), Desc(typeLongDateTime, &far, sizeof far)),
              errAECoercionFail);

    Mark();
    EXPECT_EQ(Set(Prop('pnam', Named("A")), Desc(std::string("Renamed"))), noErr);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(UndoName(), "Change Task Name");
    // The fixture still finds the record under the name it was made with. A script's lookup
    // compares current names, so Named("A") would now fail.
    EXPECT_EQ(Task("A").GetName().to_utf8(), "Renamed");
}

TEST_F(AETaskTest, PropertiesRecordsOfASectionAndASubtask) {
    const auto record = [](Desc task) {
        AEDesc result{typeNull, nullptr};
        const DescType all = kAEAll;
        Desc ordinal(typeAbsoluteOrdinal, &all, sizeof all);
        // Every property at once is asked for as the property specifier whose position is the
        // ordinal "all"; the answer is a record keyed by property code.
        Desc properties(cProperty, &task, formAbsolutePosition, &ordinal);
        EXPECT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, properties}}, &result), noErr);
        Desc owned(&result);
        AEDisposeDesc(&result);
        return owned;
    };
    const Desc section = record(Named("A"));
    const Desc subtask = record(Named("C"));
    DescType type = 0;
    Size size = 0;
    EXPECT_EQ(AESizeOfKeyDesc(&section, 'DSli', &type, &size), noErr);
    // The size query tells whether a key is there without reading it. A subtask's record leaves
    // the key out altogether instead of giving it an empty value.
    EXPECT_EQ(AESizeOfKeyDesc(&subtask, 'DSli', &type, &size), errAEDescNotFound);
    // A top-level task has no parent; a subtask's parent is a task specifier.
    const Desc noParent(&section, AEKeyword{'Proj'}, typeType);
    // Starts as 0, so a read that fails can't pass for the missing value.
    DescType missing = 0;
    AEGetDescData(&noParent, &missing, sizeof missing);
    EXPECT_EQ(missing, cMissingValue);
    // Read with the wildcard type, so the descriptor is seen as stored and not as a conversion of
    // it.
    EXPECT_EQ(Desc(&subtask, AEKeyword{'Proj'}, typeWildCard).descriptorType, typeObjectSpecifier);
    EXPECT_EQ(Desc(&subtask, AEKeyword{'Levl'}, typeSInt16).descriptorType, typeSInt16);
}

TEST_F(AETaskTest, ElementsCountAndFindExistingSubtasksAndTasks) {
    AEDesc count{typeNull, nullptr};
    const auto countOf = [&](DescType elementClass) {
        // Starts at -1, which no count can be, so a reply without a number shows up.
        std::int32_t value = -1;
        EXPECT_EQ(
            Send(kAECoreSuite, kAECountElements,
                 {{keyDirectObject, Named("A")}, {keyAEObjectClass, Code(typeType, elementClass)}},
                 &count),
            noErr);
        AEGetDescData(&count, &value, sizeof value);
        AEDisposeDesc(&count);
        return value;
    };
    // 'SubT' counts the direct children B and F, while 'Task' counts the whole section below A: B,
    // C, D, E and F.
    EXPECT_EQ(countOf('SubT'), 2);
    EXPECT_EQ(countOf('Task'), 5);

    // Every task of the section whose name is not "D", walked once.
    Desc examined(typeObjectBeingExamined, nullptr, 0U);
    // The object being examined stands for each candidate in turn, so this reads as "its name".
    // The comparison with "D" becomes the one term of a logical NOT, which takes a list even for a
    // single term.
    Desc name = Prop('pnam', examined);
    Desc d(std::string("D"));
    Desc equal(kAEEquals, &name, &d);
    AEDescList terms{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &terms);
    AEPutDesc(&terms, 0, &equal);
    AEDesc notD{typeNull, nullptr};
    // Passing true disposes of the terms along with the call, so the list is not disposed of here
    // again.
    CreateLogicalDescriptor(&terms, kAENOT, true, &notD);
    Desc test(&notD);
    AEDisposeDesc(&notD);
    Desc section = Named("A");
    Desc whose('Task', &section, formTest, &test);
    // The matches come in outline order, with D left out and G not considered, being outside A.
    EXPECT_EQ(ItemsOf(Prop('pnam', whose)), "B,C,E,F");
    // A name that no subtask of A has is an error, not an empty result.
    EXPECT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, Named("Q", 'SubT', Named("A"))}}),
              errAENoSuchObject);
}

TEST_F(AETaskTest, WhoseTextComparisonsIgnoreCaseButNotAccents) {
    // Stored straight on the records: this test is about comparing text, so undo entries play no
    // part.
    Task("B").StoreName(MacFramework::String::UTF8("Crème brûlée"));
    Task("C").StoreName(MacFramework::String::UTF8("CRÈME"));
    Task("D").StoreName(MacFramework::String::UTF8("creme"));
    // This character takes two UTF-16 units. Its lowercase form, searched for below, differs in
    // the second unit, so case has to be folded by whole characters.
    Task("E").StoreName(MacFramework::String::UTF8("Task \xF0\x90\x90\x80")); // U+10400
    Task("F").StoreNotes(MacFramework::String::UTF8("Call Ann"));
    struct Case {
        DescType property;
        DescType comparison;
        std::string operand; // UTF-8
        std::string names;
    };
    // "creme" finds D alone, because the accent counts. "crème" with equality finds just CRÈME,
    // since Crème brûlée is longer. An empty operand matches no task. The last case tests the
    // notes but still lists names, hence F.
    const Case cases[] = {
        {'pnam', kAEContains, "crème", "Crème brûlée,CRÈME"},
        {'pnam', kAEContains, "creme", "creme"},
        {'pnam', kAEBeginsWith, "CRÈ", "Crème brûlée,CRÈME"},
        {'pnam', kAEEndsWith, "BRÛLÉE", "Crème brûlée"},
        {'pnam', kAEEquals, "crème", "CRÈME"},
        {'pnam', kAEContains, "\xF0\x90\x90\xA8", "Task \xF0\x90\x90\x80"}, // U+10428
        {'pnam', kAEContains, "", ""},
        {'Note', kAEContains, "ANN", "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        Desc examined(typeObjectBeingExamined, nullptr, 0U);
        Desc value = Prop(c.property, examined);
        Desc operand(typeUTF8Text, c.operand.data(), static_cast<std::uint32_t>(c.operand.size()));
        // The property comes first and the operand second, so it is the name that has to contain,
        // begin with or end with the operand.
        Desc test(c.comparison, &value, &operand);
        Desc section = Named("A");
        Desc whose('Task', &section, formTest, &test);
        EXPECT_EQ(ItemsOf(Prop('pnam', whose)), c.names);
    }
}

TEST_F(AETaskTest, MovesFollowTheTableAndRefuseTheTasksOwnSection) {
    const auto move = [&](const std::string& task, DescType position, Desc target) {
        return Send(kAECoreSuite, 'move',
                    {{keyDirectObject, Named(task)},
                     {keyAEInsertHere, Location(position, std::move(target))}});
    };
    const std::string outline = Outline();
    Mark();
    // Before its own next sibling: already there.
    EXPECT_EQ(move("B", kAEBefore, Named("F")), noErr);
    EXPECT_EQ(Outline(), outline);
    EXPECT_EQ(Entries(), 0);
    // Into its own section.
    EXPECT_EQ(move("B", kAEEnd, Named("D")), paramErr);
    EXPECT_EQ(move("B", kAEAfter, Named("B")), paramErr);
    EXPECT_EQ(Entries(), 0);
    // After a task: its predecessor is the end of that task's section.
    EXPECT_EQ(move("F", kAEAfter, Named("G")), noErr);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(UndoName(), "Move Task");
    EXPECT_EQ(Outline(), "A1 B2 C3 D3 E3 G1 F1");
    // To the beginning of the outline when the location names no task.
    EXPECT_EQ(move("G", kAEBeginning, Document()), noErr);
    EXPECT_EQ(Outline(), "G1 A1 B2 C3 D3 E3 F1");
}

TEST_F(AETaskTest, CompleteTwiceDeleteAndMakeNewSubtasks) {
    Mark();
    // Completing sets a task done and does not toggle it: the second request succeeds, and its
    // lack of an undo entry shows in the count of 1.
    EXPECT_EQ(Send('Dara', 'Comp', {{keyDirectObject, Named("F")}}), noErr);
    EXPECT_TRUE(Task("F").IsDone());
    EXPECT_EQ(Send('Dara', 'Comp', {{keyDirectObject, Named("F")}}), noErr);
    EXPECT_EQ(Entries(), 1) << "a done task is left as it is";
    EXPECT_EQ(UndoName(), "Check Box");

    // Deleting B takes its section with it, so C, D and E go too. F is done but still exists, and
    // stays listed.
    EXPECT_EQ(Send(kAECoreSuite, 'delo', {{keyDirectObject, Named("B")}}), noErr);
    EXPECT_EQ(TestSupport::DescribeExisting(DataSet()), "A F G");

    // A new last subtask of A.
    AEDesc made{typeNull, nullptr};
    ASSERT_EQ(Send(kAECoreSuite, kAECreateElement,
                   {{keyAEObjectClass, Code(typeType, 'SubT')},
                    {keyAEInsertHere, Location(kAEEnd, Named("A"))}},
                   &made),
              noErr);
    EXPECT_EQ(made.descriptorType, typeObjectSpecifier);
    AEDisposeDesc(&made);
    // The new task lands after F, the last of A's section, and before G. Its name is the one
    // CreateAETask gives.
    EXPECT_EQ(TestSupport::DescribeExisting(DataSet()), "A F New G");
    EXPECT_EQ(mDocument.GetDataSet().FindLastExistingWish()->GetName().to_utf8(), "G");
}

// The text of a request's result; empty when it fails.
std::string TextOf(Desc object) {
    AEDesc result{typeNull, nullptr};
    if (Send(kAECoreSuite, kAEGetData, {{keyDirectObject, std::move(object)}}, &result) != noErr) {
        return "";
    }
    AEDesc text{typeNull, nullptr};
    std::string value;
    // Numbers, IDs and text are all read through the coercion to text. The string is sized from
    // the coerced data because the bytes come without a terminator; a result that has no text form
    // gives an empty string.
    if (AECoerceDesc(&result, typeUTF8Text, &text) == noErr) {
        value.resize(static_cast<std::size_t>(AEGetDescDataSize(&text)));
        AEGetDescData(&text, value.data(), static_cast<Size>(value.size()));
    }
    AEDisposeDesc(&text);
    AEDisposeDesc(&result);
    return value;
}
// The items of a list result as text, joined by commas.
std::string ItemsOf(Desc object) {
    AEDesc result{typeNull, nullptr};
    // Unlike TextOf, this expects the request to succeed, so an empty string here means an empty
    // list.
    EXPECT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, std::move(object)}}, &result),
              noErr);
    SInt32 count = 0;
    AECountItems(&result, &count);
    std::string joined;
    // Items of an Apple event list count from 1.
    for (SInt32 i = 1; i <= count; ++i) {
        // A new zeroed buffer for each item, filled to at most 63 bytes, keeps the text terminated
        // and free of the previous item's letters. A longer item is cut.
        char text[64] = {};
        AEGetNthPtr(&result, i, typeUTF8Text, nullptr, nullptr, text, sizeof text - 1, nullptr);
        joined += (i > 1 ? "," : "") + std::string(text);
    }
    AEDisposeDesc(&result);
    return joined;
}
Desc Date(std::int64_t seconds) {
    return Desc(typeLongDateTime, &seconds, sizeof seconds);
}
Desc Flag(bool value) {
    // The descriptor's data is a one-byte Boolean, so the value is turned into a 1 or 0 of that
    // type before its bytes are taken.
    const ::Boolean byte = value ? 1 : 0;
    return Desc(typeBoolean, &byte, sizeof byte);
}
Desc Text(const std::string& text) {
    return Desc(text);
}

TEST_F(AETaskTest, PlacesOfTasksAndThePseudoPlaces) {
    const Place home = DataSet().CreatePlace(MacFramework::String::UTF8("Home"), 0);
    const Place office = DataSet().CreatePlace(MacFramework::String::UTF8("Office"), 0);
    home->AddIncludedPlace(office->GetPlaceID());
    // The three tasks cover the three kinds of place: a real one that includes another, and the
    // two pseudo-places.
    Task("A").SetWishPlaceID(home->GetPlaceID());
    Task("B").SetWishPlaceID(AEPlace::kAnywhere);
    Task("C").SetWishPlaceID(AEPlace::kAllPlaces);

    struct Case {
        const char* task;
        std::string id;
        const char* name;
        const char* included;
        OSErr rename;
    };
    // The pseudo-places can be read like any place, with fixed IDs 0 and 1, no notes and nothing
    // included, but writing to them is denied. The last column is the status expected for setting
    // both the name and the notes.
    const Case cases[] = {
        {"A", std::to_string(home->GetPlaceID()), "Home", "Office", noErr},
        {"B", "0", "Anywhere", "", errAEWriteDenied},
        {"C", "1", "All places", "", errAEWriteDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        const auto place = [&] { return Prop('Plac', Named(c.task)); };
        EXPECT_EQ(TextOf(Prop('ID  ', place())), c.id);
        EXPECT_EQ(TextOf(Prop('pnam', place())), c.name);
        EXPECT_EQ(TextOf(Prop('Note', place())), "");
        // A place that includes nothing answers with an empty list and no error; ItemsOf would
        // report a failed request.
        EXPECT_EQ(ItemsOf(Prop('pnam', Prop('IncP', place()))), c.included);
        Mark();
        EXPECT_EQ(Set(Prop('pnam', place()), Text("Renamed")), c.rename);
        EXPECT_EQ(Set(Prop('Note', place()), Text("Notes")), c.rename);
        // The name and the notes make an entry each. The notes were set last, so theirs is the
        // name on top.
        EXPECT_EQ(Entries(), c.rename == noErr ? 2 : 0);
        if (c.rename == noErr) {
            EXPECT_EQ(UndoName(), "Change Place Notes");
        }
    }
    EXPECT_EQ(home->GetName().to_utf8(), "Renamed");
    EXPECT_EQ(home->GetNotes().to_utf8(), "Notes");

    // A task's place is set from a place object, pseudo-places included; a
    // value that is no place changes nothing.
    AEDesc anywhere{typeNull, nullptr};
    // Takes the specifier the scripting code itself hands out for B's place and sends it back as
    // the new value, as a script does when it sets one task's place to another's.
    ASSERT_EQ(
        Send(kAECoreSuite, kAEGetData, {{keyDirectObject, Prop('Plac', Named("B"))}}, &anywhere),
        noErr);
    const Desc anywhereSpecifier(&anywhere);
    AEDisposeDesc(&anywhere);
    EXPECT_EQ(anywhereSpecifier.descriptorType, typeObjectSpecifier);
    Mark();
    EXPECT_EQ(Set(Prop('Plac', Named("A")), anywhereSpecifier), noErr);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(UndoName(), "Change Task Place");
    EXPECT_EQ(Task("A").GetPlaceID(), AEPlace::kAnywhere);
    Mark();
    // G resolves to an object, but to a task; the text is not looked up as a place's name. Both
    // fail as values of the wrong kind, before any action is performed.
    EXPECT_EQ(Set(Prop('Plac', Named("A")), Named("G")), errAECoercionFail);
    EXPECT_EQ(Set(Prop('Plac', Named("A")), Text("Home")), errAECoercionFail);
    EXPECT_EQ(Entries(), 0);
    // The ID goes as text inside the specifier and reaches the document's FindElementByID, which
    // parses it back into a place ID.
    Desc officeID(std::to_string(office->GetPlaceID()));
    Desc document = Document();
    EXPECT_EQ(Set(Prop('Plac', Named("A")), Desc('Plac', &document, formUniqueID, &officeID)),
              noErr);
    EXPECT_EQ(Task("A").GetPlaceID(), office->GetPlaceID());

    // A place of another data set is refused.
    DesktopContext other(false);
    // A specifier can reach just the one document, so the object of the other data set is stored
    // in a token directly, and the reference keeps hold of it until the token has been used.
    const ObjectReference elsewhere(
        new AEPlace(other.CreatePlace(MacFramework::String::UTF8("Elsewhere"), 0).Get()));
    AEDesc token{typeNull, nullptr};
    AECoordinator::StoreToken(&token, elsewhere.Get());
    Mark();
    try {
        // Called without a request around it, so the refusal arrives as an exception and not as a
        // reply's status.
        AETask(&Task("A")).SetProperty('Plac', &token);
        ADD_FAILURE() << "took a place of another data set";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), paramErr);
    }
    AEDisposeDesc(&token);
    EXPECT_EQ(Entries(), 0);

    // An included place that the data set cannot find fails the request.
    home->AddIncludedPlace(9999);
    Task("A").SetWishPlaceID(home->GetPlaceID());
    AEDesc included{typeNull, nullptr};
    EXPECT_EQ(Send(kAECoreSuite, kAEGetData,
                   {{keyDirectObject, Prop('IncP', Prop('Plac', Named("A")))}}, &included),
              errAENoSuchObject);
    AEDisposeDesc(&included);
}

TEST_F(AETaskTest, NewEventsTheirPropertiesAndDeletion) {
    const std::int64_t start = 3'800'000'040;
    // Walks the data set anew on each call and skips records that no longer exist, so a deleted
    // event drops out of the count. The checks below take the first entry as the oldest event and
    // the last as the newest.
    const auto events = [&] {
        std::vector<AppointmentRecord*> found;
        for (auto walk = DataSet().AppointmentsForWish(Task("A").GetWishID()); walk->IsValid();
             walk->Next()) {
            if (walk->GetAppointment()->GetExistence() == kRecordExists) {
                found.push_back(walk->GetAppointment());
            }
        }
        return found;
    };
    // A value that isn't given leaves its key out of the record, which is how a script that
    // doesn't mention the property looks to the handler.
    const auto makeEvent = [&](std::optional<std::int64_t> at, std::optional<bool> allDay) {
        AEDesc record{typeNull, nullptr};
        AECreateList(nullptr, 0, true, &record);
        if (at) {
            AEPutKeyPtr(&record, 'SDat', typeLongDateTime, &*at, sizeof *at);
        }
        if (allDay) {
            const Boolean value = *allDay ? 1 : 0;
            AEPutKeyPtr(&record, 'AllD', typeBoolean, &value, sizeof value);
        }
        Desc properties(&record);
        AEDisposeDesc(&record);
        AEDesc made{typeNull, nullptr};
        const OSErr status = Send(kAECoreSuite, kAECreateElement,
                                  {{keyAEObjectClass, Code(typeType, 'Appt')},
                                   {keyAEInsertHere, Location(kAEEnd, Named("A"))},
                                   {keyAEPropData, properties}},
                                  &made);
        EXPECT_EQ(made.descriptorType, typeObjectSpecifier);
        AEDisposeDesc(&made);
        return status;
    };
    struct NewCase {
        const char* name;
        std::optional<std::int64_t> start;
        std::optional<bool> allDay;
        bool specificTime;
    };
    // Without a date the event starts now, and without the all-day flag it has a specific time;
    // asking for all-day turns that off.
    const NewCase newCases[] = {
        {"at a date", start, std::nullopt, true},
        {"now", std::nullopt, std::nullopt, true},
        {"all day", start, true, false},
    };
    for (const NewCase& c : newCases) {
        SCOPED_TRACE(c.name);
        Mark();
        EXPECT_EQ(makeEvent(c.start, c.allDay), noErr);
        EXPECT_EQ(Entries(), 1);
        EXPECT_EQ(UndoName(), "Create Event");
        ASSERT_FALSE(events().empty());
        EXPECT_EQ(events().back()->IsSpecificTime(), c.specificTime);
        // The start of the "now" case can't be known beforehand, so for each case it is checked
        // just for being set; the given date is compared after the loop.
        EXPECT_TRUE(events().back()->GetStartTime().IsSet());
    }
    ASSERT_EQ(events().size(), 3U);
    // The record is kept to check each change at its source, while the requests below reach the
    // same event as the first of A.
    AppointmentRecord& event = *events().front();
    EXPECT_EQ(event.GetStartTime(), Time(static_cast<long long>(start)));
    const auto first = [] {
        Desc task = Named("A");
        Desc index(std::int32_t{1});
        return Desc('Appt', &task, formAbsolutePosition, &index);
    };
    // The event's 'Task' property leads back to the task that owns it, and its name can be asked
    // for in the same request.
    EXPECT_EQ(TextOf(Prop('pnam', Prop('Task', first()))), "A");
    EXPECT_EQ(TextOf(Prop('Recu', first())), "");
    EXPECT_EQ(TextOf(Prop('ID  ', first())), std::to_string(event.GetAppointmentID()));

    // A week on: 3,800,000,040 + 604,800 = 3,800,604,840.
    const std::int64_t later = start + 7 * 24 * 3600;
    struct Case {
        const char* name;
        DescType property;
        std::function<Desc()> value;
        OSErr status;
        const char* undo;
    };
    // A refused change has no undo name, given as null, and has to add no entry. The lowest
    // duration, 0, is accepted and -1 is not. The ID can be read but not set.
    const Case cases[] = {
        {"start", 'SDat', [&] { return Date(later); }, noErr, "Change Event Start Time"},
        {"start missing", 'SDat', [] { return Code(typeType, cMissingValue); }, errAECoercionFail,
         nullptr},
        {"duration 0", 'Dura', [] { return Desc(std::int32_t{0}); }, noErr,
         "Change Event Duration"},
        {"duration -1", 'Dura', [] { return Desc(std::int32_t{-1}); }, paramErr, nullptr},
        {"all day", 'AllD', [] { return Flag(true); }, noErr, "Set Event Is Specific Time"},
        {"notes", 'Note', [] { return Text("Bring cake"); }, noErr, "Change Event Notes"},
        {"ID is read-only", 'ID  ', [] { return Text("7"); }, errAENoSuchObject, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        EXPECT_EQ(Set(Prop(c.property, first()), c.value()), c.status);
        EXPECT_EQ(Entries(), c.status == noErr ? 1 : 0);
        if (c.undo != nullptr) {
            EXPECT_EQ(UndoName(), c.undo);
        }
    }
    // Made all-day, the event keeps its start.
    EXPECT_EQ(event.GetStartTime(), Time(static_cast<long long>(later)));
    // The script's all-day flag is the opposite of what the record stores, so setting it true
    // makes the time not specific.
    EXPECT_FALSE(event.IsSpecificTime());
    AEDesc allDay{typeNull, nullptr};
    ASSERT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, Prop('AllD', first())}}, &allDay),
              noErr);
    ::Boolean flag = 0;
    // The flag comes back as a real Boolean and not as a number or text.
    EXPECT_EQ(allDay.descriptorType, typeBoolean);
    AEGetDescData(&allDay, &flag, sizeof flag);
    AEDisposeDesc(&allDay);
    EXPECT_EQ(flag, 1);
    // The 0 that was accepted; the refused -1 after it changed nothing.
    EXPECT_EQ(event.GetDuration(), 0);
    EXPECT_EQ(event.GetNotes().to_utf8(), "Bring cake");

    std::string message;
    // Sent without the Set helper, which gives back the status but not the error text a script
    // would see.
    EXPECT_EQ(Send(kAECoreSuite, kAESetData,
                   {{keyDirectObject, Prop('Dura', first())}, {keyAEData, Desc(std::int32_t{-1})}},
                   nullptr, &message),
              paramErr);
    EXPECT_EQ(message, "Event duration must be >= 0");

    // Excluded dates keep their day only; an empty list removes them all.
    const Time day = Time(static_cast<long long>(later)).DateOnly();
    AEDesc dates{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &dates);
    // Half past three in the afternoon, 55,800 seconds after the day begins. The stored exception
    // has to equal the bare day, so the time of day must have been dropped.
    const std::int64_t afternoon = day.AsLongDateTime() + (15 * 60 + 30) * 60;
    // Index 0 appends to the list.
    AEPutPtr(&dates, 0, typeLongDateTime, &afternoon, sizeof afternoon);
    const Desc excluded(&dates);
    AEDisposeDesc(&dates);
    Mark();
    EXPECT_EQ(Set(Prop('ExDa', first()), excluded), noErr);
    EXPECT_EQ(UndoName(), "Change Event Excluded Dates");
    EXPECT_EQ(event.GetExceptions(), std::vector<Time>{day});
    AEDesc empty{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &empty);
    const Desc none(&empty);
    AEDisposeDesc(&empty);
    // The empty list is a value in its own right: it clears the dates and makes an undo entry, the
    // second since the mark.
    EXPECT_EQ(Set(Prop('ExDa', first()), none), noErr);
    EXPECT_TRUE(event.GetExceptions().empty());
    EXPECT_EQ(Entries(), 2);

    // Deleting a repeating event removes the whole series.
    ASSERT_EQ(Set(Prop('Recu', first()), Text("FREQ=DAILY")), noErr);
    EXPECT_EQ(UndoName(), "Set Event Recurrence");
    // Compared with the empty text that the event gave before it had a recurrence; the exact
    // wording of the rule is left open.
    EXPECT_NE(TextOf(Prop('Recu', first())), "");
    Mark();
    EXPECT_EQ(Send(kAECoreSuite, 'delo', {{keyDirectObject, first()}}), noErr);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(UndoName(), "Delete Event");
    // The repeating event is one record, so of the three events made two are left, and a single
    // undo entry covers the series.
    EXPECT_EQ(events().size(), 2U);
}

TEST_F(AETaskTest, NullRecordsAreNoObjects) {
    // The cast gives the null the type of the constructor that takes a record. The last maker uses
    // ID 2, which is neither pseudo-place, 0 or 1, so it can't stand without a record either.
    const std::function<void()> makers[] = {
        [] { AEPlace place(static_cast<PlaceRecord*>(nullptr)); },
        [] { AEEvent event(nullptr); },
        [this] { AEPlace place(mDocument, 2); },
    };
    for (const auto& make : makers) {
        try {
            make();
            // Reached when the constructor returns normally, which means an object exists with
            // nothing behind it.
            ADD_FAILURE() << "made an object without a record";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), errAENoSuchObject);
        }
    }
}

// A script's task objects hold their records: a document closed while a
// script still holds them (one a task of its outline, one a task already
// destroyed) leaves both records readable until the objects go.
TEST(AETaskLifetimeTest, TaskObjectsOutliveTheirDocument) {
    auto document = std::make_unique<TestDocument>("A1 B2 C1");
    auto inOutline = std::make_unique<AETask>(document->Outline()["B"].Get());
    auto destroyed = std::make_unique<AETask>(document->Outline()["C"].Get());
    // C is destroyed while its object is held, and B is left alone, so the two objects meet the
    // document's end with records in different states.
    document->Outline()["C"]->Destroy();
    // Ends the outline and its data set along with the document; from here on the two objects are
    // what keeps the records.
    document.reset();
    EXPECT_EQ(inOutline->GetWish()->GetName().to_utf8(), "B");
    EXPECT_EQ(inOutline->GetAppleEventObjectClass(), std::uint32_t{'Task'});
    // The record of the destroyed task can still be asked for its state.
    EXPECT_EQ(destroyed->GetWish()->GetRecordExistence(), kRecordDestroyed);
    // Letting go of the last holders has to work with the data set already gone, so it is done
    // here explicitly, as part of the test.
    inOutline.reset();
    destroyed.reset();
}

} // namespace
