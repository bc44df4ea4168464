// The demo driven with real input on a virtual screen: a menu opened from
// the menu bar, a key equivalent, a back window clicked forward, a long list
// scrolled to its end, a window minimised and restored. Each scenario starts
// the demo afresh and checks the screen against the compositor's snapshots.
// A new scenario is a TEST_F: drive with Xdotool, wait for the state with
// WaitForState, compare with ScreenShows.
#include "System/RealInput/DemoSession.h"

#include "Support/FailedRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace RealInput {
namespace {

std::string Number(int value) {
    return std::to_string(value);
}

class RealInputTest : public ::testing::Test {
protected:
    void SetUp() override { mDemo = std::make_unique<DemoSession>(); }
    void TearDown() override {
        TestSupport::KeepFailedRun();
        mDemo.reset();
    }

    DemoSession& Demo() { return *mDemo; }
    void EndDemo() { mDemo.reset(); }

    static void Click(QPoint where) {
        DemoSession::Xdotool(
            {"mousemove", "--sync", Number(where.x()), Number(where.y()), "click", "1"});
    }

    // Whether the pixel is one of the list's row colours: a pale blue
    // stripe, or yellow when highlighted; not the grey background.
    static bool RowColour(QRgb pixel, bool highlighted) {
        if (highlighted) {
            return qRed(pixel) > 240 && qGreen(pixel) > 210 && qBlue(pixel) < 90;
        }
        return qBlue(pixel) > 250 && qRed(pixel) < 250 && qRed(pixel) == qGreen(pixel);
    }

private:
    std::unique_ptr<DemoSession> mDemo;
};

// A case that fails while the program it drives shows keeps the screen as
// the failure found it, not as it is once the program ended with the case.
TEST_F(RealInputTest, AFailedRunKeepsTheScreenAsTheFailureFoundIt) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("merrow-kept-screen-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TestSupport::FailedRunDetail::GrabAtFirstFailure listener;
    listener.OnTestPartResult(::testing::TestPartResult(::testing::TestPartResult::kNonFatalFailure,
                                                        __FILE__, __LINE__, "a first failure"));
    EndDemo();
    ASSERT_TRUE(TestSupport::FailedRunDetail::KeepScreen(folder));
    const QImage kept((folder / "screen.png").c_str());
    ASSERT_FALSE(kept.isNull());
    int shown = 0;
    for (int y = 0; y < kept.height(); y += 4) {
        for (int x = 0; x < kept.width(); x += 4) {
            shown += qGray(kept.pixel(x, y)) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(shown, kept.width() * kept.height() / 16 / 10) << "the kept screen is black";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

TEST_F(RealInputTest, AClickedMenuTitleOpensTheMenuWithItsItems) {
    DemoState state = Demo().State();
    QRect title = state.menuTitles.at("Demo");
    // While the menu is open the demo tracks the mouse and answers nothing.
    QPoint outside = state.windows.at("drawing").structure.center();
    // Below the title, where the menu opens: two items of text on a light
    // background once it is drawn.
    QRect items(title.left(), title.bottom() + 1, 160, 44);
    QImage before = DemoSession::GrabScreen(items);
    Click(title.center());
    QImage menu;
    bool drawn = false;
    for (int attempt = 0; attempt < 400 && !drawn; ++attempt) {
        DemoSession::Pause();
        menu = DemoSession::GrabScreen(items);
        int light = 0, dark = 0;
        for (int y = 0; y < menu.height(); ++y) {
            for (int x = 0; x < menu.width(); ++x) {
                int grey = qGray(menu.pixel(x, y));
                light += grey > 200;
                dark += grey < 90;
            }
        }
        // Mostly the menu's background, with the items' letters on it.
        drawn = light > menu.width() * menu.height() / 2 && dark > 40 && menu != before;
    }
    DemoSession::Keep(menu, "menu-open");
    EXPECT_TRUE(drawn) << "the open menu shows no items";
    // A press on a window outside the menu closes it; the demo answers again.
    Click(outside);
    EXPECT_TRUE(Demo().ScreenShows("drawing", "menu-closed"));
}

TEST_F(RealInputTest, AKeyEquivalentRunsItsCommand) {
    DemoState state = Demo().State();
    ASSERT_FALSE(state.highlighted);
    // Keys go to the window under the pointer: the layout dialog's grid.
    QRect layout = state.windows.at("layout").structure;
    Click(QPoint(layout.right() - 60, layout.center().y()));
    DemoSession::Xdotool({"key", "ctrl+h"});
    EXPECT_TRUE(Demo().WaitForState([](const DemoState& now) { return now.highlighted; }));
    EXPECT_TRUE(Demo().ScreenShows("layout", "key-equivalent"));
    QImage list = DemoSession::GrabScreen(Demo().State().list);
    EXPECT_TRUE(RowColour(list.pixel(150, 12), true));
}

TEST_F(RealInputTest, AClickBringsABackWindowForward) {
    DemoState state = Demo().State();
    QRect drawing = state.windows.at("drawing").structure;
    QRect layout = state.windows.at("layout").structure;
    // The drawing window's title bar dragged so that it covers the left of
    // the layout dialog; the drag brings it forward.
    QPoint grip(drawing.center().x(), drawing.top() + 10);
    DemoSession::Xdotool(
        {"mousemove", "--sync", Number(grip.x()), Number(grip.y()), "mousedown", "1"});
    for (int step = 1; step <= 4; ++step) {
        DemoSession::Xdotool(
            {"mousemove", "--sync", Number(grip.x() + 100 * step), Number(grip.y() + 10 * step)});
    }
    DemoSession::Xdotool({"mouseup", "1"});
    // The whole drag done: the window where the last move put it, not one
    // of the steps on its way there.
    const QRect dropped = drawing.translated(400, 40);
    ASSERT_TRUE(Demo().WaitForState([&](const DemoState& now) {
        const auto& moved = now.windows.at("drawing");
        return moved.front && moved.structure == dropped;
    }));
    ASSERT_TRUE(dropped.intersects(layout));
    EXPECT_TRUE(Demo().ScreenShows("drawing", "back-window-before"));
    // A click on the part of the dialog left uncovered brings it forward,
    // over the drawing window.
    Click(QPoint(layout.right() - 40, layout.bottom() - 150));
    EXPECT_TRUE(
        Demo().WaitForState([](const DemoState& now) { return now.windows.at("layout").front; }));
    EXPECT_TRUE(Demo().ScreenShows("layout", "back-window-forward"));
}

TEST_F(RealInputTest, AListScrolledToItsEndShowsItsLastRows) {
    DemoState state = Demo().State();
    ASSERT_GT(state.listEnd, 0);
    QRect list = state.list;
    DemoSession::Xdotool(
        {"mousemove", "--sync", Number(list.center().x()), Number(list.center().y())});
    // Wheel steps down until the list is at its end (bounded).
    for (int step = 0; step < 20 && Demo().State().listOrigin < state.listEnd; ++step) {
        DemoSession::Xdotool({"click", "--repeat", "5", "5"});
    }
    ASSERT_TRUE(
        Demo().WaitForState([&](const DemoState& now) { return now.listOrigin == state.listEnd; }));
    EXPECT_TRUE(Demo().ScreenShows("layout", "scrolled-list"));
    // The bottom rows are drawn, not left grey: sampled beside the labels,
    // left of the scroll bar, in the lowest five rows.
    QImage shown = DemoSession::GrabScreen(list);
    for (int y = shown.height() - 10; y > shown.height() - 5 * 23; y -= 23) {
        EXPECT_TRUE(RowColour(shown.pixel(150, y), false)) << "at " << y << " in the list";
    }
}

TEST_F(RealInputTest, AWindowIsMinimisedAndRestored) {
    DemoState state = Demo().State();
    QRect box = state.windows.at("layout").collapseBox;
    // The first click brings the dialog forward, the second collapses it.
    if (!state.windows.at("layout").front) {
        Click(box.center());
    }
    Click(box.center());
    ASSERT_TRUE(Demo().WaitForState(
        [](const DemoState& now) { return now.windows.at("layout").collapsed; }));
    const auto minimised = [](const DemoState& now) { return now.windows.at("layout").minimised; };
    const auto expanded = [](const DemoState& now) { return !now.windows.at("layout").collapsed; };
    // With a window manager, it minimised the window; activating it, as a
    // taskbar does, restores it and expands the collapsed window. The
    // activation is sent once the program has heard that the window is
    // minimised, so that the restore is news to it.
    if (std::getenv("MERROW_WINDOW_MANAGER") != nullptr) {
        ASSERT_TRUE(Demo().WaitForState(minimised)) << "the window manager did not minimise it";
        DemoSession::Xdotool({"search", "--name", "Merrow layout demo", "windowactivate"});
        EXPECT_TRUE(Demo().WaitForState(expanded));
        EXPECT_TRUE(Demo().ScreenShows("layout", "restored"));
        return;
    }
    // The virtual screen has no window manager: the test does what one does
    // when it minimises the window and when a person restores it. The
    // program reads the window's state when told it changed, so the iconic
    // state must have reached it before the normal one replaces it: the
    // test waits until the program says it has. A state set once was seen
    // to go unheard (gone from the window when looked at), so a change the
    // program has not taken up is made again while the test waits.
    const auto setUntil = [&](bool iconic, const auto& holds) {
        for (int look = 0; look < 400; ++look) {
            if (look % 20 == 0) {
                DemoSession::SetWindowManagerState("Merrow layout demo", iconic);
            }
            if (holds(Demo().State())) {
                return true;
            }
            DemoSession::Pause();
        }
        return false;
    };
    ASSERT_TRUE(setUntil(true, minimised)) << "the program did not see the window minimised";
    EXPECT_TRUE(setUntil(false, expanded));
    EXPECT_TRUE(Demo().ScreenShows("layout", "restored"));
}

TEST_F(RealInputTest, AWindowShrunkLiveIsDrawnWholeAtEveryStep) {
    DemoState state = Demo().State();
    QRect layout = state.windows.at("layout").structure;
    QPoint grip = state.windows.at("layout").growBox.center();
    DemoSession::Xdotool(
        {"mousemove", "--sync", Number(grip.x()), Number(grip.y()), "mousedown", "1"});
    for (int step = 1; step <= 3; ++step) {
        DemoSession::Xdotool(
            {"mousemove", "--sync", Number(grip.x() - 40 * step), Number(grip.y() - 20 * step)});
        // While the button is held the demo tracks the mouse and answers
        // nothing: the screen is read alone. The window's right edge, where
        // the grow box is, shows once the step is drawn.
        QRect edge(layout.right() - 40 * step - 15, layout.top(), 16, layout.height() - 20 * step);
        QImage shown;
        bool whole = false;
        for (int attempt = 0; attempt < 400 && !whole; ++attempt) {
            DemoSession::Pause();
            shown = DemoSession::GrabScreen(edge);
            int frame = 0;
            for (int y = 0; y < shown.height(); ++y) {
                frame += qGray(shown.pixel(8, y)) > 150;
            }
            whole = frame > shown.height() * 9 / 10;
        }
        DemoSession::Keep(DemoSession::GrabScreen(layout), "live-resize-" + Number(step));
        EXPECT_TRUE(whole) << "step " << step << ": the right edge is cut off";
    }
    DemoSession::Xdotool({"mouseup", "1"});
    EXPECT_TRUE(Demo().ScreenShows("layout", "live-resize-done"));
}

TEST_F(RealInputTest, ADividerDragLaysTheListOutAgain) {
    DemoState state = Demo().State();
    QPoint grip = state.divider;
    DemoSession::Xdotool(
        {"mousemove", "--sync", Number(grip.x()), Number(grip.y()), "mousedown", "1"});
    for (int step = 1; step <= 4; ++step) {
        DemoSession::Xdotool(
            {"mousemove", "--sync", Number(grip.x() - 20 * step), Number(grip.y())});
    }
    DemoSession::Xdotool({"mouseup", "1"});
    ASSERT_TRUE(Demo().WaitForState(
        [&](const DemoState& now) { return now.list.width() < state.list.width() - 40; }));
    EXPECT_TRUE(Demo().ScreenShows("layout", "divider-dragged"));
}

} // namespace
} // namespace RealInput
