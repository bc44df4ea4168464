/*
 * Serves a small in-memory outline of rows to object-model requests. TestApplication owns the
 * top-level rows and finds 'Task' elements by index, name or identifier; a hit is wrapped in a new
 * TestTask, which finds its 'SubT' children by index or name in the same way. A TestTask holds
 * only references, so the application and the row must outlive it; the rows sit in a std::list,
 * where adding others does not move them. Element classes, properties and events without a case
 * here go on to the base Object.
 */
#include "ScriptableOutline.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

#include <iterator>
#include <stdexcept>

namespace ObjectModelTest {

using namespace AppleEventWrappers;

// Shared by all applications in the process and not reset here, so a reader must compare with an
// earlier value.
int TestTask::sLive = 0;
std::vector<std::uint64_t> TestTask::sCommanded;

namespace {

// The index counts from zero: with the four starting rows, 0 to 3 give a row, while 4 and -1 give
// null.
Row* AtIndex(std::list<Row>& rows, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) {
        return nullptr;
    }
    return &*std::next(rows.begin(), index);
}

// The first match in list order wins, which matters for created rows, as they all start out with
// the name "New Task".
Row* Named(std::list<Row>& rows, const MacFramework::String& name) {
    for (Row& row : rows) {
        if (MacFramework::String::UTF8(row.name) == name) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

TestApplication::TestApplication() {
    // Identifiers start at 1, because a buddy of 0 means none, and stay below 100, where mNextID
    // starts, so a created row cannot collide with these.
    Row first{1, "abcabc", 5, true, 0.5, {}, 0};
    first.children.push_back({11, "alpha", 1, false, 0, {}, 0});
    first.children.push_back({12, "beta", 2, true, 0, {}, 0});
    first.children.push_back({13, "alphabet", 3, false, 0, {}, 0});
    Row third{3, "abc", -2, true, 0.25, {}, 0};
    third.children.push_back({31, "alpine", 4, false, 0, {}, 0});
    mRows.push_back(std::move(first));
    mRows.push_back({2, "xyz", 7, false, 1.5, {}, 0});
    mRows.push_back(std::move(third));
    mRows.push_back({4, "Zab c", 2147483647, false, 0, {}, 0});
}

std::int32_t TestApplication::CountElements(std::uint32_t elementClass) {
    if (elementClass != 'Task') {
        return Object::CountElements(elementClass);
    }
    return static_cast<std::int32_t>(mRows.size());
}

Object* TestApplication::FindElementByIndex(std::uint32_t elementClass, std::int32_t index) {
    Row* row = elementClass == 'Task' ? AtIndex(mRows, index) : nullptr;
    return row != nullptr ? new TestTask(*this, *row) : nullptr;
}

Object* TestApplication::FindElementByName(std::uint32_t elementClass,
                                           const MacFramework::String& name) {
    Row* row = elementClass == 'Task' ? Named(mRows, name) : nullptr;
    return row != nullptr ? new TestTask(*this, *row) : nullptr;
}

Object* TestApplication::FindElementByID(std::uint32_t elementClass, const AEDesc* id) {
    Row* row = elementClass == 'Task' ? FindRow(ParseUniqueID(id)) : nullptr;
    return row != nullptr ? new TestTask(*this, *row) : nullptr;
}

Object* TestApplication::CreateElement(std::uint32_t elementClass, std::uint32_t position,
                                       AEDesc*) {
    if (elementClass != 'Task') {
        return Object::CreateElement(elementClass, position, nullptr);
    }
    // Keeps the position exactly as it was passed, since the insertion below reduces it to start
    // or end.
    mLastPosition = position;
    Row row{mNextID++, "New Task", 0, false, 0, {}, 0};
    const bool atStart = position == kAEBeginning || position == kAEBefore;
    auto where = atStart ? mRows.begin() : mRows.end();
    return new TestTask(*this, *mRows.insert(where, std::move(row)));
}

// Searches the top level only: 3 finds "abc", but 11, a child of the first row, gives null. So
// does 0, as no row has that identifier.
Row* TestApplication::FindRow(std::uint64_t id) {
    for (Row& row : mRows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

TestTask::TestTask(TestApplication& application, Row& row)
    : mApplication(application)
    , mRow(row) {
    ++sLive;
}

TestTask::~TestTask() {
    --sLive;
}

// Names the row by its identifier in a null container, which stands for the application. A
// top-level row thus keeps its specifier when another is inserted in front of it, where an index
// would shift. The caller receives a duplicate and has to dispose of it.
void TestTask::CreateObjectSpecifier(AEDesc* specifier) const {
    Desc null(typeNull, nullptr, 0U);
    Desc id(FormatUniqueID(mRow.id));
    Desc made('Task', &null, formUniqueID, &id);
    ThrowIfError(AEDuplicateDesc(&made, specifier));
}

void TestTask::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    switch (code) {
    case 'pnam':
        stream << MacFramework::String::UTF8(mRow.name);
        return;
    case 'Valu':
        stream << mRow.value;
        return;
    case 'Comp':
        stream << mRow.done;
        return;
    case 'Rati':
        stream << mRow.ratio;
        return;
    case 'ID  ':
        stream << FormatUniqueID(mRow.id);
        return;
    default:
        Object::GetProperty(code, stream, requestedType);
    }
}

void TestTask::GetProperties(Stream& stream) {
    Object::GetProperties(stream);
    // Each key must be followed at once by its value. 'Bud ' has no case in GetProperty, so its
    // value is left to Object::GetProperty.
    for (const std::uint32_t code : {'ID  ', 'pnam', 'Comp', 'Bud '}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void TestTask::SetProperty(std::uint32_t code, const AEDesc* value) {
    switch (code) {
    case 'pnam':
        mRow.name = AEParameter<MacFramework::String, typeUnicodeText>(value).Get().to_utf8();
        return;
    case 'Bud ': {
        const ObjectReference buddy = AECoordinator::CoerceToObject(value);
        auto* task = dynamic_cast<TestTask*>(buddy.Get());
        // The cast also gives null for an empty reference. ThrowIfError has to leave the function
        // here, because task is dereferenced next.
        if (task == nullptr) {
            ThrowIfError(errAECoercionFail);
        }
        // Stores the identifier, not the object, since a TestTask lives only for a request.
        mRow.buddy = task->mRow.id;
        return;
    }
    default:
        Object::SetProperty(code, value);
    }
}

Object* TestTask::GetObjectProperty(std::uint32_t code) {
    if (code != 'Bud ') {
        return Object::GetObjectProperty(code);
    }
    // Looked up afresh on each call, so a buddy of 0, or one that is no longer a top-level row,
    // gives null.
    Row* buddy = mApplication.FindRow(mRow.buddy);
    return buddy != nullptr ? new TestTask(mApplication, *buddy) : nullptr;
}

std::int32_t TestTask::CountElements(std::uint32_t elementClass) {
    if (elementClass != 'SubT') {
        return Object::CountElements(elementClass);
    }
    return static_cast<std::int32_t>(mRow.children.size());
}

Object* TestTask::FindElementByIndex(std::uint32_t elementClass, std::int32_t index) {
    Row* row = elementClass == 'SubT' ? AtIndex(mRow.children, index) : nullptr;
    return row != nullptr ? new TestTask(mApplication, *row) : nullptr;
}

Object* TestTask::FindElementByName(std::uint32_t elementClass, const MacFramework::String& name) {
    Row* row = elementClass == 'SubT' ? Named(mRow.children, name) : nullptr;
    return row != nullptr ? new TestTask(mApplication, *row) : nullptr;
}

OSErr TestTask::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                               const AEDesc* event, AEDesc* reply) {
    if (eventClass != 'Dara') {
        return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
    }
    // Recorded before the switch, so commands that are refused, unknown or end in an exception are
    // listed too.
    sCommanded.push_back(mRow.id);
    switch (eventID) {
    case 'Noop':
        return noErr;
    case 'Refu':
        return errAEEventNotHandled;
    case 'Big ':
        // 65536 is 0x10000, one more than 16 bits can hold: cut down to an OSErr it would become
        // 0, which reads as noErr. There is no break after the throwing cases, so the call must
        // not return.
        ThrowErrorCodeException(ErrorCodeException::kUnknown, 65536);
    case 'Plai':
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    case 'Boom':
        throw std::runtime_error("not an error code");
    default:
        return Object::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
    }
}

} // namespace ObjectModelTest
