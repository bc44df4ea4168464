// AEResolve over a small tree of tasks with subtasks: key forms reach the
// accessor, and tests and whose-clauses are evaluated by the manager through
// count, accessor by position and compare. Every token the accessor makes
// must be disposed by the end of each request.
#include "System/AppleEvents/OwnedDesc.h"

#include <CoreServices/AEObjects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

constexpr DescType cTask = 'TASK';
constexpr DescType cSubtask = 'SUBT';
constexpr DescType pName = 'pnam';
constexpr DescType pPriority = 'prio';
constexpr DescType pWeight = 'wght';
// The data of a node token is an SInt32 index into kTree; a property token holds a PropertyToken
// instead.
constexpr DescType typeNodeToken = 'node';
constexpr DescType typePropertyToken = 'ptok';

// Children are indexes into kTree, so tasks and subtasks share one table and one kind of token.
struct Node {
    std::string name;
    SInt32 priority;
    double weight;
    std::vector<int> children;
};

// Tasks are nodes 0-3; subtasks follow.
const std::vector<Node> kTree = {
    {"abcabc", 3, 1.0, {4, 5}}, {"xyz", 5, 2.0, {6, 7}}, {"ABC", 3, 1.5, {8}},
    {"zabcz", 10, 0.5, {9}},    {"x1", 0, 0, {}},        {"abc", 0, 0, {}},
    {"abc", 1, 0, {}},          {"abd", 2, 0, {}},       {"q", 0, 0, {}},
    {"ab", 0, 0, {}},
};
const std::vector<int> kTasks = {0, 1, 2, 3};

// Stored in the token's descriptor as raw bytes, so it must stay trivially copyable.
struct PropertyToken {
    SInt32 node;
    DescType property;
};

// Goes up for every token the accessor makes and down for every one DisposeToken takes, so
// anything but zero after a request means a lost or doubly disposed token.
int sLiveTokens = 0;

// Null means that the container cannot have such elements, while an empty vector means that it has
// none at the moment. Callers answer the two differently, so they must stay apart. The null
// descriptor is the root and holds the tasks.
const std::vector<int>* ElementsOf(DescType desiredClass, const AEDesc* container) {
    if (desiredClass == cTask && container->descriptorType == typeNull) {
        return &kTasks;
    }
    if (desiredClass == cSubtask && container->descriptorType == typeNodeToken) {
        SInt32 node = 0;
        AEGetDescData(container, &node, sizeof node);
        return &kTree[static_cast<std::size_t>(node)].children;
    }
    return nullptr;
}

// Knows two key forms: a property of a node, and an element by absolute position. Everything else
// is declined, which leaves tests to the manager.
OSErr Accessor(DescType desiredClass, const AEDesc* container, DescType, DescType form,
               const AEDesc* keyData, AEDesc* value, SRefCon) {
    if (desiredClass == cProperty && form == formPropertyID &&
        container->descriptorType == typeNodeToken) {
        PropertyToken token{};
        AEGetDescData(container, &token.node, sizeof token.node);
        AEGetDescData(keyData, &token.property, sizeof token.property);
        ++sLiveTokens;
        return AECreateDesc(typePropertyToken, &token, sizeof token, value);
    }
    const std::vector<int>* elements = ElementsOf(desiredClass, container);
    // formName and formTest end here too; with errAEEventNotHandled the manager can evaluate a
    // test itself through Count and positions.
    if (elements == nullptr || form != formAbsolutePosition) {
        return errAEEventNotHandled;
    }
    SInt32 index = 0;
    if (keyData->descriptorType == typeAbsoluteOrdinal) {
        DescType ordinal = 0;
        AEGetDescData(keyData, &ordinal, sizeof ordinal);
        // The first element becomes 1, and any other ordinal is taken as the last, -1.
        index = ordinal == kAEFirst ? 1 : -1;
    } else if (AEGetDescData(keyData, &index, sizeof index) != noErr) {
        return errAEEventNotHandled;
    }
    const auto count = static_cast<SInt32>(elements->size());
    // Negative positions count from the end: among the 4 tasks, -1 becomes 4 and -4 becomes 1. A
    // position of -5 becomes 0 and is refused by the range check below.
    if (index < 0) {
        index += count + 1;
    }
    if (index < 1 || index > count) {
        return errAENoSuchObject;
    }
    const SInt32 node = (*elements)[static_cast<std::size_t>(index - 1)];
    ++sLiveTokens;
    return AECreateDesc(typeNodeToken, &node, sizeof node, value);
}

// Uses the same element lists as the accessor, so each position from 1 to the count can be fetched
// while a test is evaluated.
OSErr Count(DescType desiredClass, DescType, const AEDesc* container, SInt32* result) {
    const std::vector<int>* elements = ElementsOf(desiredClass, container);
    if (elements == nullptr) {
        return errAENoSuchObject;
    }
    *result = static_cast<SInt32>(elements->size());
    return noErr;
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char can hold.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Compares a property with a value: text without regard to case, integers
// by < and >; anything else (a real number) is not handled.
OSErr Compare(DescType comparison, const AEDesc* obj1, const AEDesc* obj2, Boolean* result) {
    // Only a property on the left is understood; the manager has already resolved it to a token by
    // the time it arrives here.
    if (obj1->descriptorType != typePropertyToken) {
        return errAEEventNotHandled;
    }
    PropertyToken token{};
    AEGetDescData(obj1, &token, sizeof token);
    const Node& node = kTree[static_cast<std::size_t>(token.node)];
    if (token.property == pName) {
        OwnedDesc text;
        // Specifiers carry UTF-16 text while the tree holds char strings, so the value is
        // converted before the two are compared.
        if (AECoerceDesc(obj2, typeUTF8Text, text.get()) != noErr) {
            return errAEEventNotHandled;
        }
        const std::string a = Lowered(node.name);
        const std::string b = Lowered(text.Bytes());
        // The first occurrence is enough for containing and beginning, but not for ending: in
        // "abcabc" the text "abc" is found at 0 although it also stands at the end. That case
        // therefore compares the tail directly.
        const auto found = a.find(b);
        switch (comparison) {
        case kAEEquals:
            *result = a == b;
            return noErr;
        case kAEContains:
            *result = found != std::string::npos;
            return noErr;
        case kAEBeginsWith:
            *result = found == 0;
            return noErr;
        case kAEEndsWith:
            *result = a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
            return noErr;
        default:
            return errAEEventNotHandled;
        }
    }
    // Weights, and priorities compared with anything but a 32-bit integer, fall through to the
    // refusal at the end.
    if (token.property == pPriority && obj2->descriptorType == typeSInt32) {
        SInt32 b = 0;
        AEGetDescData(obj2, &b, sizeof b);
        const SInt32 a = node.priority;
        const int order = a < b ? -1 : (a > b ? 1 : 0);
        switch (comparison) {
        case kAEEquals:
            *result = order == 0;
            return noErr;
        case kAEGreaterThan:
            *result = order > 0;
            return noErr;
        case kAELessThan:
            *result = order < 0;
            return noErr;
        default:
            return errAEEventNotHandled;
        }
    }
    return errAEEventNotHandled;
}

// Takes single tokens and the lists that a test yields. A type that is not ours is declined, so
// the manager can dispose it in its own way.
OSErr DisposeToken(AEDesc* token) {
    if (token->descriptorType == typeAEList) {
        SInt32 count = 0;
        AECountItems(token, &count);
        for (SInt32 i = 1; i <= count; ++i) {
            OwnedDesc item;
            AEGetNthDesc(token, i, typeWildCard, nullptr, item.get());
            // AEDisposeToken comes back to this callback with the item, which is where the live
            // count goes down. The item is a copy, so the list itself still has to be disposed
            // after the loop.
            AEDisposeToken(item.get());
        }
        return AEDisposeDesc(token);
    }
    if (token->descriptorType == typeNodeToken || token->descriptorType == typePropertyToken) {
        --sLiveTokens;
        return AEDisposeDesc(token);
    }
    return errAEEventNotHandled;
}

// ---- Building specifiers ----

OwnedDesc Spec(DescType desiredClass, OwnedDesc container, DescType form, OwnedDesc keyData) {
    OwnedDesc spec;
    // The false tells the call not to dispose its inputs; the by-value parameters own them and do
    // so on return.
    CreateObjSpecifier(desiredClass, container.get(), form, keyData.get(), false, spec.get());
    return spec;
}
// Stands for the element under test, and has a meaning only inside a test.
OwnedDesc Examined() {
    return MakeDesc(typeObjectBeingExamined, nullptr, 0);
}
// Without a second argument the property belongs to the examined element; passing a specifier asks
// for the property of something reached from it.
OwnedDesc Property(DescType code, OwnedDesc of = Examined()) {
    return Spec(cProperty, std::move(of), formPropertyID, MakeValue(typeType, code));
}
OwnedDesc Ordinal(DescType ordinal) {
    return MakeValue(typeAbsoluteOrdinal, ordinal);
}
OwnedDesc Long(SInt32 value) {
    return MakeValue(typeSInt32, value);
}
OwnedDesc Text(const char16_t* text) {
    return MakeUnicode(text);
}
// Overloads the callback of the same name. The parameter types keep them apart, also where the
// callback's address is taken.
OwnedDesc Compare(DescType comparison, OwnedDesc obj1, OwnedDesc obj2) {
    OwnedDesc test;
    CreateCompDescriptor(comparison, obj1.get(), obj2.get(), false, test.get());
    return test;
}
OwnedDesc NameIs(DescType comparison, const char16_t* text) {
    return Compare(comparison, Property(pName), Text(text));
}
OwnedDesc Logic(DescType logic, std::vector<OwnedDesc> terms) {
    OwnedDesc list;
    AECreateList(nullptr, 0, false, list.get());
    for (OwnedDesc& term : terms) {
        // The list takes a copy of each term, so the vector can dispose its own on return.
        AEPutDesc(list.get(), 0, term.get());
    }
    OwnedDesc test;
    CreateLogicalDescriptor(list.get(), logic, false, test.get());
    return test;
}
template <typename... Terms>
OwnedDesc Logic(DescType logic, Terms... terms) {
    // Descriptors can only be moved, and a braced vector would copy them, so they are pushed one
    // at a time.
    std::vector<OwnedDesc> list;
    (list.push_back(std::move(terms)), ...);
    // Calls the vector overload and not itself, because a plain function wins over a template that
    // matches equally well.
    return Logic(logic, std::move(list));
}
// A container left out is the null descriptor, which is the root that holds the tasks.
OwnedDesc EveryTaskWhere(OwnedDesc test, OwnedDesc container = OwnedDesc()) {
    return Spec(cTask, std::move(container), formTest, std::move(test));
}
// "first task whose ...": a position over a test of the same class.
OwnedDesc TaskWhere(OwnedDesc index, OwnedDesc test) {
    // The test specifier becomes the container of the position, so the index counts matches and
    // not tasks.
    return Spec(cTask, EveryTaskWhere(std::move(test)), formAbsolutePosition, std::move(index));
}

// The names of the nodes a token stands for, in order.
std::vector<std::string> Names(const AEDesc& token) {
    std::vector<std::string> names;
    if (token.descriptorType == typeAEList) {
        SInt32 count = 0;
        AECountItems(&token, &count);
        for (SInt32 i = 1; i <= count; ++i) {
            OwnedDesc item;
            AEGetNthDesc(&token, i, typeWildCard, nullptr, item.get());
            // Assumes that list items are node tokens, whose data is the node's index.
            names.push_back(kTree[static_cast<std::size_t>(item.As<SInt32>())].name);
        }
        return names;
    }
    if (token.descriptorType == typeNodeToken) {
        SInt32 node = 0;
        AEGetDescData(&token, &node, sizeof node);
        names.push_back(kTree[static_cast<std::size_t>(node)].name);
    }
    return names;
}

// Installs the callbacks for each test and checks at the end that no token is left alive.
class Resolve : public testing::Test {
protected:
    void SetUp() override {
        sLiveTokens = 0;
        // The object support must be initialized before accessors and callbacks are installed.
        ASSERT_EQ(AEObjectInit(), noErr);
        // Wildcards for both the class and the container send every step of a resolution through
        // the one accessor.
        ASSERT_EQ(AEInstallObjectAccessor(typeWildCard, typeWildCard, Accessor, nullptr, false),
                  noErr);
        ASSERT_EQ(AESetObjectCallbacks(::Compare, Count, DisposeToken, nullptr, nullptr, nullptr,
                                       nullptr),
                  noErr);
    }
    void TearDown() override {
        AERemoveObjectAccessor(typeWildCard, typeWildCard, Accessor, false);
        // The callbacks are global to the process, so they are cleared for later tests.
        AESetObjectCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(sLiveTokens, 0);
    }

    // The names the specifier resolves to, or the status when it fails.
    static OSErr Run(const OwnedDesc& spec, std::vector<std::string>& names) {
        // Not an OwnedDesc, since a token has to go through AEDisposeToken for the live count to
        // fall.
        AEDesc token{typeNull, nullptr};
        // kAEIDoMinimum says that the program supports neither whose tests nor marking, so the
        // manager does that work itself.
        const OSErr status = AEResolve(spec.get(), kAEIDoMinimum, &token);
        if (status == noErr) {
            // The names are read before the token is disposed, as its data is gone afterwards.
            names = Names(token);
            AEDisposeToken(&token);
        }
        return status;
    }
};

// Holds a function that builds the specifier and not the specifier itself, since descriptors
// cannot be copied into the table.
struct WhoseCase {
    const char* name;
    std::function<OwnedDesc()> spec;
    OSErr status;
    std::vector<std::string> names;
};

const std::vector<std::string> kNone;

// Expected names follow the order of the tasks. Containing "abc" matches abcabc, ABC and zabcz,
// since case is ignored; the middle of the three is ABC, -1 gives zabcz, and 4 is past the end. A
// test without matches gives an empty list and succeeds, but asking for the first of no matches is
// an error. A term that is no test fails only if it is evaluated.
const WhoseCase kWhose[] = {
    {"Equal", [] { return EveryTaskWhere(NameIs(kAEEquals, u"abc")); }, noErr, {"ABC"}},
    {"Contains",
     [] { return EveryTaskWhere(NameIs(kAEContains, u"abc")); },
     noErr,
     {"abcabc", "ABC", "zabcz"}},
    {"BeginsWith",
     [] { return EveryTaskWhere(NameIs(kAEBeginsWith, u"abc")); },
     noErr,
     {"abcabc", "ABC"}},
    {"EndsWithSuffixThatAlsoOccursEarlier",
     [] { return EveryTaskWhere(NameIs(kAEEndsWith, u"abc")); },
     noErr,
     {"abcabc", "ABC"}},
    {"IntegerGreaterThan",
     [] { return EveryTaskWhere(Compare(kAEGreaterThan, Property(pPriority), Long(4))); },
     noErr,
     {"xyz", "zabcz"}},
    {"And",
     [] {
         // The first term holds for abcabc, ABC and zabcz, and the second for the two of priority
         // 3, which drops zabcz.
         return EveryTaskWhere(Logic(kAEAND, NameIs(kAEContains, u"abc"),
                                     Compare(kAEEquals, Property(pPriority), Long(3))));
     },
     noErr,
     {"abcabc", "ABC"}},
    {"Or",
     [] {
         // One name satisfies each term: xyz by its text, zabcz by its priority of 10.
         return EveryTaskWhere(Logic(kAEOR, NameIs(kAEEquals, u"xyz"),
                                     Compare(kAEEquals, Property(pPriority), Long(10))));
     },
     noErr,
     {"xyz", "zabcz"}},
    {"Not",
     [] { return EveryTaskWhere(Logic(kAENOT, NameIs(kAEContains, u"abc"))); },
     noErr,
     {"xyz"}},
    {"NotOfTwoTerms",
     [] {
         // NOT takes exactly one term, so two make a bad test even though each is sound by itself.
         return EveryTaskWhere(Logic(kAENOT, NameIs(kAEContains, u"a"), NameIs(kAEContains, u"b")));
     },
     errAEBadTestKey, kNone},
    {"UnknownLogic", [] { return EveryTaskWhere(Logic('XOR ', NameIs(kAEContains, u"a"))); },
     errAENoSuchLogical, kNone},
    {"FirstMatchIsTheFirstTask",
     [] { return TaskWhere(Ordinal(kAEFirst), NameIs(kAEContains, u"abc")); },
     noErr,
     {"abcabc"}},
    {"FirstMatchIsAMiddleTask",
     [] { return TaskWhere(Long(1), NameIs(kAEEquals, u"xyz")); },
     noErr,
     {"xyz"}},
    {"MiddleMatch",
     [] { return TaskWhere(Ordinal(kAEMiddle), NameIs(kAEContains, u"abc")); },
     noErr,
     {"ABC"}},
    {"LastMatchByNegativeIndex",
     [] { return TaskWhere(Long(-1), NameIs(kAEContains, u"abc")); },
     noErr,
     {"zabcz"}},
    {"IndexPastTheMatches", [] { return TaskWhere(Long(4), NameIs(kAEContains, u"abc")); },
     errAENoSuchObject, kNone},
    {"FirstOfNoMatch", [] { return TaskWhere(Ordinal(kAEFirst), NameIs(kAEEquals, u"none")); },
     errAENoSuchObject, kNone},
    {"NestedSubtasksOfAWhoseMatch",
     [] {
         // The container is itself a whose match: the subtasks of xyz are nodes 6 and 7, and both
         // names begin with "ab".
         return Spec(cSubtask, TaskWhere(Ordinal(kAEFirst), NameIs(kAEEquals, u"xyz")), formTest,
                     NameIs(kAEBeginsWith, u"ab"));
     },
     noErr,
     {"abc", "abd"}},
    {"TestOnASubtaskOfTheExamined",
     [] {
         // The first subtasks of the four tasks are x1, abc, q and ab, so only xyz passes.
         OwnedDesc firstSubtask =
             Spec(cSubtask, Examined(), formAbsolutePosition, Ordinal(kAEFirst));
         return EveryTaskWhere(
             Compare(kAEEquals, Property(pName, std::move(firstSubtask)), Text(u"abc")));
     },
     noErr,
     {"xyz"}},
    {"NoMatchIsAnEmptyList", [] { return EveryTaskWhere(NameIs(kAEEquals, u"none")); }, noErr,
     kNone},
    {"RealNumberComparisonIsNotHandled",
     [] {
         // The weight token is made without trouble, and it is Compare that declines it; its
         // status becomes the result of the request.
         return EveryTaskWhere(Compare(kAEGreaterThan, Property(pWeight),
                                       MakeValue(typeIEEE64BitFloatingPoint, 1.2)));
     },
     errAEEventNotHandled, kNone},
    {"TestThatIsNoTest", [] { return EveryTaskWhere(Long(1)); }, errAEBadTestKey, kNone},
    // A faulty part of a test answers only when a candidate reaches it.
    {"FaultyTermAfterAFalseAndTermIsNotRead",
     [] { return EveryTaskWhere(Logic(kAEAND, NameIs(kAEEquals, u"none"), Long(1))); }, noErr,
     kNone},
    {"TestThatIsNoTestOverNoElements",
     [] {
         // Task 1 is abcabc and its first subtask is x1, which has no children. With nothing to
         // examine, the faulty test is not reached.
         OwnedDesc leaf = Spec(cSubtask, Spec(cTask, OwnedDesc(), formAbsolutePosition, Long(1)),
                               formAbsolutePosition, Long(1));
         return Spec(cSubtask, std::move(leaf), formTest, Long(1));
     },
     noErr, kNone},
    {"MissingObjectInAnOperand",
     [] {
         // Task ABC has a single subtask, so its second does not exist. The whole request then
         // fails, and the match already found at xyz is not returned.
         OwnedDesc secondSubtask = Spec(cSubtask, Examined(), formAbsolutePosition, Long(2));
         return EveryTaskWhere(
             Compare(kAEEquals, Property(pName, std::move(secondSubtask)), Text(u"abd")));
     },
     errAENoSuchObject, kNone},
    {"WhoseInsideAnOperand",
     [] {
         // Looks up a whose match while another test is running. The last subtask beginning with
         // "ab" is abc for abcabc, abd for xyz and ab for zabcz.
         OwnedDesc lastAb =
             Spec(cSubtask, Spec(cSubtask, Examined(), formTest, NameIs(kAEBeginsWith, u"ab")),
                  formAbsolutePosition, Ordinal(kAELast));
         // ABC has only the subtask q, so its second term would fail with a missing object. The
         // first term is already true there, and OR must stop before reading it.
         return EveryTaskWhere(
             Logic(kAEOR, NameIs(kAEEquals, u"ABC"),
                   Compare(kAEEquals, Property(pName, std::move(lastAb)), Text(u"abd"))));
     },
     noErr,
     {"xyz", "ABC"}},
};

TEST_F(Resolve, WhoseClauses) {
    for (const WhoseCase& c : kWhose) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        EXPECT_EQ(Run(c.spec(), names), c.status);
        // A failed run leaves the names untouched and so empty, which is why failing rows list
        // kNone.
        EXPECT_EQ(names, c.names);
        // Checked after each row as well as in TearDown, so that the trace names the row that lost
        // a token.
        EXPECT_EQ(sLiveTokens, 0);
    }
}

// Specifiers without a test reach the accessor as they are, and its own refusals come back as the
// result.
TEST_F(Resolve, KeyFormsGoToTheAccessor) {
    std::vector<std::string> names;
    EXPECT_EQ(Run(Spec(cTask, OwnedDesc(), formAbsolutePosition, Long(-1)), names), noErr);
    EXPECT_EQ(names, std::vector<std::string>{"zabcz"});
    // There are 4 tasks, so 5 is the first position out of range.
    EXPECT_EQ(Run(Spec(cTask, OwnedDesc(), formAbsolutePosition, Long(5)), names),
              errAENoSuchObject);
    // The accessor does not know names, and the manager does not search by name in its place.
    EXPECT_EQ(Run(Spec(cTask, OwnedDesc(), formName, Text(u"xyz")), names), errAEEventNotHandled);

    // The null descriptor is the root; anything else is no specifier.
    AEDesc token{typeNull, nullptr};
    const AEDesc root{typeNull, nullptr};
    EXPECT_EQ(AEResolve(&root, kAEIDoMinimum, &token), noErr);
    EXPECT_EQ(token.descriptorType, typeNull);
    EXPECT_EQ(AEResolve(MakeText(typeChar, "task").get(), kAEIDoMinimum, &token),
              errAENotAnObjSpec);

    // With no accessor installed the error is a different one from an accessor that declines. The
    // second removal in TearDown then finds nothing, and its status is ignored.
    AERemoveObjectAccessor(typeWildCard, typeWildCard, Accessor, false);
    EXPECT_EQ(Run(Spec(cTask, OwnedDesc(), formAbsolutePosition, Long(1)), names),
              errAEAccessorNotFound);
}

} // namespace
