/*
 * Keeps at most one notice current, in a utility window near the top of the screen, until its time
 * is up or Dismiss is called. sCurrent points to that notice: the constructor sets it, and Close
 * and the destructor clear it. Dismissal and the timer both end in Close.
 */
#include "Interface/Windows/OpeningNotice.h"

#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>
#include <Carbon/StaticControls.h>

namespace MacFramework {

namespace {

constexpr Rect kInitialBounds{80, 100, 160, 420};
constexpr short kLayoutGap = 6;
constexpr float kTextWidth = 320.0f;
constexpr short kTopMargin = 12;

} // namespace

OpeningNotice* OpeningNotice::sCurrent = nullptr;

void OpeningNotice::Show(const String& title, const String& message, const String& detail) {
    // The constructor overwrites sCurrent, so an earlier notice has to be closed while the pointer
    // still leads to it.
    Dismiss();
    auto* notice = new OpeningNotice(title, message, detail);
    WindowRef window = notice->GetWindowRef();
    // The size is settled first because the centring below uses the final width.
    notice->ResizeToIdealSize();
    notice->GetRootControl().RepositionSubcontrols(true, true);
    // At the top of the screen, centred: clear of the windows and dialogs
    // that open in the middle of it.
    const Rect screen = Carbon::GetAvailableScreenBounds();
    Rect frame{};
    notice->GetWindowBounds(kWindowStructureRgn, &frame);
    const short width = static_cast<short>(frame.right - frame.left);
    const short height = static_cast<short>(frame.bottom - frame.top);
    // On a screen from 0 to 1440, a notice 360 wide gets its left edge at 540.
    frame.left = static_cast<short>(screen.left + (screen.right - screen.left - width) / 2);
    frame.top = static_cast<short>(screen.top + kTopMargin);
    frame.right = static_cast<short>(frame.left + width);
    frame.bottom = static_cast<short>(frame.top + height);
    notice->SetWindowBounds(kWindowStructureRgn, &frame);
    // Shown in its floating layer without being selected: the keyboard
    // stays with the window the person works in.
    ShowWindow(window);
    // The negative interval makes the timer fire once.
    notice->mTimer.StartTimer(kShownFor, -1.0);
}

void OpeningNotice::Dismiss() {
    if (sCurrent != nullptr) {
        sCurrent->Close();
    }
}

OpeningNotice::OpeningNotice(const String& title, const String& message, const String& detail)
    : Window(kUtilityWindowClass, kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute,
             &kInitialBounds)
    , mTimer(fastdelegate::FastDelegate0<void>(this, &OpeningNotice::TimeUp)) {
    SetWindowTitleWithCFString(GetWindowRef(), title.Get());
    GetRootControl().SetStandardMargins(true);
    mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
    mMessage = std::make_unique<StaticText>(
        *mLayout, message, TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack), 0);
    mDetail = std::make_unique<StaticText>(
        *mLayout, detail, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
    mMessage->SetIdealWrappingWidth(kTextWidth);
    mDetail->SetIdealWrappingWidth(kTextWidth);
    sCurrent = this;
}

String OpeningNotice::GetMessage() const {
    // HIViewCopyText returns a reference that the caller owns, and the String takes it over.
    return String::AlreadyRetained(HIViewCopyText(mMessage->GetControlRef()));
}

OpeningNotice::~OpeningNotice() {
    // Another notice may have become current since this one was closed, and its pointer must stay.
    if (sCurrent == this) {
        sCurrent = nullptr;
    }
}

void OpeningNotice::Close() {
    // The timer and sCurrent let go of the notice before the base class closes the window, so
    // neither can call Close on it again.
    mTimer.StopTimer();
    if (sCurrent == this) {
        sCurrent = nullptr;
    }
    Window::Close();
}

void OpeningNotice::TimeUp() {
    Close();
}

} // namespace MacFramework
