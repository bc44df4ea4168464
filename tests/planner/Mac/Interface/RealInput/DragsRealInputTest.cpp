// Drags between our views and another program on the same X display,
// driven with real input: a task's bullet dragged out of the outline offers
// the section's text, which another process reads through the drag's X
// selection; and text dragged from another program's window lands in a
// task's note.
#include "Engine/WishRecord.h"
#include "Interface/Controls/TextView.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Drag.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::OutlinePanel;
using Vantrell::Merrow::Interface::TaskDetails;
using Vantrell::Merrow::Interface::WishList;

namespace {

using namespace RealInput;

// Runs the command and gives what it printed, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
    // The command goes through the shell and only its standard output comes down the pipe.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    // Each chunk is appended by the count read, as the buffer has no terminator; a read of 0, at
    // the end or on an error, stops the loop.
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, read);
    }
    // pclose waits for the command and gives its exit status. A command that succeeds but prints
    // nothing gives an empty string, not nullopt, so a caller that retries on nullopt stops there.
    return ::pclose(pipe) == 0 ? std::optional<std::string>(output) : std::nullopt;
}

class DragsRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it is checked again here;
        // the pointers then stay null, which TearDown allows for.
        if (IsSkipped()) {
            return;
        }
        mDocument = new MerrowDocument(false);
        // The digit after each name is its level: Walls and Doors lie under Paint, and Garden is
        // Paint's sibling.
        const TestSupport::OutlineFixture tasks(mDocument->GetDataSet(),
                                                "Paint1 Walls2 Doors2 Garden1");
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // Without this the toolbox does not pass drags over the window on to its controls.
        SetAutomaticControlDragTrackingEnabledForWindow(mWindow->GetWindowRef(), true);
        // A Rect runs top, left, bottom, right: 480 - 60 = 420 wide and 440 - 80 = 360 high, the
        // size Show gives the view.
        const Rect content{80, 60, 440, 480};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        // The guard matters: kill with -1, the value when no peer was started, would signal every
        // process the user may signal. The wait then reaps the child.
        if (mPeer > 0) {
            ::kill(mPeer, SIGTERM);
            int status = 0;
            ::waitpid(mPeer, &status, 0);
        }
        RealInputFixture::TearDown();
    }

    void Show(MacFramework::Control& view) {
        view.SetBounds(CGRectMake(0, 0, 420, 360));
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }

    std::string Peer() const { return MERROW_DRAG_PEER; }

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    pid_t mPeer = -1;
};

TEST_F(DragsRealInput, ASectionDraggedOutOffersItsTextToAnotherProgram) {
    OutlinePanel& panel = mWindow->AddView<OutlinePanel>(*mDocument, *mWindow);
    Show(panel);
    Outline& outline = panel.GetOutline();
    const Wish paint = mDocument->FindWishByName("Paint");
    ASSERT_TRUE(paint);
    CGRect bullet{};
    // The bullet's rectangle comes back in the outline's own coordinates, so its middle is
    // converted to a global point before the mouse goes there.
    ASSERT_TRUE(outline.GetWidgetBounds(paint, outline.GetWishBounds(paint.GetWishID()),
                                        WishList::kSubclassWidget, bullet));
    const HIPoint press =
        CarbonDriver::ToGlobal(outline.GetControlRef(), CGPointMake(MidX(bullet), MidY(bullet)));
    // Off the window, over the bare desktop, the drag is the windowing
    // system's: another process asks its selection for the text.
    std::optional<std::string> offered;
    const std::string reader = Peer() + " read-selection";
    // The button stays down from the first step to the last. The pointer leaves in stages, and
    // 1100, 700 is well past the window's content, which ends at 480, 440.
    ASSERT_TRUE(Drive({
        Step({"mousemove", Number(press.x), Number(press.y), "mousedown", "1"}),
        Step(MoveTo(CGPointMake(press.x, press.y + 30))),
        Step(MoveTo(CGPointMake(press.x + 200, press.y + 60))),
        Step(MoveTo(CGPointMake(1100, 700))),
        Step(MoveTo(CGPointMake(1110, 705))),
        Step([&]() -> std::vector<std::string> {
            // The step's function runs when its turn comes, with the button still held, since the
            // drag must be alive to be read. It tries up to 100 times, sleeping 100 ms after each
            // failure, about 10 seconds in all.
            for (int turn = 0; turn < 100 && !offered; ++turn) {
                offered = Output(reader);
                if (!offered) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            // An empty command: this step sends no input of its own.
            return {};
        }),
        Step({"mouseup", "1"}),
    }));
    ASSERT_TRUE(offered) << "no drag offered its text";
    // One line a task, with a tab for each level below the dragged one; Garden is outside the
    // section and stays out.
    EXPECT_EQ(*offered, "Paint\n\tWalls\n\tDoors\n");
    EXPECT_EQ(TestSupport::DescribeOutline(mDocument->GetDataSet()), "Paint1 Walls2 Doors2 Garden1")
        << "dropped nowhere: nothing moved";
}

TEST_F(DragsRealInput, TextDraggedFromAnotherProgramLandsInTheNote) {
    TaskDetails& details = mWindow->AddView<TaskDetails>(*mDocument);
    mDocument->Select(mDocument->FindWishByName("Walls"));
    Show(details);
    details.DisplayWishNotesPanel();
    MacFramework::TextView& note = details.GetNotesView();
    // A known text to begin with, so the final comparison shows where the drop landed.
    note.SetText(CFSTR("Buy brushes."));

    // The other program's window, away from ours.
    const std::string peer = Peer();
    // posix_spawn wants a null-terminated array of mutable pointers; the first points into peer,
    // which must outlive the call.
    std::vector<char*> argv{const_cast<char*>(peer.c_str()),
                            const_cast<char*>("drag-text"),
                            const_cast<char*>("900"),
                            const_cast<char*>("100"),
                            const_cast<char*>("Paint the fence"),
                            nullptr};
    // The result is 0 or an error number. The process id goes to mPeer, so TearDown stops the
    // program even when a later assertion ends the test.
    ASSERT_EQ(::posix_spawn(&mPeer, peer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    bool shown = false;
    for (int turn = 0; turn < 100 && !shown; ++turn) {
        // The search succeeds once a visible window has the name; until then it is repeated for
        // about 10 seconds.
        shown = RunXdotool({"search", "--onlyvisible", "--name", "DragPeer"});
        if (!shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(shown) << "the other program's window never showed";
    // Past the end of the note's line: the text goes after it.
    const HIPoint into = CarbonDriver::ToGlobal(note.GetControlRef(), CGPointMake(300, 8));
    ASSERT_TRUE(Drive({
        Step({"mousemove", "960", "140", "mousedown", "1"}),
        Step(MoveTo(CGPointMake(950, 150))),
        Step(MoveTo(CGPointMake(700, 200))),
        Step(MoveTo(CGPointMake(into.x + 10, into.y + 4))),
        // Let go once the note has seen the text come over it.
        Step(MoveTo(into), [&] { return Carbon::GetOutsideDragView() == note.GetControlRef(); }),
        Step({"mouseup", "1"},
             [&] { return note.GetText().to_utf8().find("Paint the fence") != std::string::npos; }),
    }));
    // The last step waits only for the words to appear somewhere; this checks that they came once,
    // at the end, with the old text intact.
    EXPECT_EQ(note.GetText().to_utf8(), "Buy brushes.Paint the fence");
    Keep(mWindow->GetWindowRef(), "drags-text-into-note");
}

} // namespace
