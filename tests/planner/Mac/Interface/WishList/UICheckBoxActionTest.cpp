// Ticking a task in a list runs the user's completed-task script: once per
// do and redo, never on undo, never for a glyph, and not at all once the
// list that was clicked has gone.
#include "WishListFixture.h"

#include "Mac/Interface/WishList/UICheckBoxAction.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using Vantrell::Merrow::Interface::WishList;

using TestSupport::WishListFixture;

namespace {

class UICheckBoxActionTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        std::filesystem::create_directories(PathOf("Merrow"));
        const auto script =
            Write("Merrow/Actions.scpt", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        mData.reset();
        ScratchFolder::TearDown();
    }

    // The script's runs so far, one "completedtask <ID>" line each.
    std::string Calls() { return Read(PathOf("Merrow/calls")); }
    static std::string Call(const Wish& wish) {
        return "completedtask " + std::to_string(wish.GetWishID()) + "\n";
    }

    std::optional<ScopedEnvironment> mData;
};

} // namespace

TEST_F(UICheckBoxActionTest, DoAndRedoRunTheScriptAndUndoDoesNot) {
    WishListFixture f("A1 B1");
    const Wish a = f["A"];
    ActionQueue& queue = f.Data().GetActionQueue();
    f.Click(f.WidgetPoint(a, WishList::kCheckBox));
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(Calls(), Call(a));
    MacFramework::String name;
    ASSERT_TRUE(queue.CurrentUndoActionName(name));
    EXPECT_EQ(name.to_utf8(), "Check Box");
    queue.Undo();
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(Calls(), Call(a)) << "undo runs nothing";
    queue.Redo();
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(Calls(), Call(a) + Call(a));
    // Unticking is a check-off too.
    f.Click(f.WidgetPoint(a, WishList::kCheckBox));
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(Calls(), Call(a) + Call(a) + Call(a));
}

TEST_F(UICheckBoxActionTest, AGlyphIsNotTicked) {
    WishListFixture f("A1");
    const Wish a = f["A"];
    a->SetDueFlag(kDueFlagSkipped);
    f.Click(f.WidgetPoint(a, WishList::kCheckBox));
    EXPECT_FALSE(a->IsDone());
    EXPECT_EQ(Calls(), "");
}

// The step outlives the list in the undo queue: redoing it then changes the
// task but runs no script for a list that is not there.
TEST_F(UICheckBoxActionTest, ARedoAfterTheListWentRunsNothing) {
    WishListFixture f("A1");
    const Wish a = f["A"];
    DesktopContext& context = f.mDocument->GetDataSet();
    {
        WishList other(f.mWindow->GetRootControl(), *f.mDocument,
                       std::make_unique<TestSupport::ExistingWishCursor>(context), *f.mBar);
        context.Perform(MacFramework::String::UTF8("Check Box"),
                        std::make_unique<WishList::UICheckBoxAction>(context, a, other));
        EXPECT_EQ(Calls(), Call(a));
    }
    context.GetActionQueue().Undo();
    context.GetActionQueue().Redo();
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(Calls(), Call(a));
}
