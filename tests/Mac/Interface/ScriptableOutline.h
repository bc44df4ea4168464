// A small scriptable class tree for the object-model tests: an application
// whose 'Task' elements are the top-level rows of an outline, each with a
// name, a number, a done flag, a ratio and 'SubT' child rows. Task objects
// are made for each request and count themselves, so that a test can see
// that every one made was freed.
#pragma once

#include "Interface/AppleEvents/AECoordinator.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace ObjectModelTest {

struct Row {
    std::uint64_t id = 0;
    std::string name;
    std::int32_t value = 0;
    bool done = false;
    double ratio = 0;
    std::list<Row> children;
    // Another top-level row's identifier, 0 for none.
    std::uint64_t buddy = 0;
};

class TestTask;

class TestApplication : public AppleEventWrappers::AECoordinator {
public:
    // Top-level rows "abcabc" (done; children "alpha", "beta", "alphabet"),
    // "xyz", "abc" (done; child "alpine") and "Zab c".
    TestApplication();

    std::uint32_t GetAppleEventObjectClass() const override { return 'capp'; }
    std::int32_t CountElements(std::uint32_t elementClass) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override;
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override;
    // A new top-level 'Task' at the beginning ('bgng', 'befo') or the end.
    Object* CreateElement(std::uint32_t elementClass, std::uint32_t position,
                          AEDesc* properties) override;

    Row* FindRow(std::uint64_t id);

    std::list<Row> mRows;
    std::uint32_t mLastPosition = 0;
    std::uint64_t mNextID = 100;
};

class TestTask : public AppleEventWrappers::LightweightObject {
public:
    TestTask(TestApplication& application, Row& row);
    ~TestTask() override;

    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override { return 'Task'; }
    // 'pnam' (utxt, settable), 'Valu' (long), 'Comp' (bool), 'Rati' (doub),
    // 'ID  ' (TEXT); 'Bud ' is an object-valued property (settable to a task).
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    Object* GetObjectProperty(std::uint32_t code) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override;
    // 'Dara' commands: 'Noop' answers 0, 'Refu' answers -1708 without
    // throwing, 'Big ' throws code 65536, 'Plai' throws -43, 'Boom' throws
    // something that is not an ErrorCodeException.
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

    Row& GetRow() const { return mRow; }

    static int sLive;
    static std::vector<std::uint64_t> sCommanded;

private:
    TestApplication& mApplication;
    Row& mRow;
};

} // namespace ObjectModelTest
