// The dialog of the calendar sync choices: pages, answers taken with the
// mouse, Back and Next/Sync, the default and cancel keys, the introductions
// and the triangle over the affected tasks.
#include "Mac/Interface/Sync/ICalSyncChoicesDialog.h"

#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

#include <Carbon/StaticControls.h>

#include <algorithm>
#include <vector>

namespace {

using Vantrell::Merrow::Interface::ICalSyncChoices;
using Vantrell::Merrow::Interface::ICalSyncChoicesDialog;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

// The sheet holds the edited groups, mChoices works out the questions from them and the document,
// and the dialog writes each clicked answer into mChosen of the matching question. Tests therefore
// check answers in mChoices rather than in the dialog. SetUp must keep its order: stored groups
// and synced tasks, then the sheet, then the edits, then the choices.
class ICalSyncChoicesDialogTest : public ICalSyncFixture {
protected:
    // Work's Report synced in "Work"; Home's Garden and Chores in "Home";
    // every group then undone: two questions, one task and two.
    void SetUp() override {
        ICalSyncFixture::SetUp();
        StoreGroup(1, {"cal-work"}, {"Work"});
        StoreGroup(2, {"cal-home"}, {"Home"});
        SyncedTask("Report", "cal-work");
        SyncedTask("Garden", "cal-home");
        SyncedTask("Chores", "cal-home");
        mSheet = OpenSheet();
        ICalSyncGroupView& view = mSheet->GetGroupView();
        // Groups are numbered from 1. They are emptied in place, so each stored pairing counts as
        // undone on both sides.
        for (long n = 1; n <= view.CountGroups(); ++n) {
            view.GetGroup(n).mCalendars.clear();
            view.GetGroup(n).mProjects.clear();
        }
        // Built only after the groups are emptied, since the questions come from how the sheet's
        // groups differ from the stored ones.
        mChoices.emplace(*mDocument, *mSheet);
        ASSERT_EQ(mChoices->GetAmbiguities().size(), 2U);
    }
    void TearDown() override {
        // The choices were built on the document and the sheet, so they go before the base fixture
        // closes the window.
        mChoices.reset();
        ICalSyncFixture::TearDown();
    }
    // A dialog shown without its modal loop, for clicking around.
    ICalSyncChoicesDialog& Show() {
        // Made with new and shown without blocking; each test that uses Show ends it with Close.
        auto* dialog = new ICalSyncChoicesDialog(*mDocument, *mSheet, *mChoices);
        dialog->InitialDisplay(kWindowCenterOnMainScreen, true);
        mDriver.Pump();
        mDialog = dialog;
        return *dialog;
    }
    void Click(MacFramework::Control& control) {
        mDriver.Click(control.GetControlRef(), CGPointMake(8, 8));
        mDriver.Pump();
    }
    // Opens or closes the triangle and lets the window's resize run out.
    void Toggle(ICalSyncChoicesDialog& dialog) {
        Click(dialog.GetTriangle());
        // The resize runs on the timer, and Click only pumps events, so the clock is moved on by
        // the whole duration for the window to reach its final height.
        mDriver.AdvanceClock(Vantrell::Interface::CollapsibleLayout::kResizeDuration);
    }
    static std::string Text(MacFramework::Control& text) {
        CFStringRef copied = HIViewCopyText(text.GetControlRef());
        // The copied string comes with a reference that the caller owns; AlreadyRetained takes it
        // over instead of adding another.
        const std::string result = MacFramework::String::AlreadyRetained(copied).to_utf8();
        return result;
    }
    static std::string Title(MacFramework::Control& control) {
        return control.GetTitle().to_utf8();
    }
    short ContentHeight(ICalSyncChoicesDialog& dialog) {
        Rect content{};
        dialog.GetWindowBounds(kWindowContentRgn, &content);
        return static_cast<short>(content.bottom - content.top);
    }

    ICalSyncSettingsSheet* mSheet = nullptr;
    // Optional because it can only be built once SetUp has the document and the edited sheet.
    std::optional<ICalSyncChoices> mChoices;
    ICalSyncChoicesDialog* mDialog = nullptr;
};

TEST_F(ICalSyncChoicesDialogTest, PagesWalkForwardAndBackKeepingTheAnswers) {
    ICalSyncChoicesDialog& dialog = Show();
    EXPECT_FALSE(dialog.GetBackButton().IsEnabled());
    EXPECT_FALSE(dialog.GetNextButton().IsEnabled());
    EXPECT_EQ(Title(dialog.GetNextButton()), "Next");
    // One task, then two: the singular and the plural introduction.
    const std::string singular =
        ICalSyncChoicesDialog::Page::FormatIntroduction(mChoices->GetAmbiguities()[0]).to_utf8();
    const std::string plural =
        ICalSyncChoicesDialog::Page::FormatIntroduction(mChoices->GetAmbiguities()[1]).to_utf8();
    EXPECT_EQ(
        singular.rfind("One task synced with the calendar “Work” belongs to the project “Work”", 0),
        0U)
        << singular;
    EXPECT_EQ(
        plural.rfind("2 tasks synced with the calendar “Home” belong to the project “Home”", 0), 0U)
        << plural;

    auto& first = dialog.GetPage(0).GetAnswers();
    ASSERT_EQ(first.size(), 3U) << "answers 4, 8 and 16";
    // The answers stand in the order 4, 8, 16, so index 1 deletes from the project and index 2,
    // used on the second page, keeps both.
    Click(*first[1]);
    EXPECT_EQ(mChoices->GetAmbiguities()[0].mChosen, ICalSyncChoices::kDeleteFromProject);
    EXPECT_TRUE(dialog.GetNextButton().IsEnabled());
    Click(dialog.GetNextButton());
    EXPECT_EQ(dialog.GetPages().GetCurrentPage(), 1);
    EXPECT_EQ(Title(dialog.GetNextButton()), "Sync");
    // The answer on the first page does not count for the second: each page needs its own before
    // the button goes on.
    EXPECT_FALSE(dialog.GetNextButton().IsEnabled());
    // Answered before going back, so that the check at the end shows the second page's answer also
    // survives the walk.
    Click(*dialog.GetPage(1).GetAnswers()[2]);
    Click(dialog.GetBackButton());
    EXPECT_EQ(dialog.GetPages().GetCurrentPage(), 0);
    EXPECT_TRUE(dialog.GetNextButton().IsEnabled()) << "the earlier answer stays";
    Click(dialog.GetNextButton());
    EXPECT_EQ(mChoices->GetAmbiguities()[0].mChosen, ICalSyncChoices::kDeleteFromProject);
    EXPECT_EQ(mChoices->GetAmbiguities()[1].mChosen, ICalSyncChoices::kKeepBoth);
    dialog.Close();
}

TEST_F(ICalSyncChoicesDialogTest, APressDraggedOutOfAnAnswerChoosesNothing) {
    ICalSyncChoicesDialog& dialog = Show();
    ICalSyncChoicesDialog::Answer& answer = *dialog.GetPage(0).GetAnswers()[0];
    // The press starts inside the answer and moves within it, then is let go 300 points above its
    // top edge. Only the release outside should undo the press.
    mDriver.Drag(answer.GetControlRef(),
                 {CGPointMake(10, 10), CGPointMake(12, 12), CGPointMake(10, -300)});
    // Zero stands for a question not yet answered.
    EXPECT_EQ(mChoices->GetAmbiguities()[0].mChosen, 0U);
    EXPECT_FALSE(answer.IsPressed());
    EXPECT_FALSE(dialog.GetNextButton().IsEnabled());
    dialog.Close();
}

TEST_F(ICalSyncChoicesDialogTest, TheTriangleGrowsTheWindowByTheListThatFollowsThePage) {
    ICalSyncChoicesDialog& dialog = Show();
    const short closed = ContentHeight(dialog);
    // The list's text is already filled in while the triangle is closed.
    EXPECT_EQ(Text(dialog.GetAffectedText()), "• Report\n");
    Toggle(dialog);
    EXPECT_TRUE(dialog.GetTriangle().IsOpen());
    EXPECT_EQ(Title(dialog.GetTriangle()), "Hide affected records");
    EXPECT_GE(ContentHeight(dialog), closed + 150);
    // Next stays disabled until the page has an answer, so without this click the dialog would not
    // turn to the second page.
    Click(*dialog.GetPage(0).GetAnswers()[0]);
    Click(dialog.GetNextButton());
    EXPECT_EQ(Text(dialog.GetAffectedText()), "• Garden\n• Chores\n");
    Toggle(dialog);
    EXPECT_EQ(Title(dialog.GetTriangle()), "Show affected records");
    EXPECT_EQ(ContentHeight(dialog), closed);
    dialog.Close();
}

// The window grows and shrinks over a few frames of the timer, each nearer
// the new height than the last, and ends exactly there; the list shows once
// the window has its room. Opening again while it shrinks turns it round
// from where it is.
TEST_F(ICalSyncChoicesDialogTest, TheWindowResizesInFramesThatRunToTheNewHeight) {
    using Vantrell::Interface::CollapsibleLayout;
    ICalSyncChoicesDialog& dialog = Show();
    CollapsibleLayout& panel = dialog.GetAffectedPanel();
    const short closed = ContentHeight(dialog);
    // Runs the resize frame by frame; the heights it went through.
    auto frames = [&] {
        // The height before the first frame goes in first, so the result has one entry more than
        // the frames that ran.
        std::vector<short> heights{ContentHeight(dialog)};
        // The limit of 100 ends the loop if a resize never finishes; the checks on the final state
        // then fail instead of the test hanging.
        for (int frame = 0; panel.IsResizing() && frame < 100; ++frame) {
            mDriver.AdvanceClock(CollapsibleLayout::kResizeDuration /
                                 CollapsibleLayout::kResizeFrames);
            heights.push_back(ContentHeight(dialog));
        }
        return heights;
    };
    Click(dialog.GetTriangle());
    // The click alone does not move the clock, so no frame has run yet.
    EXPECT_EQ(ContentHeight(dialog), closed) << "not at once";
    EXPECT_EQ(panel.GetState(), CollapsibleLayout::kExpanding);
    const std::vector<short> growing = frames();
    EXPECT_EQ(panel.GetState(), CollapsibleLayout::kExpanded);
    const short open = growing.back();
    EXPECT_GE(open, closed + 150);
    // Four heights are the starting one and at least three frames.
    EXPECT_GE(growing.size(), 4U);
    EXPECT_TRUE(std::is_sorted(growing.begin(), growing.end()))
        << ::testing::PrintToString(growing);
    // Sorted alone would allow equal neighbours. With none of those either, every height is
    // greater than the one before.
    EXPECT_EQ(std::adjacent_find(growing.begin(), growing.end()), growing.end())
        << "every frame moves";

    Click(dialog.GetTriangle());
    const std::vector<short> shrinking = frames();
    EXPECT_EQ(shrinking.back(), closed);
    // Read from the back, the heights must rise, so the window never grows on the way: 500, 430,
    // 350 reads as 350, 430, 500.
    EXPECT_TRUE(std::is_sorted(shrinking.rbegin(), shrinking.rend()));
    EXPECT_EQ(panel.GetState(), CollapsibleLayout::kCollapsed);

    Click(dialog.GetTriangle());
    // Half the duration stops the window partway through opening, and the next click has to
    // reverse it there.
    mDriver.AdvanceClock(CollapsibleLayout::kResizeDuration / 2);
    const short halfway = ContentHeight(dialog);
    Click(dialog.GetTriangle());
    // The turn must not jump to either end: the height stays until the clock moves again.
    EXPECT_EQ(ContentHeight(dialog), halfway);
    const std::vector<short> back = frames();
    EXPECT_EQ(back.back(), closed);
    EXPECT_TRUE(std::is_sorted(back.rbegin(), back.rend()));

    // A resize to the height the window has is no animation.
    panel.ResizeWindow(closed);
    EXPECT_FALSE(panel.IsResizing());
    dialog.Close();
}

TEST_F(ICalSyncChoicesDialogTest, TheKeysCancelAndSyncOnlyWhenAnswered) {
    // Escape cancels.
    mDriver.OnNextModalLoop([this](WindowRef) { mDriver.PressKey(kVK_Escape, 0x1B); });
    EXPECT_EQ((new ICalSyncChoicesDialog(*mDocument, *mSheet, *mChoices))->RunAsModalWindow(),
              UInt32(kHICommandCancel));

    // Return goes on only from an answered page, and Syncs from the last.
    mChoices->GetAmbiguities()[0].mChosen = 0;
    mDriver.OnNextModalLoop([this](WindowRef window) {
        auto* dialog =
            dynamic_cast<ICalSyncChoicesDialog*>(MacFramework::Window::GetWindowObject(window));
        ASSERT_NE(dialog, nullptr);
        // Nothing is answered yet, so Return must leave the dialog on the first page.
        mDriver.PressKey(kVK_Return, '\r');
        EXPECT_EQ(dialog->GetPages().GetCurrentPage(), 0);
        Click(*dialog->GetPage(0).GetAnswers()[0]);
        mDriver.PressKey(kVK_Return, '\r');
        EXPECT_EQ(dialog->GetPages().GetCurrentPage(), 1);
        Click(*dialog->GetPage(1).GetAnswers()[0]);
        // On the answered last page Return acts as Sync, which ends the modal loop with the OK
        // command checked below.
        mDriver.PressKey(kVK_Return, '\r');
    });
    EXPECT_EQ((new ICalSyncChoicesDialog(*mDocument, *mSheet, *mChoices))->RunAsModalWindow(),
              UInt32(kHICommandOK));
}

} // namespace
