// Tasks as scripts see them, through real requests: an application with one
// document over a desktop data set, whose 'Task' elements are the existing
// tasks of its outline.
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/ScriptingDocument.h"

#include "Engine/Context.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/WishRecord.h"
#include "Interface/AECoordinator.h"
#include "Interface/AEObjectCodes.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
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
#include <string>
#include <utility>
#include <vector>

using namespace AppleEventWrappers;
using namespace Vantrell::Merrow;

namespace {

class TestDocument : public ScriptingDocument {
public:
    explicit TestDocument(std::string_view outline)
        : mFixture(mContext, outline) {}

    DesktopContext& GetDataSet() override { return mContext; }
    void CreateObjectSpecifier(AEDesc* specifier) const override {
        AEDesc null{typeNull, nullptr};
        const std::int32_t first = 1;
        Desc index(first);
        const Desc made('docu', &null, formAbsolutePosition, &index);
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
        Wish wish = elementClass == 'Task' ? mContext.FindFirstExistingWish() : Wish();
        for (; wish && index > 0; --index) {
            wish = wish->NextExisting();
        }
        return wish ? new AETask(wish.Get()) : nullptr;
    }
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override {
        Wish wish = elementClass == 'Task' ? mContext.FindFirstExistingWish() : Wish();
        while (wish && !(wish->GetName() == name)) {
            wish = wish->NextExisting();
        }
        return wish ? new AETask(wish.Get()) : nullptr;
    }
    Object* CreateAETask(const Wish& predecessor, std::int32_t level, AEDesc*) override {
        mContext.Perform(std::make_unique<NewWishAction>(mContext, Wish(),
                                                         MacFramework::String::UTF8("New"), 0));
        const Wish made = mContext.GetSelectedWish();
        mContext.Perform(MacFramework::String::UTF8("Move Task"),
                         std::make_unique<MoveTaskAction>(mContext, made, predecessor, level));
        return new AETask(made.Get());
    }

    TestSupport::OutlineFixture& Outline() { return mFixture; }

private:
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mFixture;
};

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
    Desc index(std::int32_t{1});
    return Desc('docu', &container, formAbsolutePosition, &index);
}
Desc Named(const std::string& name, DescType elementClass = 'Task', Desc from = Document()) {
    Desc key(typeUTF8Text, name.data(), static_cast<std::uint32_t>(name.size()));
    return Desc(elementClass, &from, formName, &key);
}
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
Desc Location(DescType position, Desc object) {
    AEDesc record{typeNull, nullptr};
    AECreateList(nullptr, 0, true, &record);
    AEPutKeyDesc(&record, keyAEObject, &object);
    AEPutKeyPtr(&record, keyAEPosition, typeEnumerated, &position, sizeof position);
    record.descriptorType = typeInsertionLoc;
    Desc result(&record);
    AEDisposeDesc(&record);
    return result;
}

struct Answer {
    OSErr status = noErr;
    AEDesc result{typeNull, nullptr};
};

// Dispatches the event; the result is the reply's direct parameter.
OSErr Send(AEEventClass eventClass, AEEventID eventID,
           const std::vector<std::pair<AEKeyword, Desc>>& parameters, AEDesc* result = nullptr) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(eventClass, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    for (const auto& [keyword, value] : parameters) {
        AEPutParamDesc(&event, keyword, &value);
    }
    const OSErr status = AEDispatchAppleEvent(&event, &reply);
    if (result != nullptr) {
        AEGetParamDesc(&reply, keyDirectObject, typeWildCard, result);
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
        DataSet().Perform(MacFramework::String::UTF8("mark"),
                          std::make_unique<TestSupport::TestAction>([] {}));
    }
    std::string UndoName() {
        MacFramework::String name;
        return DataSet().GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "";
    }
    // The entries since the mark, undone to count them and redone.
    int Entries() {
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
    WishRecord& Task(const std::string& name) { return *mDocument.Outline()[name]; }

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
        Mark();
        EXPECT_EQ(Set(Prop(c.property, Named("A")), c.value()), c.status);
        EXPECT_EQ(Entries(), c.status == noErr ? 1 : 0);
    }
    EXPECT_EQ(Task("A").GetImportance(), 1);
    EXPECT_EQ(Task("A").GetCreditIncrement(), 2);

    // A due date needs the by-due-date schedule.
    const std::int64_t seconds = 3'800'000'000;
    const Desc date(typeLongDateTime, &seconds, sizeof seconds);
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
    EXPECT_EQ(Task("A").GetName().to_utf8(), "Renamed");
}

TEST_F(AETaskTest, PropertiesRecordsOfASectionAndASubtask) {
    const auto record = [](Desc task) {
        AEDesc result{typeNull, nullptr};
        const DescType all = kAEAll;
        Desc ordinal(typeAbsoluteOrdinal, &all, sizeof all);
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
    EXPECT_EQ(AESizeOfKeyDesc(&subtask, 'DSli', &type, &size), errAEDescNotFound);
    // A top-level task has no parent; a subtask's parent is a task specifier.
    const Desc noParent(&section, AEKeyword{'Proj'}, typeType);
    DescType missing = 0;
    AEGetDescData(&noParent, &missing, sizeof missing);
    EXPECT_EQ(missing, cMissingValue);
    EXPECT_EQ(Desc(&subtask, AEKeyword{'Proj'}, typeWildCard).descriptorType, typeObjectSpecifier);
    EXPECT_EQ(Desc(&subtask, AEKeyword{'Levl'}, typeSInt16).descriptorType, typeSInt16);
}

TEST_F(AETaskTest, ElementsCountAndFindExistingSubtasksAndTasks) {
    AEDesc count{typeNull, nullptr};
    const auto countOf = [&](DescType elementClass) {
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
    EXPECT_EQ(countOf('SubT'), 2);
    EXPECT_EQ(countOf('Task'), 5);

    // Every task of the section whose name is not "D", walked once.
    Desc examined(typeObjectBeingExamined, nullptr, 0U);
    Desc name = Prop('pnam', examined);
    Desc d(std::string("D"));
    Desc equal(kAEEquals, &name, &d);
    AEDescList terms{typeNull, nullptr};
    AECreateList(nullptr, 0, false, &terms);
    AEPutDesc(&terms, 0, &equal);
    AEDesc notD{typeNull, nullptr};
    CreateLogicalDescriptor(&terms, kAENOT, true, &notD);
    Desc test(&notD);
    AEDisposeDesc(&notD);
    Desc section = Named("A");
    Desc whose('Task', &section, formTest, &test);
    AEDesc names{typeNull, nullptr};
    ASSERT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, Prop('pnam', whose)}}, &names),
              noErr);
    SInt32 items = 0;
    AECountItems(&names, &items);
    std::string joined;
    for (SInt32 i = 1; i <= items; ++i) {
        char text[8] = {};
        AEGetNthPtr(&names, i, typeUTF8Text, nullptr, nullptr, text, sizeof text - 1, nullptr);
        joined += text;
    }
    AEDisposeDesc(&names);
    EXPECT_EQ(joined, "BCEF");
    EXPECT_EQ(Send(kAECoreSuite, kAEGetData, {{keyDirectObject, Named("Q", 'SubT', Named("A"))}}),
              errAENoSuchObject);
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
    EXPECT_EQ(Send('Dara', 'Comp', {{keyDirectObject, Named("F")}}), noErr);
    EXPECT_TRUE(Task("F").IsDone());
    EXPECT_EQ(Send('Dara', 'Comp', {{keyDirectObject, Named("F")}}), noErr);
    EXPECT_EQ(Entries(), 1) << "a done task is left as it is";
    EXPECT_EQ(UndoName(), "Check Box");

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
    EXPECT_EQ(TestSupport::DescribeExisting(DataSet()), "A F New G");
    EXPECT_EQ(mDocument.GetDataSet().FindLastExistingWish()->GetName().to_utf8(), "G");
}

} // namespace
