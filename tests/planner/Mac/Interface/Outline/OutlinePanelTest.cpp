// The outline panel: its saved state, its buttons and the choice of its tab.
#include "Mac/Interface/Outline/OutlinePanel.h"

#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Interface/Windows/Window.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <vector>

using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::OutlinePanel;

namespace {

// Drives an outline panel in a shown window over one document holding A with child B and
// grandchild C, then D with child E. The constructor builds document, tasks, window and panel in
// that order, then pumps events so that each test starts with the window shown. Tests hand the
// panel state as bytes, or select tasks in the data set and send it commands, then look at the
// bytes, rows, selection or focus that result. Panels added to the window share the document, so
// the task IDs one panel writes still name the same tasks when another reads them.
class OutlinePanelTest : public ::testing::Test {
protected:
    OutlinePanelTest()
        : mDocument((Carbon::EnsureGuiApplication(), new MerrowDocument(false)))
        , mOutline(mDocument->GetDataSet(), "A1 B2 C3 D1 E2")
        , mWindow(new TestSupport::TestMainWindow(mDocument, &mWindowGone)) {
        mPanel = &AddPanel();
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    ~OutlinePanelTest() override {
        // The window is handed the flag's address when it is built, and Close is called only while
        // the flag is still false.
        if (!mWindowGone) {
            mWindow->Close();
        }
    }

    OutlinePanel& AddPanel() {
        OutlinePanel& panel = mWindow->AddView<OutlinePanel>(*mDocument, *mWindow);
        panel.SetBounds(CGRectMake(0, 0, 400, 300));
        panel.SetHorizontalFrame(0, 400);
        panel.SetVerticalFrame(0, 300);
        return panel;
    }
    static void Read(OutlinePanel& panel, const VectorOutputStream& state) {
        ByteInputStream in(state.GetData().data(), std::uint32_t(state.GetData().size()));
        panel.Read(in);
    }
    // The ID as eight bytes, highest first, as the saved state holds it: 0x0102 gives six zeros,
    // then 1 and 2.
    static std::vector<unsigned char> Id(WishID id) {
        std::vector<unsigned char> bytes;
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<unsigned char>(id >> shift));
        }
        return bytes;
    }
    Context& Data() { return mDocument->GetDataSet(); }

    CarbonDriver mDriver;
    // Members are built in the order declared: the tasks and the window both take the document,
    // and the window also takes the address of mWindowGone, so those must come before it.
    MerrowDocument* mDocument;
    TestSupport::OutlineFixture mOutline;
    bool mWindowGone = false;
    TestSupport::TestMainWindow* mWindow;
    OutlinePanel* mPanel = nullptr;
};

} // namespace

// Collapsed sections survive a save and a reopening, without the ones
// deleted since; a slot of a later version is carried through; an empty
// page format leaves the default.
TEST_F(OutlinePanelTest, TheSavedStateRoundTrips) {
    VectorOutputStream stored;
    // Each slot is a four-byte code, a four-byte length and that many bytes of content; here the
    // content is a single zero.
    stored << OutlinePanel::kPageFormatSlot << std::uint32_t(4) << std::uint32_t(0);
    // The last zero stands where the next slot's code would be and ends the list.
    stored << std::uint32_t('Zzzz') << std::uint32_t(3) << 'a' << 'b' << 'c' << std::uint32_t(0);
    Read(*mPanel, stored);
    EXPECT_EQ(mPanel->GetOutline().GetPageFormat().Get(), nullptr);

    WishVisibility& visibility = mPanel->GetOutline().GetWishVisibility();
    visibility.CollapseExpand(mOutline["A"]);
    visibility.CollapseExpand(mOutline["D"]);
    // D is deleted while still collapsed, so the list written below has length 8, one ID, where A
    // and D together would need 16.
    mOutline["D"]->DeleteSection(false);
    VectorOutputStream written;
    mPanel->Write(written);
    std::vector<unsigned char> expected = {'O', 'L', 'w', 'v', 0, 0, 0, 8};
    const std::vector<unsigned char> a = Id(mOutline["A"].GetWishID());
    expected.insert(expected.end(), a.begin(), a.end());
    // The whole stream is compared, so slot order counts: collapsed tasks, page format, the
    // unknown slot with its three bytes unchanged, then the closing zero.
    const std::vector<unsigned char> rest = {'O', 'L', 'm', 'p', 0,   0,   0,   4, 0,
                                             0,   0,   0,   'Z', 'z', 'z', 'z', 0, 0,
                                             0,   3,   'a', 'b', 'c', 0,   0,   0, 0};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(written.GetData(), expected);

    OutlinePanel& reopened = AddPanel();
    Read(reopened, written);
    EXPECT_EQ(reopened.GetOutline().GetWishVisibility().GetCollapsed(),
              (std::vector<WishID>{mOutline["A"].GetWishID()}));
    // B is A's child, so its empty bounds show that the state read also hides rows, beyond filling
    // the collapsed list.
    EXPECT_TRUE(CGRectIsEmpty(reopened.GetOutline().GetWishBounds(mOutline["B"].GetWishID())));
}

TEST_F(OutlinePanelTest, ChoosingTheTabFocusesAndShowsTheSelectedTask) {
    Outline& outline = mPanel->GetOutline();
    // C lies under both A and B, so showing it takes opening both; opening only its parent B would
    // leave it hidden.
    outline.GetWishVisibility().CollapseExpand(mOutline["A"]);
    outline.GetWishVisibility().CollapseExpand(mOutline["B"]);
    outline.CompleteRefresh();
    Data().Select(mOutline["C"]);
    mPanel->UserSelectedThisTab();
    EXPECT_TRUE(outline.GetWishVisibility().GetCollapsed().empty());
    EXPECT_FALSE(CGRectIsEmpty(outline.GetWishBounds(mOutline["C"].GetWishID())));
    EXPECT_EQ(mWindow->GetControlWithKeyboardFocus(), &outline);
}

TEST_F(OutlinePanelTest, TheButtonsAddATaskAndASubtask) {
    Data().Select(mOutline["E"]);
    HICommand command{};
    command.commandID = 'NewS';
    EXPECT_EQ(mPanel->ProcessCommand(command, 0), noErr);
    const Wish subtask = Data().GetSelectedWish();
    EXPECT_EQ(subtask->Parent(), mOutline["E"]);
    // The subtask just made is now the selected task, so the new task goes beside it, under E, and
    // not beside E.
    command.commandID = 'NewT';
    EXPECT_EQ(mPanel->ProcessCommand(command, 0), noErr);
    const Wish task = Data().GetSelectedWish();
    EXPECT_NE(task, subtask);
    EXPECT_EQ(task->Parent(), mOutline["E"]) << "a sibling of the subtask";
    command.commandID = 'Zzzz';
    // For a command it doesn't know the panel returns the Carbon result that lets the event go on
    // to other handlers.
    EXPECT_EQ(mPanel->ProcessCommand(command, 0), eventNotHandledErr);
}
