// Reference counting of records: lifetime through handles, assignment order,
// construction that hands out its own handles, and counts beyond 16 bits.
#include "Engine/RefcountedObject.h"
#include "Engine/RefcountedReference.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Counts its own destruction and may hold a handle to a following record.
class TestRecord : public RefcountedObject {
public:
    explicit TestRecord(int& destroyed)
        : mDestroyed(destroyed) {}
    ~TestRecord() override { ++mDestroyed; }

    int& mDestroyed;
    RefcountedReference<TestRecord> mNext;
};

using Handle = RefcountedReference<TestRecord>;

TEST(RefcountedReference, LastHandleDestroysTheRecord) {
    int destroyed = 0;
    Handle first(new TestRecord(destroyed));
    {
        Handle second = first;
        EXPECT_EQ(first->GetReferenceCount(), 2);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->GetReferenceCount(), 1);

    Handle moved = std::move(first);
    EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(moved->GetReferenceCount(), 1);
    moved = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(RefcountedReference, AssigningTheSameRecordChangesNothing) {
    int destroyed = 0;
    Handle handle(new TestRecord(destroyed));
    Handle& alias = handle;
    handle = alias;
    handle = handle.Get();
    handle = std::move(alias);
    EXPECT_EQ(handle->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(RefcountedReference, AssignmentTakesTheNewRecordBeforeReleasingTheOld) {
    int destroyed = 0;
    Handle cursor(new TestRecord(destroyed));
    cursor->mNext = new TestRecord(destroyed);
    // Releasing the first record releases its hold on the second; the
    // cursor must already hold the second by then.
    cursor = cursor->mNext;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(cursor->GetReferenceCount(), 1);
    cursor = Handle();
    EXPECT_EQ(destroyed, 2);
}

// The way a record read from a stream hands itself to code that makes and
// drops handles, and may then find the stream bad.
class StreamedRecord : public TestRecord {
public:
    StreamedRecord(int& destroyed, bool fail)
        : TestRecord(destroyed) {
        const SelfReference reading(*this);
        { Handle temporary(this); }
        if (fail)
            throw std::runtime_error("bad stream");
    }
};

TEST(RefcountedObject, RecordSurvivesHandlesMadeDuringItsOwnConstruction) {
    int destroyed = 0;
    auto* record = new StreamedRecord(destroyed, false);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(record->GetReferenceCount(), 0);
    Handle handle(record);
    handle = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(RefcountedObject, ConstructionThatThrowsDestroysTheRecordOnce) {
    int destroyed = 0;
    EXPECT_THROW(static_cast<void>(new StreamedRecord(destroyed, true)), std::runtime_error);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefcountedObject, CountGoesBeyondSixteenBits) {
    int destroyed = 0;
    std::vector<Handle> handles(40000, Handle(new TestRecord(destroyed)));
    EXPECT_EQ(handles.front()->GetReferenceCount(), 40000);
    handles.resize(1);
    EXPECT_EQ(destroyed, 0);
    handles.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefcountedObjectDeathTest, DestroyingAHeldRecordAsserts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int destroyed = 0;
    EXPECT_DEBUG_DEATH(
        {
            TestRecord record(destroyed);
            record.AddReference();
        },
        "handles still held");
}

} // namespace
