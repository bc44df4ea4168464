#include "Mac/Interface/Common/WorkProgress.h"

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

#include <memory>
#include <utility>

namespace Vantrell::Merrow::Interface {

namespace {

constexpr Rect kInitialBounds{100, 100, 200, 400};
constexpr short kLayoutGap = 10;
constexpr float kTextWidth = 360.0f;

} // namespace

// The window of long work: what goes on, how far, and Stop.
class ProgressWindow : public MacFramework::Window {
public:
    ProgressWindow(WorkProgress& progress, const MacFramework::String& title,
                   const MacFramework::String& message)
        : Window(kMovableModalWindowClass,
                 kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute, &kInitialBounds)
        , mProgress(progress) {
        using namespace MacFramework;
        try {
            SetWindowTitleWithCFString(GetWindowRef(), title.Get());
            GetRootControl().SetStandardMargins(true);
            mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
            mMessage = std::make_unique<StaticText>(
                *mLayout, message, TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack),
                0);
            mMessage->SetIdealWrappingWidth(kTextWidth);
            mHowFar = std::make_unique<VariableText>(
                *mLayout, 1, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
            mHowFar->SetIdealWrappingWidth(kTextWidth);
            mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
            mStop = std::make_unique<PushButton>(*mButtons,
                                                 String::Localized("Stop", "stop long work").Get(),
                                                 kHICommandCancel, false);
            SetWindowModality(GetWindowRef(), kWindowModalityAppModal, nullptr);
            // The window the person turns to meanwhile keeps the keys, which
            // reach it once the work is done.
            Carbon::SetWindowShowsProgress(GetWindowRef(), true);
        } catch (...) {
            Close();
            throw;
        }
    }

    void ShowHowFar(const MacFramework::String& text) { mHowFar->SetText(text); }

    // The work goes on to its end: no Stop, and no close box.
    void CannotStop(const MacFramework::String& message) {
        mMessage->SetText(message);
        mStop->Hide();
        ChangeWindowAttributes(GetWindowRef(), kWindowNoAttributes, kWindowCloseBoxAttribute);
    }

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == kHICommandCancel) {
            mProgress.Stop();
            return noErr;
        }
        return Window::ProcessCommand(command, modifiers);
    }
    // The close box stops the work; the window goes when it has ended.
    void HandleUserCloseRequest() override { mProgress.Stop(); }

protected:
    ~ProgressWindow() override = default;

private:
    WorkProgress& mProgress;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mMessage;
    std::unique_ptr<MacFramework::VariableText> mHowFar;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mStop;
};

WorkProgress::WorkProgress(MacFramework::String title, MacFramework::String message, Looks looks)
    : mTitle(std::move(title))
    , mMessage(std::move(message))
    , mLooks(looks)
    , mStart(GetCurrentEventTime())
    , mNextLook(mStart + kLooksEvery) {}

WorkProgress::~WorkProgress() {
    if (mWindow != nullptr) {
        TakeInTypedKeys();
        mWindow->Close();
        // The screen follows at once: the window that has the keys in the
        // program has them on the desktop too, rather than none while the
        // work after this goes on.
        if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
            hooks->Idle();
        }
    }
}

void WorkProgress::TakeInTypedKeys() {
    // What the person typed while the work's last steps went on still waits
    // in the windowing system, given to this window. Taken in while the
    // window is there, it waits in the queue for the window that takes the
    // keys next; taken in once the window is gone, the windowing system's
    // toolkit would drop it.
    if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
        hooks->Wait(0.0);
    }
}

bool WorkProgress::LookDue() const {
    return GetCurrentEventTime() >= mNextLook;
}

bool WorkProgress::Look(const std::function<MacFramework::String()>& howFar) {
    const EventTime now = GetCurrentEventTime();
    if (now < mNextLook) {
        return mWindow != nullptr && StopAsked();
    }
    mNextLook = now + kLooksEvery;
    if (mWindow == nullptr && now >= mStart + kShownAfter) {
        mWindow = new ProgressWindow(*this, mTitle, mMessage);
        mWindow->InitialDisplay(kWindowCenterOnMainScreen, true);
    }
    if (mWindow != nullptr) {
        mWindow->ShowHowFar(howFar());
    }
    if (mLooks == Looks::kProgressWindowOnly) {
        Carbon::ServeProgressWindows();
    } else if (mWindow != nullptr) {
        // Paints, and hears what the person does meanwhile: the input the
        // windowing system holds, taken in without waiting, and what the
        // toolbox's queue holds. With the window modal to the program in
        // front, only it and a quit take input.
        if (Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks()) {
            hooks->Wait(0.0);
        }
        RunCurrentEventLoop(kEventDurationNoWait);
    }
    // Heard once the window shows, which tells the person what stops.
    return mWindow != nullptr && StopAsked();
}

void WorkProgress::CannotStop(const MacFramework::String& message) {
    mCanStop = false;
    mStopAsked = false;
    mMessage = message;
    if (mWindow != nullptr) {
        mWindow->CannotStop(message);
        // Said at once: what follows may take a while without a look.
        if (mLooks == Looks::kProgressWindowOnly) {
            Carbon::ServeProgressWindows();
        }
    }
}

bool WorkProgress::StopAsked() const {
    return mCanStop && (mStopAsked || MacFramework::Application::IsQuitWaiting());
}

bool WorkProgress::StopIsQuit() const {
    return mCanStop && MacFramework::Application::IsQuitWaiting();
}

MacFramework::Window* WorkProgress::GetWindow() const {
    return mWindow;
}

void WorkProgress::TakeDownWindow() {
    if (mWindow == nullptr) {
        return;
    }
    TakeInTypedKeys();
    mWindow->Close();
    mWindow = nullptr;
    // Off the screen at once: what the stop leaves to do runs before the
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

void WorkProgress::Stop() {
    if (mCanStop) {
        mStopAsked = true;
    }
}

} // namespace Vantrell::Merrow::Interface
