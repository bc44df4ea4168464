/*
 * Runs the window that switches the phone sync server on or off and sets its port. Open creates
 * the window or brings the current one forward, using a static pointer that the constructor sets
 * and the destructor clears. A change is stored in the PhoneSyncControl first; Restart then
 * restarts the server and rewrites the status line from what the control reports. A typed port can
 * arrive from several directions, including closing and deactivating the window, and all of them
 * end in CommitPort, which does nothing when the text matches the stored port.
 */
#include "Mac/Interface/Sync/PhoneSyncWindow.h"

#include "Interface/Application/Application.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/DisclosureTriangle.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/Preferences.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

#include <functional>
#include <utility>

using MacFramework::String;

namespace Vantrell {

namespace {

constexpr Rect kInitialBounds{100, 100, 200, 200};
constexpr short kLayoutGap = 12;
constexpr float kTextWidth = 360.0f;

// The port row: an edit ended with Return or Enter reaches the window from
// here; Tab and clicks elsewhere reach it through the field's commit
// command.
class PortRow : public MacFramework::HorizontalLayout {
public:
    PortRow(Control& parent, std::function<void()> committed)
        : HorizontalLayout(parent)
        , mCommitted(std::move(committed)) {}

    // The base class handles the edit first. The field is not passed on, because CommitPort reads
    // the window's port field itself.
    void CommitFieldChanges(Control* field) override {
        HorizontalLayout::CommitFieldChanges(field);
        mCommitted();
    }

private:
    std::function<void()> mCommitted;
};

} // namespace

// Does not own the window; null while none is open.
PhoneSyncWindow* PhoneSyncWindow::sCurrentWindow = nullptr;

// Availability matters only for creating a window; one already open is brought forward without
// asking. Nobody keeps the new pointer, since the window goes through its own Close.
void PhoneSyncWindow::Open(Merrow::PhoneSyncControl& control) {
    if (sCurrentWindow) {
        SelectWindow(sCurrentWindow->GetWindowRef());
        return;
    }
    if (!control.IsAvailable()) {
        return;
    }
    auto* window = new PhoneSyncWindow(control);
    window->InitialDisplay(kWindowCenterOnMainScreen, true);
}

PhoneSyncWindow::PhoneSyncWindow(Merrow::PhoneSyncControl& control)
    : Window(kDocumentWindowClass,
             kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute |
                 kWindowStandardHandlerAttribute,
             &kInitialBounds)
    , mControl(control) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    using namespace MacFramework;
    try {
        SetWindowTitleWithCFString(
            GetWindowRef(), String::Localized("iPhone Sync", "phone sync window title").Get());
        GetRootControl().SetStandardMargins(true);
        mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
        mEnable = std::make_unique<CheckBox>(
            *mLayout, String::Localized("Enable iPhone Sync", "phone sync check box").Get(),
            mControl.IsEnabled() ? 1 : 0, true);
        mEnable->SetCommandID(kEnableCommand);
        mExposure = std::make_unique<StaticText>(
            *mLayout,
            String::Localized("While iPhone Sync is on, anyone on your local network can read "
                              "and change your open documents.",
                              "phone sync exposure sentence"),
            TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
        mExposure->SetIdealWrappingWidth(kTextWidth);
        mStatus = std::make_unique<VariableText>(
            *mLayout, 2, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
        mStatus->SetIdealWrappingWidth(kTextWidth);
        // Any value other than zero opens the section.
        std::int32_t advanced = 0;
        mControl.GetPreferences().Get(kAdvancedKey, advanced);
        const String advancedTitle = String::Localized("Advanced", "phone sync disclosure title");
        mAdvanced = std::make_unique<Vantrell::Interface::DisclosureTriangle>(
            *mLayout, advancedTitle, advancedTitle);
        mAdvanced->SetOpen(advanced != 0);
        // Called for a closed section too, because this is also what builds the row with the Help
        // button.
        ShowAdvanced(advanced != 0);
        UpdateStatus();
    } catch (...) {
        // Not shown and not current: the creator's reference goes with it.
        Close();
        throw;
    }
    // Set last, so that a window whose construction failed is never found by Open.
    sCurrentWindow = this;
}

PhoneSyncWindow::~PhoneSyncWindow() {
    // Clears the pointer only if it refers to this window, so another one that had become current
    // would stay registered.
    if (sCurrentWindow == this) {
        sCurrentWindow = nullptr;
    }
}

// Rebuilds everything below the disclosure triangle, whichever way it is switched. The port row
// exists only while show is true; the Help row is made anew each time.
void PhoneSyncWindow::ShowAdvanced(bool show) {
    using namespace MacFramework;
    // The field is about to be destroyed, so a port still being typed is committed first. Opening
    // the section again fills the field from the stored setting.
    if (!show && mPortField) {
        CommitPort();
    }
    // Controls go before the rows that hold them: Help before the button row, and hint, field and
    // label before the port row.
    mHelp.reset();
    mButtons.reset();
    mPortHint.reset();
    mPortField.reset();
    mPortLabel.reset();
    mPortRow.reset();
    if (show) {
        // The callback holds a bare pointer to the window, which is sound because the window owns
        // the row.
        mPortRow = std::make_unique<PortRow>(*mLayout, [this] { CommitPort(); });
        mPortLabel = std::make_unique<StaticText>(
            *mPortRow, String::Localized("Port:", "phone sync port label"),
            TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
        mPortField = std::make_unique<EditText>(
            *mPortRow, mTypingQueue, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 6);
        mPortField->UseNumericKeyFilter();
        mPortField->UseOneLine();
        // Five digits are enough for the highest port, 65535.
        mPortField->SetMaximumLength(5);
        // Makes the field's commits arrive in ProcessCommand as kPortCommand.
        mPortField->SetCommitCommand(kPortCommand);
        mPortField->SetText(String::UTF8(mControl.GetPortSetting()));
        mPortHint = std::make_unique<StaticText>(
            *mPortRow,
            String::Localized("Leave empty to let the system choose.", "phone sync port hint"),
            TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
    }
    mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
    mHelp = std::make_unique<PushButton>(
        *mButtons, String::Localized("Help", "phone sync help button").Get(), kHelpCommand, false);
    mLayout->InvalidateGeometry();
}

// Can be called at any time and any number of times. It returns at once without a field or without
// a change, so moving focus around does not restart the server.
void PhoneSyncWindow::CommitPort() {
    if (!mPortField) {
        return;
    }
    const std::string text = mPortField->GetText().to_utf8();
    const std::string stored = mControl.GetPortSetting();
    if (text == stored) {
        return;
    }
    // Empty lets the system choose; anything else is a port number, or is
    // refused in words and the stored port shows again.
    if (!Merrow::PhoneSyncControl::IsPortText(text)) {
        mPortField->ReportRefusal(String::Localized(
            "Enter a port number from 1 to 65535, or leave the field empty to let the system "
            "choose.",
            "phone sync port refused"));
        // Putting the stored text back also makes the next call find no difference, so the same
        // refusal is not repeated when the window is deactivated or closed.
        mPortField->SetText(String::UTF8(stored));
        return;
    }
    // Stored before the restart, so that the new port is in place when the server is started
    // again.
    mControl.SetPortSetting(text);
    Restart();
}

// Used after a change of port and after either position of the check box. The status is read only
// after the restart, so it shows the outcome and not the earlier state.
void PhoneSyncWindow::Restart() {
    mControl.RestartSyncServer();
    UpdateStatus();
}

// A running server takes precedence over any failure text. A failure is shown only while the
// server is not running, and without either the line says Off. On port 50000 it reads "Listening
// on port 50000".
void PhoneSyncWindow::UpdateStatus() {
    String status;
    if (mControl.IsRunning()) {
        status = String::Format(String::Localized("Listening on port %d", "phone sync status"),
                                static_cast<int>(mControl.GetPort()));
    } else if (!mControl.GetFailure().empty()) {
        status = String::Format(String::Localized("Could not start: %@", "phone sync status"),
                                String::UTF8(mControl.GetFailure()));
    } else {
        status = String::Localized("Off", "phone sync status");
    }
    mStatus->SetText(status);
}

std::string PhoneSyncWindow::GetStatusText() const {
    return mStatus->GetText().to_utf8();
}

OSStatus PhoneSyncWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kEnableCommand:
        // The box's value is taken as the new state and stored before the restart.
        mControl.SetEnabled(mEnable->GetValue() != 0);
        Restart();
        return noErr;
    case kAdvancedCommand: {
        const bool show = mAdvanced->IsOpen();
        // Stored and written out at once; the constructor reads the value for the next window.
        mControl.GetPreferences().Set(kAdvancedKey, static_cast<std::int32_t>(show ? 1 : 0));
        mControl.GetPreferences().Synchronize();
        ShowAdvanced(show);
        ResizeToIdealSize();
        // The width may not change, and the new rows need their places.
        GetRootControl().RepositionSubcontrols(true, true);
        return noErr;
    }
    case kPortCommand:
        CommitPort();
        return noErr;
    case kHelpCommand:
        MacFramework::Application::GotoHelpPage(CFSTR("sync.html"),
                                                CFSTR("SectiPhoneSyncSettings"));
        return noErr;
    default:
        return Window::ProcessCommand(command, modifiers);
    }
}

// Switching to another window counts as the end of typing, so the port takes effect without Return
// or Tab.
void PhoneSyncWindow::WindowDeactivated() {
    CommitPort();
    Window::WindowDeactivated();
}

void PhoneSyncWindow::Close() {
    // Comes before the base class call, because committing may restart the server and write to the
    // status line, and both the field and the line must still exist.
    CommitPort();
    Window::Close(); // may delete this
}

} // namespace Vantrell
