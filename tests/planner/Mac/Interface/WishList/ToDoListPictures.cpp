// The To Do list panel on a real screen: under Xvfb the presenter shows it
// over the sample document with the clock pinned, and what the screen shows
// must be what the compositor draws, at sampled pixels. A second picture
// shows a long name being edited across several lines and the glyphs of a
// postponed and a skipped task. The grabs and snapshots are kept in the
// folder MERROW_PICTURES names, for a person to look at.
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The sampled pixels (every seventh, each way) of the two PNG files that
// differ by more than 2 in some channel; -1 when either cannot be read or
// their sizes differ.
int DifferingPixels(const fs::path& first, const fs::path& second) {
    std::string bytes[2];
    CGImageRef images[2] = {nullptr, nullptr};
    const fs::path paths[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        bytes[i].assign(std::istreambuf_iterator<char>(in), {});
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes[i].data(), bytes[i].size(), nullptr);
        if (provider != nullptr) {
            images[i] = CGImageCreateWithPNGDataProvider(provider, nullptr, false,
                                                         kCGRenderingIntentDefault);
            CGDataProviderRelease(provider);
        }
    }
    int differing = -1;
    if (images[0] != nullptr && images[1] != nullptr &&
        CGImageGetWidth(images[0]) == CGImageGetWidth(images[1]) &&
        CGImageGetHeight(images[0]) == CGImageGetHeight(images[1])) {
        differing = 0;
        const auto* a = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(images[0])));
        const auto* b = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(images[1])));
        const std::size_t rowA = CGImageGetBytesPerRow(images[0]);
        const std::size_t rowB = CGImageGetBytesPerRow(images[1]);
        for (std::size_t y = 3; y < CGImageGetHeight(images[0]); y += 7) {
            for (std::size_t x = 3; x < CGImageGetWidth(images[0]); x += 7) {
                for (std::size_t c = 0; c < 4; ++c) {
                    if (std::abs(a[y * rowA + x * 4 + c] - b[y * rowB + x * 4 + c]) > 2) {
                        ++differing;
                        break;
                    }
                }
            }
        }
    }
    CGImageRelease(images[0]);
    CGImageRelease(images[1]);
    return differing;
}

class ToDoListPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        const char* folder = std::getenv("MERROW_PICTURES");
        mFolder = folder != nullptr && *folder != '\0'
                      ? fs::path(folder)
                      : fs::temp_directory_path() /
                            ("merrow-todo-pictures-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::StartPresenter();
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mPanel = &mWindow->AddView<ToDoListPanel>(*mDocument);
        const Rect content{80, 60, 440, 520};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mPanel->SetBounds(CGRectMake(0, 0, 460, 360));
        mPanel->SetHorizontalFrame(12, 448);
        mPanel->SetVerticalFrame(10, 350);
        mPanel->GetLockToggle().SetIsLocked(false);
        mPanel->Update();
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
            Carbon::StopPresenter();
        }
    }

    // Waits (bounded) until the screen shows what was last composited, then
    // keeps the grab and the snapshot and tells how many sampled pixels
    // differ.
    int Compare(const std::string& name) {
        for (int turn = 0; turn < 400; ++turn) {
            RunCurrentEventLoop(0.05);
            if (Carbon::PresenterShowsLatest()) {
                break;
            }
        }
        const fs::path grab = mFolder / (name + "-grab.png");
        const fs::path snapshot = mFolder / (name + "-snapshot.png");
        EXPECT_TRUE(Carbon::GrabPresentedWindowPNG(mWindow->GetWindowRef(), grab.c_str()));
        EXPECT_TRUE(Carbon::WriteWindowPNG(mWindow->GetWindowRef(), snapshot.c_str()));
        std::printf("%s\n%s\n", grab.c_str(), snapshot.c_str());
        return DifferingPixels(grab, snapshot);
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

    // The sample's dates are laid out around this moment.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    fs::path mFolder;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    ToDoListPanel* mPanel = nullptr;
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
