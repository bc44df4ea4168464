/*
 * Tells the user about a newer release in a window with its version, its notes and buttons to open
 * its page or put it off. Open is the way in and keeps to one current window, which the
 * constructor registers and the destructor clears. The release comes from the feed, so its notes
 * are shortened and shown as plain text, and its page is tested before it is launched.
 */
#include "Mac/Interface/MainWindow/UpdateAvailableWindow.h"

#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VantWebView.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/NoLauncherAlert.h"
#include "Mac/Sources/VersionComparison.h"
#include "Platform/InternetConfiguration.h"
#include "Platform/String.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Sound.h>

#include <algorithm>
#include <cctype>

using MacFramework::String;

namespace Vantrell {

namespace {

constexpr Rect kInitialBounds{100, 100, 200, 200};
constexpr short kLayoutGap = 12;
constexpr float kTextWidth = 400.0f;
// Notes longer than this are cut: the feed is outside input.
constexpr std::size_t kMaximumNotes = 4000;

// Only web pages go to the browser: another scheme could start a program.
bool IsWebPage(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find(':') != std::string::npos && (scheme == "https" || scheme == "http");
}

} // namespace

UpdateAvailableWindow* UpdateAvailableWindow::sCurrentWindow = nullptr;

void UpdateAvailableWindow::Open(const SoftwareUpdate::Release& release) {
    if (sCurrentWindow) {
        // With 2.1 on show, a release 2.1 or 2.0 only brings the window forward; 2.2 closes it and
        // opens a new one.
        if (CompareVersions(release.version, sCurrentWindow->mRelease.version) <= 0) {
            SelectWindow(sCurrentWindow->GetWindowRef());
            return;
        }
        sCurrentWindow->Close();
    }
    auto* window = new UpdateAvailableWindow(release);
    window->InitialDisplay(kWindowCenterOnMainScreen, true);
}

UpdateAvailableWindow::UpdateAvailableWindow(SoftwareUpdate::Release release)
    : Window(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowStandardHandlerAttribute,
             &kInitialBounds)
    , mRelease(std::move(release)) {
    using namespace MacFramework;
    try {
        SetWindowTitleWithCFString(
            GetWindowRef(), String::Localized("Software Update", "update window title").Get());
        GetRootControl().SetStandardMargins(true);
        mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
        const String message =
            String::Format(String::Localized("Merrow %@ is available", "update window message"),
                           String::UTF8(mRelease.version));
        mMessageText = message.to_utf8();
        mMessage = std::make_unique<StaticText>(
            *mLayout, message, TextFontStyle(kThemeEmphasizedSystemFont, kThemeTextColorBlack), 0);
        // The limit counts bytes, and in UTF-8 a byte of the form 10xxxxxx continues a character.
        // If a three-byte character starts at 3999, byte 4000 is such a byte, so the cut moves
        // back to 3999 and the character is left out whole.
        std::size_t cut = std::min(mRelease.notes.size(), kMaximumNotes);
        // Never inside a character.
        while (cut < mRelease.notes.size() && cut > 0 &&
               (static_cast<unsigned char>(mRelease.notes[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        std::string notes = mRelease.notes.substr(0, cut);
        // Keeps the notes area from standing blank when the feed gave no notes.
        if (notes.empty()) {
            notes = String::Localized("No notes came with this release.", "update window notes")
                        .to_utf8();
        }
        mNotesText = notes;
        // The feed's notes are shown as plain text: markup from the
        // network is never read.
        mNotesScroller = std::make_unique<ScrollView>(*mLayout, kHIScrollViewOptionsVertScroll);
        mNotesScroller->SetIdealSize(kTextWidth, 160.0f);
        mNotes = std::make_unique<VantWebView>(*mNotesScroller);
        mNotes->LoadText(notes);
        mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
        mLater = std::make_unique<PushButton>(
            *mButtons, String::Localized("Later", "update window button").Get(), kLaterCommand,
            false);
        mOpenPage = std::make_unique<PushButton>(
            *mButtons, String::Localized("Open Download Page", "update window button").Get(),
            kOpenPageCommand, true);
        // Without a web page to open, the window still tells of the release, but only Later can be
        // used.
        if (!IsWebPage(mRelease.page)) {
            mOpenPage->Disable();
        }
    } catch (...) {
        Close();
        throw;
    }
    // Registered last, so a constructor that throws never leaves the pointer on a half-built
    // window.
    sCurrentWindow = this;
}

UpdateAvailableWindow::~UpdateAvailableWindow() {
    // A replaced window may be destroyed after its successor has registered; the test keeps it
    // from clearing the successor's pointer.
    if (sCurrentWindow == this) {
        sCurrentWindow = nullptr;
    }
}

OSStatus UpdateAvailableWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kOpenPageCommand: {
        // The page is tested again because the command need not come from the button. A refused
        // page takes the same path as a failed launch: a beep, with the window left open.
        const OSStatus status = IsWebPage(mRelease.page)
                                    ? InternetConfiguration('Dara').LaunchURL(mRelease.page.c_str())
                                    : OSStatus{icNoURLErr};
        if (status == icConfigNotFoundErr) {
            MacFramework::ShowNoLauncherAlert(
                String::Localized("Merrow could not open the release\u2019s page.", "no launcher"),
                String::UTF8(mRelease.page));
            // Returns noErr although the launch failed, since the user has been told and the
            // command counts as handled.
            return noErr;
        }
        if (status != noErr) {
            SysBeep(1);
            return noErr;
        }
        // Closes only after a successful launch, so that after a failure the user can try again.
        // No member may be touched after this call.
        Close(); // may delete this
        return noErr;
    }
    case kLaterCommand:
        Close();
        return noErr;
    default:
        return Window::ProcessCommand(command, modifiers);
    }
}

} // namespace Vantrell
