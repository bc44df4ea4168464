// The dragged-task record: its bytes, and a drop that finds the task or
// refuses a record whose data set or task has gone.
#include "Mac/Interface/WishList/WishDragRecord.h"

#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

using Vantrell::Merrow::Interface::WishDragRecord;

namespace {
// Runs the call and gives the code of the ErrorCodeException it throws; 0
// when it throws none.
template <typename F>
std::int32_t ErrorOf(F&& call) {
    try {
        call();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

// A drag of one item that the test fills.
class TestDrag {
public:
    TestDrag() { EXPECT_EQ(NewDrag(&mDrag), noErr); }
    ~TestDrag() { DisposeDrag(mDrag); }
    TestDrag(const TestDrag&) = delete;
    TestDrag& operator=(const TestDrag&) = delete;
    operator DragRef() const { return mDrag; }

private:
    DragRef mDrag = nullptr;
};

constexpr DragItemRef kItem = 1;
} // namespace

TEST(WishDragRecord, EncodesSerialThenTaskBigEndian) {
    const WishDragRecord record(0x0102030405060708ull, 0x1112131415161718ull);
    const std::array<std::uint8_t, 16> expected = {1,    2,    3,    4,    5,    6,    7,    8,
                                                   0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    EXPECT_EQ(record.Encode(), expected);
    EXPECT_EQ(WishDragRecord::Decode(expected.data(), expected.size()), record);
}

TEST(WishDragRecord, DecodeRefusesAnyOtherSize) {
    const std::uint8_t bytes[17] = {};
    for (std::size_t size : {std::size_t(0), std::size_t(8), std::size_t(15), std::size_t(17)}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ErrorOf([&] { WishDragRecord::Decode(bytes, size); }), dragNotAcceptedErr);
    }
}

TEST(WishDragRecord, ADropFindsTheDraggedTask) {
    DesktopContext context(false);
    TestSupport::OutlineFixture outline(context, "A1 B2 C1");
    TestDrag drag;
    WishDragRecord(outline["B"]).AddToDrag(drag, kItem);

    FlavorFlags flags = 0;
    ASSERT_EQ(GetFlavorFlags(drag, kItem, 'Wish', &flags), noErr);
    EXPECT_EQ(flags, FlavorFlags(flavorSenderOnly | flavorNotSaved));
    const WishDragRecord read = WishDragRecord::ReadFromDrag(drag, kItem);
    EXPECT_EQ(&read.FindContext(), &context);
    EXPECT_EQ(read.FindWish(), outline["B"]);
}

TEST(WishDragRecord, ADropRefusesAMissingOrMisshapenFlavour) {
    TestDrag missing;
    const std::uint8_t text[] = {'B'};
    ASSERT_EQ(AddDragItemFlavor(missing, kItem, 'TEXT', text, 1, 0), noErr);
    EXPECT_EQ(ErrorOf([&] { WishDragRecord::ReadFromDrag(missing, kItem); }), dragNotAcceptedErr);

    // Eight bytes, the size an address would have.
    TestDrag pointer;
    const std::uint8_t address[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(AddDragItemFlavor(pointer, kItem, 'Wish', address, 8, 5), noErr);
    EXPECT_EQ(ErrorOf([&] { WishDragRecord::ReadFromDrag(pointer, kItem); }), dragNotAcceptedErr);
}

TEST(WishDragRecord, ADropRefusesAClosedDataSet) {
    WishDragRecord record;
    {
        DesktopContext context(false);
        TestSupport::OutlineFixture outline(context, "A1");
        record = WishDragRecord(outline["A"]);
        EXPECT_EQ(Context::FindBySerial(record.GetSerial()), &context);
    }
    EXPECT_EQ(Context::FindBySerial(record.GetSerial()), nullptr);
    EXPECT_EQ(ErrorOf([&] { record.FindContext(); }), dragNotAcceptedErr);
    EXPECT_EQ(ErrorOf([&] { record.FindWish(); }), dragNotAcceptedErr);
    // A data set made afterwards, perhaps at the same address, is not the
    // one the drag named.
    DesktopContext later(false);
    EXPECT_NE(later.GetSerial(), record.GetSerial());
    EXPECT_EQ(Context::FindBySerial(record.GetSerial()), nullptr);
}

TEST(WishDragRecord, ADropRefusesATaskThatHasGone) {
    DesktopContext context(false);
    TestSupport::OutlineFixture outline(context, "A1 B2 C1 D1");
    const WishDragRecord underDeleted(outline["B"]);
    const WishDragRecord deleted(outline["C"]);
    const WishDragRecord destroyed(outline["D"]);
    outline["A"]->DeleteSection(false);
    outline["C"]->DeleteSection(false);
    outline["D"]->Destroy();
    for (const WishDragRecord* record : {&underDeleted, &deleted, &destroyed}) {
        SCOPED_TRACE(record->GetWishID());
        EXPECT_EQ(ErrorOf([&] { record->FindWish(); }), dragNotAcceptedErr);
    }
    EXPECT_EQ(ErrorOf([&] { WishDragRecord(context.GetSerial(), 0).FindWish(); }),
              dragNotAcceptedErr);
}

TEST(WishDragRecord, SerialsAreUniqueAcrossThreadsAndNeverZero) {
    constexpr int kThreads = 4;
    constexpr int kEach = 20;
    // The application's shared preferences are made on first use, here.
    const DesktopContext first(false);
    std::vector<std::vector<std::uint64_t>> serials(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&serials, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each made and destroyed at once, so a freed number would
                // come back at once if numbers were reused.
                DesktopContext context(false);
                serials[t].push_back(context.GetSerial());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::uint64_t> all;
    for (const auto& list : serials) {
        all.insert(list.begin(), list.end());
    }
    all.insert(first.GetSerial());
    EXPECT_EQ(all.size(), std::size_t(kThreads * kEach + 1));
    EXPECT_EQ(all.count(0), 0u);
}
