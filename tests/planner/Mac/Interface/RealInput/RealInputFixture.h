// Views of the sample document on a real X display (run under xvfb-run),
// driven as a person drives them: xdotool moves the pointer, clicks, types
// and turns the wheel while the test runs the event loop, and the test waits
// (bounded) for the state the input should bring. Grabs of what the screen
// shows are kept in MERROW_REAL_INPUT_OUTPUT (else a scratch folder) for a
// person to look at; a failed case keeps a grab of the whole screen too
// (Support/FailedRun.h).
#pragma once

#include "System/Carbon/Qt/GuiApplication.h"
#include "planner/Mac/Interface/ScreenPictureTest.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Support/CarbonDriver.h"
#include "Support/FailedRun.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace RealInput {

// One step of a person's input: an xdotool command, then (optionally) a
// state to wait for before the next step, judged on the event loop's thread.
// The command may be made only when its turn comes, from what an earlier
// step's state found (where a menu opened).
struct Step {
    Step(std::vector<std::string> xdotool, std::function<bool()> until = {})
        : mXdotool([xdotool] { return xdotool; })
        , mUntil(std::move(until)) {}
    Step(std::function<std::vector<std::string>()> xdotool, std::function<bool()> until = {})
        : mXdotool(std::move(xdotool))
        , mUntil(std::move(until)) {}

    std::function<std::vector<std::string>()> mXdotool;
    std::function<bool()> mUntil;
};

inline CGFloat MidX(const CGRect& r) {
    return r.origin.x + r.size.width / 2;
}
inline CGFloat MidY(const CGRect& r) {
    return r.origin.y + r.size.height / 2;
}

inline std::string Number(double value) {
    return std::to_string(static_cast<int>(value));
}

// The xdotool arguments of a move to the global point, then a click. The
// server takes faked input in order, so the move needs no --sync (which
// waits long for a move to where the pointer already is).
inline std::vector<std::string> ClickAt(HIPoint global, int button = 1) {
    return {"mousemove", Number(global.x), Number(global.y), "click", std::to_string(button)};
}

inline std::vector<std::string> MoveTo(HIPoint global) {
    return {"mousemove", Number(global.x), Number(global.y)};
}

// Runs through the presenter's hooks and, whenever the loop idles (also in
// tracking loops and open menus), judges the state a step waits for.
class ProbingHooks : public Carbon::EventLoopHooks {
public:
    explicit ProbingHooks(Carbon::EventLoopHooks* inner)
        : mInner(inner) {}

    void Idle() override {
        mInner->Idle();
        Probe();
    }
    // A tracking loop waits again and again without idling between: the
    // screen's news (a window exposed, painted) comes in here.
    void Wait(std::optional<double> seconds) override {
        mInner->Wait(seconds);
        Probe();
    }
    void Wake() override { mInner->Wake(); }

    // From the worker: waits (bounded, 20 seconds) until the state holds.
    bool WaitFor(std::function<bool()> probe) {
        std::unique_lock lock(mMutex);
        mProbe = std::move(probe);
        mHolds = false;
        for (int turn = 0; turn < 400 && !mHolds; ++turn) {
            lock.unlock();
            mInner->Wake();
            lock.lock();
            mChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return mHolds; });
        }
        const bool held = mHolds;
        mProbe = nullptr;
        return held;
    }

    Carbon::EventLoopHooks* Inner() const { return mInner; }

private:
    void Probe() {
        std::lock_guard lock(mMutex);
        if (mProbe && !mHolds && mProbe()) {
            mHolds = true;
            mChanged.notify_all();
        }
    }

    Carbon::EventLoopHooks* mInner;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::function<bool()> mProbe;
    bool mHolds = false;
};

class RealInputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tool = std::getenv("MERROW_XDOTOOL");
        mXdotool = tool != nullptr && *tool != '\0' ? tool : "/usr/bin/xdotool";
        if (std::getenv("DISPLAY") == nullptr || ::access(mXdotool.c_str(), X_OK) != 0) {
            GTEST_SKIP() << "no X display or no xdotool: run under xvfb-run";
        }
        const char* folder = std::getenv("MERROW_REAL_INPUT_OUTPUT");
        mFolder = folder != nullptr && *folder != '\0'
                      ? std::filesystem::path(folder)
                      : std::filesystem::temp_directory_path() /
                            ("merrow-views-real-input-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        Carbon::StartPresenter();
        mHooks = std::make_unique<ProbingHooks>(Carbon::GetEventLoopHooks());
        Carbon::SetEventLoopHooks(mHooks.get());
    }
    void TearDown() override {
        KeepFailedRun({});
        if (mHooks) {
            Carbon::SetEventLoopHooks(mHooks->Inner());
            Carbon::StopPresenter();
            mHooks.reset();
        }
    }

    // Runs the steps on a worker while the event loop runs here; true once
    // every step's state came and then the final one holds (bounded).
    bool Drive(
        std::vector<Step> steps, const std::function<bool()>& done = [] { return true; }) {
        std::atomic<bool> finished = false;
        std::atomic<bool> reached = true;
        std::string failure;
        std::thread worker([&] {
            // Input reaches a window once the window manager has mapped it
            // and the screen shows what the views last drew: on a loaded
            // machine that can come well after the window was made, moved or
            // brought forward, and a click sent before it lands on whatever
            // was there (bounded). Asked from here, so that a loop the
            // program runs meanwhile (an alert's own) answers too.
            mHooks->WaitFor([] { return Carbon::PresenterShowsLatest(); });
            for (std::size_t i = 0; i < steps.size() && reached; ++i) {
                const std::vector<std::string> arguments = steps[i].mXdotool();
                if (!arguments.empty() && !RunXdotool(arguments)) {
                    failure = "xdotool failed at step " + std::to_string(i);
                    reached = false;
                } else if (steps[i].mUntil && !mHooks->WaitFor(steps[i].mUntil)) {
                    failure = "the state of step " + std::to_string(i) + " never came";
                    reached = false;
                    // A button left down would keep a tracking loop waiting;
                    // should the windowing system's release be lost too, one
                    // posted here ends the loop, so the test fails, not hangs.
                    // A menu left open waits for a key or a press: Escape
                    // closes it.
                    RunXdotool({"mouseup", "1"});
                    PostMouseUp();
                    RunXdotool({"key", "Escape"});
                }
            }
            finished = true;
            mHooks->Wake();
        });
        bool holds = false;
        for (int turn = 0; turn < 600 && !holds; ++turn) {
            RunCurrentEventLoop(0.05);
            holds = finished && (!reached || done());
        }
        worker.join();
        EXPECT_TRUE(reached) << failure;
        return reached && holds;
    }
    bool Click(HIViewRef view, HIPoint point) {
        return Drive({Step(ClickAt(CarbonDriver::ToGlobal(view, point)))});
    }

    // Waits (bounded) until the screen shows what the windows last
    // composited, then keeps the grab of the window under the name, and the
    // compositor's snapshot beside it; how many sampled pixels differ.
    int Keep(WindowRef window, const std::string& name) {
        mLastGrab = mFolder / (name + ".png");
        const std::filesystem::path grab = mFolder / (name + ".png");
        bool kept = false;
        for (int turn = 0; turn < 400 && !kept; ++turn) {
            RunCurrentEventLoop(0.05);
            kept = Carbon::PresenterShowsLatest() &&
                   Carbon::GrabPresentedWindowPNG(window, grab.c_str());
        }
        EXPECT_TRUE(kept) << grab;
        const std::filesystem::path snapshot = mFolder / (name + "-snapshot.png");
        EXPECT_TRUE(Carbon::WriteWindowPNG(window, snapshot.c_str()));
        std::printf("%s\n", grab.c_str());
        return TestSupport::DifferingPixels(grab, snapshot);
    }

    // How many pixels of the PNG file's rectangle (window coordinates) are
    // dark, as text is; -1 when it cannot be read.
    static int DarkPixels(const std::filesystem::path& png, CGRect area) {
        std::ifstream in(png, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
        CGImageRef image = provider != nullptr
                               ? CGImageCreateWithPNGDataProvider(provider, nullptr, false,
                                                                  kCGRenderingIntentDefault)
                               : nullptr;
        CGDataProviderRelease(provider);
        if (image == nullptr) {
            return -1;
        }
        const auto* pixels = static_cast<const unsigned char*>(
            CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
        const std::size_t row = CGImageGetBytesPerRow(image);
        int dark = 0;
        for (auto y = static_cast<std::size_t>(area.origin.y);
             y < std::min<std::size_t>(CGImageGetHeight(image),
                                       static_cast<std::size_t>(CGRectGetMaxY(area)));
             ++y) {
            for (auto x = static_cast<std::size_t>(area.origin.x);
                 x < std::min<std::size_t>(CGImageGetWidth(image),
                                           static_cast<std::size_t>(CGRectGetMaxX(area)));
                 ++x) {
                const unsigned char* p = pixels + y * row + x * 4;
                dark += p[0] + p[1] + p[2] < 3 * 100;
            }
        }
        CGImageRelease(image);
        return dark;
    }

    static void PostMouseUp() {
        EventRef event = nullptr;
        if (CreateEvent(nullptr, kEventClassMouse, kEventMouseUp, GetCurrentEventTime(),
                        kEventAttributeNone, &event) != noErr) {
            return;
        }
        HIPoint where{0, 0};
        SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof(where), &where);
        PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
        ReleaseEvent(event);
    }

    bool RunXdotool(const std::vector<std::string>& arguments) const {
        std::vector<char*> argv{const_cast<char*>(mXdotool.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, mXdotool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            return false;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Keeps the screen as the failure left it and a copy of the case's
    // scratch folder, once, when the case failed; a fixture with a home of
    // its own calls it before it closes its windows and removes the home.
    void KeepFailedRun(const std::filesystem::path& scratch) {
        if (!mKeptFailedRun) {
            mKeptFailedRun = true;
            TestSupport::KeepFailedRun(scratch);
        }
    }

    // The sample's dates are laid out around this moment.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    bool mKeptFailedRun = false;
    std::filesystem::path mFolder;
    std::filesystem::path mLastGrab;
    std::string mXdotool;
    std::unique_ptr<ProbingHooks> mHooks;
};

} // namespace RealInput
