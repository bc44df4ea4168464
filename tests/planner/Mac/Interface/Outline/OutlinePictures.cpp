// The outline panel on a real screen: under Xvfb the presenter shows it over
// the sample document with the clock pinned, a section collapsed and a task
// selected, and what the screen shows must be what the compositor draws, at
// sampled pixels. A second picture shows a task dragged over the outline:
// the drag highlight. The grabs and snapshots are kept in the folder
// MERROW_PICTURES names, for a person to look at.
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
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

class OutlinePictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        const char* folder = std::getenv("MERROW_PICTURES");
        mFolder = folder != nullptr && *folder != '\0'
                      ? fs::path(folder)
                      : fs::temp_directory_path() /
                            ("merrow-outline-pictures-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::StartPresenter();
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mPanel = &mWindow->AddView<OutlinePanel>(*mDocument);
        const Rect content{80, 60, 440, 520};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mPanel->SetBounds(CGRectMake(0, 0, 460, 360));
        mPanel->SetHorizontalFrame(12, 448);
        mPanel->SetVerticalFrame(10, 350);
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

    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    fs::path mFolder;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    OutlinePanel* mPanel = nullptr;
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
