// The outline panel on a real screen, over the sample document with the
// clock pinned, a section collapsed and a task selected. A second picture
// shows a task dragged over the outline: the drag highlight.
#include "Mac/Interface/Outline/OutlinePanel.h"

#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"

#include <memory>

using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::OutlinePanel;
using Vantrell::Merrow::Interface::WishDragRecord;

namespace {

class OutlinePictures : public TestSupport::ScreenPictureTest<OutlinePanel> {
protected:
    void SetUp() override {
        ShowPanel();
        if (IsSkipped()) {
            return;
        }
        ShowWindowOnScreen();
    }

    // The shown row at the position, from 0.
    Wish Row(int position) {
        const std::unique_ptr<WishCursor> cursor = mPanel->GetOutline().GetCursor()->Clone();
        cursor->GotoFirst();
        for (int i = 0; i < position && cursor->IsCursorValid(); ++i) {
            cursor->Next();
        }
        return cursor->IsCursorValid() ? cursor->GetWish() : Wish();
    }
    // The first shown task with subtasks at or after the position.
    Wish SectionFrom(int position) {
        for (int i = position; Wish wish = Row(i); ++i) {
            if (wish->HasExistingChildren()) {
                return wish;
            }
        }
        return Wish();
    }
};

} // namespace

TEST_F(OutlinePictures, ASectionCollapsedAndATaskSelected) {
    Outline& outline = mPanel->GetOutline();
    const Wish section = SectionFrom(3);
    ASSERT_TRUE(section);
    outline.GetWishVisibility().CollapseExpand(section);
    outline.CompleteRefresh();
    mDocument->GetDataSet().Select(Row(2));
    EXPECT_EQ(Compare("outline"), 0);
}

TEST_F(OutlinePictures, ATaskDraggedOverTheOutline) {
    Outline& outline = mPanel->GetOutline();
    const Wish section = SectionFrom(3);
    ASSERT_TRUE(section);
    outline.GetWishVisibility().CollapseExpand(section);
    outline.CompleteRefresh();
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    WishDragRecord(Row(1)).AddToDrag(drag, 1);
    ASSERT_TRUE(outline.DragIsAcceptable(drag));
    outline.DragEnter(drag);
    EXPECT_EQ(Compare("outline-drag"), 0);
    outline.DragLeave(drag);
    DisposeDrag(drag);
}
