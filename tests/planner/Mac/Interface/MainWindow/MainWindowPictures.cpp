// The main window on a real screen, over the sample document with the clock
// pinned: one picture per left tab, each the grab of the screen compared
// with the compositor's snapshot at sampled pixels, and the snapshot with
// its golden.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Application/AboutWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Support/FailedRun.h"
#include "Support/GoldenPictures.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <Carbon/Controls.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::WishList;

namespace {

class MainWindowPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        mPictures = TestPictures::Folder();
        mFolder = std::filesystem::temp_directory_path() /
                  ("merrow-window-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::StartPresenter();
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new MerrowWindow(mDocument, false);
        mWindow->InitialDisplay(kWindowCascadeOnMainScreen, true);
        SelectWindow(mWindow->GetWindowRef());
    }
    void TearDown() override {
        TestSupport::KeepFailedRun(mFolder);
        if (mWindow != nullptr) {
            mWindow->Close();
            Carbon::StopPresenter();
        }
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    int Compare(const std::string& name) {
        for (int turn = 0; turn < 400; ++turn) {
            RunCurrentEventLoop(0.05);
            if (Carbon::PresenterShowsLatest()) {
                break;
            }
        }
        const std::filesystem::path grab = mPictures / (name + "-grab.png");
        const std::filesystem::path snapshot = mPictures / (name + "-snapshot.png");
        EXPECT_TRUE(Carbon::GrabPresentedWindowPNG(mWindow->GetWindowRef(), grab.c_str()));
        EXPECT_TRUE(Carbon::WriteWindowPNG(mWindow->GetWindowRef(), snapshot.c_str()));
        std::printf("%s\n%s\n", grab.c_str(), snapshot.c_str());
        return TestSupport::DifferingPixels(grab, snapshot);
    }
    // Compare, and the snapshot against its golden: the panels' layout.
    void CompareWithGolden(const std::string& name) {
        EXPECT_EQ(Compare(name), 0);
        EXPECT_TRUE(GoldenPictures::MatchesGolden(mPictures / (name + "-snapshot.png")));
    }

    // Runs the loop until the condition holds, for at most 20 seconds.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int turn = 0; turn < 400; ++turn) {
            if (condition()) {
                return true;
            }
            RunCurrentEventLoop(0.05);
        }
        return condition();
    }

    // A press and release of the left button at a point of the view, and
    // a drag by dx, through the X server.
    void Click(HIViewRef view, HIPoint point) {
        const Point at = OnScreen(view, point);
        Xdotool("mousemove --sync " + std::to_string(at.h) + " " + std::to_string(at.v) +
                " click 1");
    }
    // The whole drag goes to the X server at once: the press starts a
    // tracking loop here that reads the moves and the release.
    void Drag(HIViewRef view, HIPoint point, int dx) {
        const Point at = OnScreen(view, point);
        std::string path = "mousemove --sync " + std::to_string(at.h) + " " + std::to_string(at.v) +
                           " mousedown 1";
        for (int step = 1; step <= 4; ++step) {
            path +=
                " mousemove " + std::to_string(at.h + dx * step / 4) + " " + std::to_string(at.v);
        }
        Xdotool(path + " mouseup 1");
    }
    // A view's point on the screen: the root view covers the window's
    // structure, where the presented window sits.
    Point OnScreen(HIViewRef view, HIPoint point) {
        HIViewConvertPoint(&point, view, nullptr);
        Rect structure{};
        GetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &structure);
        return Point{static_cast<short>(point.y + structure.top),
                     static_cast<short>(point.x + structure.left)};
    }
    static void Xdotool(const std::string& arguments) {
        EXPECT_EQ(std::system(("timeout 20 xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The sample's dates are laid out around this moment.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    // The pictures, and a scratch folder for the documents and settings.
    std::filesystem::path mPictures;
    std::filesystem::path mFolder;
    MerrowDocument* mDocument = nullptr;
    MerrowWindow* mWindow = nullptr;
};

} // namespace

TEST_F(MainWindowPictures, EachLeftTabOverTheSampleDocument) {
    const struct {
        int page;
        const char* name;
    } tabs[] = {
        {MerrowWindow::kOutlinePage, "window-outline"},
        {MerrowWindow::kToDoListPage, "window-todo-list"},
        {MerrowWindow::kPlacesPage, "window-places"},
        {MerrowWindow::kBalancePage, "window-balance"},
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.name);
        mWindow->GetLeftTabs().ShowPage(tab.page);
        mWindow->GetLeftTabs().Shown();
        CompareWithGolden(tab.name);
    }
}

// The calendar tabs under the details of a selected task.
TEST_F(MainWindowPictures, WeekAndMonthTabsOverTheSampleDocument) {
    mDocument->Select(mDocument->FindFirstWish());
    const struct {
        int page;
        const char* name;
    } tabs[] = {
        {MerrowWindow::kWeekPage, "window-week"},
        {MerrowWindow::kMonthPage, "window-month"},
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.name);
        mWindow->GetCalendarTabs().ShowPage(tab.page);
        mWindow->GetCalendarTabs().Shown();
        CompareWithGolden(tab.name);
    }
}

namespace {

// Draws each alert as the program does, pictures it, and answers it.
class PicturingPresenter : public Carbon::DialogAlertPresenter {
public:
    PicturingPresenter(std::filesystem::path picture, DialogItemIndex answer)
        : mPicture(std::move(picture))
        , mAnswer(answer)
        , mPrevious(Carbon::GetAlertPresenter()) {
        Carbon::SetAlertPresenter(this);
    }
    ~PicturingPresenter() override { Carbon::SetAlertPresenter(mPrevious); }
    bool PresentAlert(DialogRef alert) override {
        const bool drawn = DialogAlertPresenter::PresentAlert(alert);
        if (drawn) {
            mWritten =
                Carbon::WriteWindowPNG(Carbon::GetAlertDialogWindow(alert), mPicture.c_str());
            std::printf("%s\n", mPicture.c_str());
            Carbon::AnswerAlert(alert, mAnswer);
        }
        return drawn;
    }
    bool Written() const { return mWritten; }

private:
    std::filesystem::path mPicture;
    DialogItemIndex mAnswer;
    Carbon::AlertPresenter* mPrevious;
    bool mWritten = false;
};

} // namespace

// The alert that offers a previous run's auto-saved changes, over the
// window, and the About window.
TEST_F(MainWindowPictures, TheRecoveryAlertAndTheAboutWindow) {
    const ScopedEnvironment config("XDG_CONFIG_HOME", (mFolder / "config").c_str());
    const ScopedEnvironment data("XDG_DATA_HOME", (mFolder / "data").c_str());
    auto saveSample = [&](const char* name) {
        const std::filesystem::path path = mFolder / name;
        std::fclose(std::fopen(path.c_str(), "w"));
        auto* document = new MerrowDocument(true);
        document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
        document->Close();
        return path;
    };
    {
        MerrowApplication application;
        OpenDocumentInfo info;
        info.SetDocumentAlias(VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(saveSample("Plans.mwd")).GetFSRef()));
        info.SetAutoSaveAlias(VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(saveSample("Plans-1.mwd")).GetFSRef()));
        {
            // Cancel: nothing opens and the auto-save file stays.
            PicturingPresenter presenter(mPictures / "recovery-alert.png",
                                         kAlertStdAlertOtherButton);
            application.GetDocumentOpener().RecoverAutoSaveFile(info);
            EXPECT_TRUE(presenter.Written());
        }
        HICommand about{};
        about.commandID = 'abou';
        application.ProcessCommand(about, 0);
        auto* window = Vantrell::Merrow::Interface::AboutWindow::GetCurrentWindow();
        ASSERT_NE(window, nullptr);
        RunCurrentEventLoop(0.05);
        const std::filesystem::path picture = mPictures / "about.png";
        EXPECT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(), picture.c_str()));
        std::printf("%s\n", picture.c_str());
        window->Close();
        mWindow->Close(); // while the application is there
        mWindow = nullptr;
    }
    Carbon::StopPresenter();
}

// Real X input: a click on a tab, a drag of the divider, a click on a
// task's check box, each waited for (bounded) in the window's state.
TEST_F(MainWindowPictures, XInputSwitchesTabsDragsTheDividerAndTicksATask) {
    if (std::system("command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    // The window reaches the screen under its title.
    ASSERT_TRUE(WaitFor([] {
        return std::system("xdotool search --onlyvisible --name '^Untitled 1$' >/dev/null") == 0;
    }));
    ASSERT_TRUE(WaitFor([] { return Carbon::PresenterShowsLatest(); }));

    // The To Do List tab: found by hit-testing along the row of tabs.
    MacFramework::TabsControl& tabs = mWindow->GetLeftTabs();
    HIPoint tab{};
    for (float x = 0; x < 400 && tab.x == 0; x += 2) {
        const HIPoint probe = CGPointMake(x, 10);
        ControlPartCode part = 0;
        HIViewGetPartHit(tabs.GetControlRef(), &probe, &part);
        if (part == MerrowWindow::kToDoListPage + 1) {
            tab = CGPointMake(x + 20, 10);
        }
    }
    ASSERT_NE(tab.x, 0);
    // A first click on the title bar brings the window forward on the
    // screen too, as a person's first click does.
    Rect structure{};
    GetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &structure);
    Xdotool("mousemove --sync " + std::to_string(structure.left + 300) + " " +
            std::to_string(structure.top + 8) + " click 1");
    WaitFor([&] { return IsWindowActive(mWindow->GetWindowRef()); });
    Click(tabs.GetControlRef(), tab);
    EXPECT_TRUE(
        WaitFor([&] { return MerrowWindow::GetShownPage(tabs) == MerrowWindow::kToDoListPage; }));
    EXPECT_EQ(Compare("xinput-todo-tab"), 0);

    // The divider, between the left tabs and the right pane, 80 points to
    // the right, in a window wider than its ideal size (at that size each
    // pane has the least room it takes).
    Rect wide{};
    GetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &wide);
    wide.right = static_cast<short>(wide.left + 1100);
    SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &wide);
    ASSERT_TRUE(WaitFor([] { return Carbon::PresenterShowsLatest(); }));
    CGRect divider{};
    mWindow->GetSplitter().GetActiveArea(divider);
    const double before = mWindow->GetSplitter().GetProportion();
    Drag(mWindow->GetSplitter().GetControlRef(),
         CGPointMake(divider.origin.x + divider.size.width / 2,
                     divider.origin.y + divider.size.height / 2),
         80);
    EXPECT_TRUE(WaitFor([&] { return mWindow->GetSplitter().GetProportion() > before + 0.05; }));

    // The first listed task's check box.
    WishList& list = mWindow->GetToDoListPanel().GetWishList();
    const std::unique_ptr<WishCursor> first = list.GetCursor()->Clone();
    first->GotoFirst();
    ASSERT_TRUE(first->IsCursorValid());
    const Wish task = first->GetWish();
    const bool wasDone = task->IsDone();
    CGRect box{};
    ASSERT_TRUE(
        list.GetWidgetBounds(task, list.GetWishBounds(task.GetWishID()), WishList::kCheckBox, box));
    Click(list.GetControlRef(),
          CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
    EXPECT_TRUE(WaitFor([&] { return task->IsDone() != wasDone; }));
    Compare("xinput-ticked");
}

TEST_F(MainWindowPictures, XInputDragsTheDividerAboveTheCalendarFromAnywhereInItsBand) {
    if (std::system("command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    ASSERT_TRUE(WaitFor([] {
        return std::system("xdotool search --onlyvisible --name '^Untitled 1$' >/dev/null") == 0;
    }));
    ASSERT_TRUE(WaitFor([] { return Carbon::PresenterShowsLatest(); }));
    Rect structure{};
    GetWindowBounds(mWindow->GetWindowRef(), kWindowStructureRgn, &structure);
    Xdotool("mousemove --sync " + std::to_string(structure.left + 300) + " " +
            std::to_string(structure.top + 8) + " click 1");
    WaitFor([&] { return IsWindowActive(mWindow->GetWindowRef()); });

    // Pressed near either edge of the band the mouse takes, or on the
    // groove, at its left, middle and right, and dragged up or down: each
    // drag moves the divider its way.
    MacFramework::TopBottomSplitter& splitter = mWindow->GetRightSplitter();
    const struct {
        double across;
        float fromMiddle;
        int dy;
    } drags[] = {{0.1, -3, -40}, {0.5, 0, 50}, {0.9, 3, -30}, {0.5, -3, 30}, {0.3, 3, -50}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(std::to_string(drag.across) + " " + std::to_string(drag.fromMiddle) + " " +
                     std::to_string(drag.dy));
        CGRect band{};
        splitter.GetGrabArea(band);
        ASSERT_GE(band.size.height, 7);
        CGRect top{};
        splitter.GetTopPane()->GetLayoutBounds(top);
        const float before = static_cast<float>(top.size.height);
        const Point at = OnScreen(
            splitter.GetControlRef(),
            CGPointMake(band.origin.x + band.size.width * drag.across,
                        std::floor(band.origin.y + band.size.height / 2) + drag.fromMiddle));
        std::string path = "mousemove --sync " + std::to_string(at.h) + " " + std::to_string(at.v) +
                           " mousedown 1";
        for (int step = 1; step <= 4; ++step) {
            path += " mousemove " + std::to_string(at.h) + " " +
                    std::to_string(at.v + drag.dy * step / 4);
        }
        Xdotool(path + " mouseup 1");
        EXPECT_TRUE(WaitFor([&] {
            CGRect now{};
            splitter.GetTopPane()->GetLayoutBounds(now);
            return std::abs(static_cast<float>(now.size.height) - (before + drag.dy)) <= 1;
        }));
    }
    // What the drags uncovered is drawn again: the screen shows what the
    // compositor draws.
    EXPECT_EQ(Compare("xinput-divider-dragged"), 0);
}
