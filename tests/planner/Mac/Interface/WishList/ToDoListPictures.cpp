// The To Do list panel on a real screen, over the sample document with the
// clock pinned. A second picture shows a long name being edited across
// several lines and the glyphs of a postponed and a skipped task.
#include "Mac/Interface/WishList/ToDoListPanel.h"

#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"

#include <memory>

using Vantrell::Merrow::Interface::ToDoListPanel;

namespace {

class ToDoListPictures : public TestSupport::ScreenPictureTest<ToDoListPanel> {
protected:
    void SetUp() override {
        ShowPanel();
        if (IsSkipped()) {
            return;
        }
        mPanel->GetLockToggle().SetIsLocked(false);
        mPanel->Update();
        ShowWindowOnScreen();
    }

    // The listed task at the position, from 0.
    Wish Listed(int position) {
        const std::unique_ptr<WishCursor> cursor = mPanel->GetWishList().GetCursor()->Clone();
        cursor->GotoFirst();
        for (int i = 0; i < position && cursor->IsCursorValid(); ++i) {
            cursor->Next();
        }
        return cursor->IsCursorValid() ? cursor->GetWish() : Wish();
    }
};

} // namespace

TEST_F(ToDoListPictures, TheScreenShowsThePanelOverTheSampleDocument) {
    ASSERT_NE(mPanel->CountElements('Task'), 0);
    EXPECT_EQ(Compare("todo-list"), 0);
}

TEST_F(ToDoListPictures, AWrappedNameBeingEditedAndTheGlyphs) {
    const Wish postponed = Listed(1);
    const Wish skipped = Listed(2);
    ASSERT_TRUE(postponed && skipped);
    mPanel->GetLockToggle().SetIsLocked(true);
    postponed->SetDueFlag(kDueFlagPostponed);
    skipped->SetDueFlag(kDueFlagSkipped);
    const Wish edited = Listed(0);
    edited->SetName(MacFramework::String::UTF8(
        "Sort the receipts of the whole year by month before the accountant calls back"));
    mPanel->GetWishList().SelectAndShowField(edited);
    EXPECT_EQ(Compare("todo-list-editing"), 0);
}
