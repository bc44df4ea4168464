// The main window on a real screen, over the sample document with the clock
// pinned: one picture per left tab, each the grab of the screen compared
// with the compositor's snapshot at sampled pixels.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Mac/Sources/MerrowDocument.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class MainWindowPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        const char* folder = std::getenv("MERROW_PICTURES");
        mFolder = folder != nullptr && *folder != '\0'
                      ? std::filesystem::path(folder)
                      : std::filesystem::temp_directory_path() /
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
        if (mWindow != nullptr) {
            mWindow->Close();
            Carbon::StopPresenter();
        }
    }

    int Compare(const std::string& name) {
        for (int turn = 0; turn < 400; ++turn) {
            RunCurrentEventLoop(0.05);
            if (Carbon::PresenterShowsLatest()) {
                break;
            }
        }
        const std::filesystem::path grab = mFolder / (name + "-grab.png");
        const std::filesystem::path snapshot = mFolder / (name + "-snapshot.png");
        EXPECT_TRUE(Carbon::GrabPresentedWindowPNG(mWindow->GetWindowRef(), grab.c_str()));
        EXPECT_TRUE(Carbon::WriteWindowPNG(mWindow->GetWindowRef(), snapshot.c_str()));
        std::printf("%s\n%s\n", grab.c_str(), snapshot.c_str());
        return TestSupport::DifferingPixels(grab, snapshot);
    }

    // The sample's dates are laid out around this moment.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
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
        EXPECT_EQ(Compare(tab.name), 0);
    }
}
