// The dragged-task reader: which drags hold a task, and of which data set.
#include "Mac/Interface/Outline/MWDragData.h"

#include "Engine/WishRecord.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Platform/ErrorCodeException.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <cstdint>

using Vantrell::Merrow::Interface::MWDragData;
using Vantrell::Merrow::Interface::WishDragRecord;

namespace {
// Fills drags by hand and checks what MWDragData makes of them: one live task is accepted, text
// alone or two tasks are not, and a deleted task or malformed data still counts as a task but
// cannot be fetched. TestDrag disposes of its drag when it goes out of scope and cannot be copied,
// since two owners would dispose of it twice.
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

void AddText(DragRef drag, DragItemRef item) {
    const char text[] = "B\r";
    // The size of 2 leaves out the terminating zero of the array.
    ASSERT_EQ(AddDragItemFlavor(drag, item, 'TEXT', text, 2, 0), noErr);
}
} // namespace

TEST(MWDragData, FindsATaskOfItsOwnDataSetOnly) {
    DesktopContext context(false);
    DesktopContext other(false);
    TestSupport::OutlineFixture outline(context, "A1 B2");
    TestSupport::OutlineFixture elsewhere(other, "X1");

    TestDrag drag;
    AddText(drag, 1);
    // Uses the same item number as the text, so the drag holds one item in two flavours.
    WishDragRecord(outline["B"]).AddToDrag(drag, 1);
    const MWDragData data(drag);
    EXPECT_TRUE(data.IsWish());
    EXPECT_EQ(data.GetWish(), outline["B"]);
    EXPECT_TRUE(data.IsWishFromContext(context));
    // A task of another open document is a task, but not one to move here.
    EXPECT_FALSE(data.IsWishFromContext(other));
}

TEST(MWDragData, RefusesDragsThatAreNotOneLiveTask) {
    DesktopContext context(false);
    TestSupport::OutlineFixture outline(context, "A1 B1");

    TestDrag text;
    AddText(text, 1);
    TestDrag two;
    WishDragRecord(outline["A"]).AddToDrag(two, 1);
    WishDragRecord(outline["B"]).AddToDrag(two, 2);
    TestDrag gone;
    WishDragRecord(outline["B"]).AddToDrag(gone, 1);
    TestDrag misshapen;
    const std::uint8_t address[4] = {1, 2, 3, 4};
    ASSERT_EQ(AddDragItemFlavor(misshapen, 1, 'Wish', address, 4, 0), noErr);
    // Deleted only after the drags were filled, so they hold a task that was alive when it was
    // added.
    outline["B"]->DeleteSection(false);

    EXPECT_FALSE(MWDragData(text).IsWish());
    EXPECT_FALSE(MWDragData(two).IsWish());
    EXPECT_FALSE(MWDragData(two).IsWishFromContext(context));
    // Still offers the flavour, so a text view refuses it, but the outline
    // has nothing to move.
    EXPECT_TRUE(MWDragData(gone).IsWish());
    EXPECT_FALSE(MWDragData(gone).IsWishFromContext(context));
    EXPECT_TRUE(MWDragData(misshapen).IsWish());
    EXPECT_FALSE(MWDragData(misshapen).IsWishFromContext(context));
    // The conversions give the list one element type and avoid copying a TestDrag.
    for (DragRef drag : {DragRef(gone), DragRef(misshapen), DragRef(text)}) {
        try {
            MWDragData(drag).GetWish();
            ADD_FAILURE() << "no task expected";
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), dragNotAcceptedErr);
        }
    }
}
