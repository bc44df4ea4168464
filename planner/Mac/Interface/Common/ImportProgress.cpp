#include "Mac/Interface/Common/ImportProgress.h"

#include "Interface/Application/Application.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"

#include <Carbon/Compositing.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/MacWindows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace Vantrell::Merrow::Interface {

namespace {

constexpr Rect kInitialBounds{100, 100, 200, 400};
constexpr short kLayoutGap = 10;
constexpr float kTextWidth = 360.0f;

} // namespace

// The window of a long reading: what is read, how far, and Stop.
class ImportProgressWindow : public MacFramework::Window {
public:
    ImportProgressWindow(ImportProgress& progress, const MacFramework::String& title)
        : Window(kMovableModalWindowClass,
                 kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute, &kInitialBounds)
        , mProgress(progress) {
        using namespace MacFramework;
        try {
            SetWindowTitleWithCFString(GetWindowRef(), title.Get());
            GetRootControl().SetStandardMargins(true);
            mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
            mMessage = std::make_unique<StaticText>(
                *mLayout,
                String::Localized("Merrow is reading the file. If you stop, the tasks read so "
                                  "far are kept.",
                                  "what the window of a long import says"),
                TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack), 0);
            mMessage->SetIdealWrappingWidth(kTextWidth);
            mHowFar = std::make_unique<VariableText>(
                *mLayout, 1, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
            mHowFar->SetIdealWrappingWidth(kTextWidth);
            mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
            mStop = std::make_unique<PushButton>(
                *mButtons, String::Localized("Stop", "stop a long import").Get(), kHICommandCancel,
                false);
            SetWindowModality(GetWindowRef(), kWindowModalityAppModal, nullptr);
            // The window the person turns to meanwhile keeps the keys, which
            // reach it once the reading is done.
            Carbon::SetWindowShowsProgress(GetWindowRef(), true);
        } catch (...) {
            Close();
            throw;
        }
    }

    void ShowHowFar(const MacFramework::String& text) { mHowFar->SetText(text); }

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == kHICommandCancel) {
            mProgress.Stop();
            return noErr;
        }
        return Window::ProcessCommand(command, modifiers);
    }
    // The close box stops the reading; the window goes when it has ended.
    void HandleUserCloseRequest() override { mProgress.Stop(); }

protected:
    ~ImportProgressWindow() override = default;

private:
    ImportProgress& mProgress;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mMessage;
    std::unique_ptr<MacFramework::VariableText> mHowFar;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mStop;
};

ImportProgress::ImportProgress(InsertExchangeFileErrorHandler& handler, MacFramework::String title)
    : mHandler(handler)
    , mTitle(std::move(title))
    , mStart(GetCurrentEventTime())
    , mNextLook(mStart + kLooksEvery) {}

ImportProgress::~ImportProgress() {
    if (mWindow != nullptr) {
        TakeInTypedKeys();
        mWindow->Close();
        // The screen follows at once: the window that has the keys in the
        // program has them on the desktop too, rather than none while the
        // work after the reading goes on.
        if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
            hooks->Idle();
        }
    }
}

void ImportProgress::TakeInTypedKeys() {
    // What the person typed while the reading's last work went on (the
    // tasks going into the document) still waits in the windowing system,
    // given to this window. Taken in while the window is there, it waits in
    // the queue for the window that takes the keys next; taken in once the
    // window is gone, the windowing system's toolkit would drop it.
    if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
        hooks->Wait(0.0);
    }
}

void ImportProgress::XCalError(const MacFramework::String& wishName,
                               const MacFramework::String& elementName,
                               const MacFramework::String& text,
                               const MacFramework::String& message) {
    mHandler.XCalError(wishName, elementName, text, message);
}

void ImportProgress::PlacesJoined(const MacFramework::String& placeName) {
    mHandler.PlacesJoined(placeName);
}

void ImportProgress::EventLeftOut(const MacFramework::String& wishName,
                                  const MacFramework::String& elementName,
                                  const MacFramework::String& text,
                                  const MacFramework::String& message) {
    mHandler.EventLeftOut(wishName, elementName, text, message);
}

void ImportProgress::ValueRounded(const MacFramework::String& wishName,
                                  const MacFramework::String& elementName,
                                  const MacFramework::String& text,
                                  const MacFramework::String& message) {
    mHandler.ValueRounded(wishName, elementName, text, message);
}

void ImportProgress::NameCut(const MacFramework::String& name) {
    mHandler.NameCut(name);
}

void ImportProgress::TasksMovedUp(std::uint32_t count) {
    mHandler.TasksMovedUp(count);
}

void ImportProgress::ReadingEnded() {
    mHandler.ReadingEnded();
}

void ImportProgress::ReadingFile(std::uint64_t bytes) {
    mFileBytes = bytes;
    mHandler.ReadingFile(bytes);
}

void ImportProgress::TaskRead(std::uint64_t bytesTaken) {
    ++mTasks;
    mHandler.TaskRead(bytesTaken);
    const EventTime now = GetCurrentEventTime();
    if (now < mNextLook) {
        return;
    }
    mNextLook = now + kLooksEvery;
    if (mWindow == nullptr) {
        if (now < mStart + kShownAfter) {
            return;
        }
        mWindow = new ImportProgressWindow(*this, mTitle);
        mWindow->InitialDisplay(kWindowCenterOnMainScreen, true);
    }
    using MacFramework::String;
    if (mFileBytes > 0) {
        // Never all of it before the reading ends.
        const auto percent = static_cast<int>(
            std::min<std::uint64_t>(99, bytesTaken * 100 / std::max<std::uint64_t>(mFileBytes, 1)));
        mWindow->ShowHowFar(String::Format(
            mTasks == 1 ? String::Localized("%d%% of the file read, 1 task so far",
                                            "how far a long import is: part of the file, a task")
                        : String::Localized("%d%% of the file read, %d tasks so far",
                                            "how far a long import is: part of the file, tasks"),
            percent, static_cast<int>(mTasks)));
    } else {
        mWindow->ShowHowFar(String::Format(
            mTasks == 1
                ? String::Localized("1 task read so far", "how far a long import is: a task")
                : String::Localized("%d tasks read so far", "how far a long import is: tasks"),
            static_cast<int>(mTasks)));
    }
    // Paints, and hears what the person does meanwhile: the input the
    // windowing system holds, taken in without waiting, and what the
    // toolbox's queue holds. With the window modal to the program in front,
    // only it and a quit take input.
    if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
        hooks->Wait(0.0);
    }
    RunCurrentEventLoop(kEventDurationNoWait);
    if (mStopAsked || MacFramework::Application::IsQuitWaiting()) {
        mStopped = true;
        mStoppedForQuit = MacFramework::Application::IsQuitWaiting();
        std::fprintf(stderr, "Merrow: %s: stopped after %u tasks%s\n", mTitle.to_utf8().c_str(),
                     mTasks, mStoppedForQuit ? ", to quit" : "");
        TakeDownWindow();
        throw StopInsertingExchangeFile();
    }
}

void ImportProgress::TakeDownWindow() {
    if (mWindow == nullptr) {
        return;
    }
    TakeInTypedKeys();
    mWindow->Close();
    mWindow = nullptr;
    // Off the screen at once: what the stop leaves to do (the tasks read so
    // far going into the document, its views following) runs before the
    // loop turns again, and the window would stay painted over the document
    // meanwhile, taking the keys typed there. Gone, it leaves the keys to
    // the document's window, which takes what is typed once the work is
    // done. Bounded: the screen is waited for a moment at most.
    if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
        constexpr int kTurns = 20;
        constexpr double kTurnSeconds = 0.05;
        for (int turn = 0; turn < kTurns && !Carbon::PresenterShowsLatest(); ++turn) {
            hooks->Idle();
            hooks->Wait(kTurnSeconds);
        }
    }
}

MacFramework::Window* ImportProgress::GetWindow() const {
    return mWindow;
}

void ImportProgress::Stop() {
    mStopAsked = true;
}

} // namespace Vantrell::Merrow::Interface
