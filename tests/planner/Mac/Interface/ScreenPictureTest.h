// A panel of the sample document on a real screen: under Xvfb the presenter
// shows it in the shared test main window with the clock pinned, and a test
// compares what the screen shows with what the compositor draws, at sampled
// pixels. The grabs and snapshots are kept in the tests' picture folder, for
// a person to look at.
#pragma once

#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/TestPictures.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace TestSupport {

// The sampled pixels (every seventh, each way) of the two PNG files that
// differ by more than 2 in some channel; -1 when either cannot be read or
// their sizes differ.
inline int DifferingPixels(const std::filesystem::path& first,
                           const std::filesystem::path& second) {
    std::string bytes[2];
    CGImageRef images[2] = {nullptr, nullptr};
    const std::filesystem::path paths[2] = {first, second};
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

template <class Panel>
class ScreenPictureTest : public ::testing::Test {
protected:
    // Shows the panel over the sample document.
    void ShowPanel() {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display: run under xvfb-run";
        }
        mFolder = TestPictures::Folder();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::StartPresenter();
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestMainWindow(mDocument);
        // The main window's panels ask their window for its services.
        if constexpr (std::is_constructible_v<Panel, MacFramework::Control&, MerrowDocument&,
                                              Vantrell::Merrow::Interface::MainWindowServices&>) {
            mPanel = &mWindow->template AddView<Panel>(
                *mDocument,
                static_cast<Vantrell::Merrow::Interface::MainWindowServices&>(*mWindow));
        } else {
            mPanel = &mWindow->template AddView<Panel>(*mDocument);
        }
        const Rect content{80, 60, 440, 520};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mPanel->SetBounds(CGRectMake(0, 0, 460, 360));
        mPanel->SetHorizontalFrame(12, 448);
        mPanel->SetVerticalFrame(10, 350);
    }
    // Brings the window to the screen, once the panel is set up.
    void ShowWindowOnScreen() {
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
        const std::filesystem::path grab = mFolder / (name + "-grab.png");
        const std::filesystem::path snapshot = mFolder / (name + "-snapshot.png");
        EXPECT_TRUE(Carbon::GrabPresentedWindowPNG(mWindow->GetWindowRef(), grab.c_str()));
        EXPECT_TRUE(Carbon::WriteWindowPNG(mWindow->GetWindowRef(), snapshot.c_str()));
        std::printf("%s\n%s\n", grab.c_str(), snapshot.c_str());
        return DifferingPixels(grab, snapshot);
    }

    // The sample's dates are laid out around this moment.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    std::filesystem::path mFolder;
    MerrowDocument* mDocument = nullptr;
    TestMainWindow* mWindow = nullptr;
    Panel* mPanel = nullptr;
};

} // namespace TestSupport
