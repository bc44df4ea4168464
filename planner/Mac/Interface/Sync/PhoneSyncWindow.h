// Vantrell::PhoneSyncWindow: where the user turns the phone sync server on
// and off and, under Advanced, chooses its port. It says what turning the
// server on exposes and what the server is doing. At most one is open; it
// works on the application's PhoneSyncControl, which outlives it.
#pragma once

#include "Interface/Windows/Window.h"
#include "Platform/ActionQueue.h"

#include <memory>

namespace MacFramework {
class CheckBox;
class EditText;
class HorizontalLayout;
class PushButton;
class PushButtonRowLayout;
class StaticText;
class VariableText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Interface {
class DisclosureTriangle;
} // namespace Vantrell::Interface

namespace Vantrell {

namespace Merrow {
class PhoneSyncControl;
}

class PhoneSyncWindow : public MacFramework::Window {
public:
    static constexpr const char* kAdvancedKey = "showiPhoneSyncAdvancedSettings";
    static constexpr const char* kHelpAnchor = "SectiPhoneSyncSettings";
    static constexpr UInt32 kEnableCommand = 'iPen';
    static constexpr UInt32 kAdvancedCommand = 'Disc';
    static constexpr UInt32 kPortCommand = 'iPpt';
    static constexpr UInt32 kHelpCommand = 'iPhl';

    // Shows the window, centred the first time, or brings the open one to
    // the front. Nothing shows when the server cannot run at all.
    static void Open(Merrow::PhoneSyncControl& control);
    // The open window, or null.
    static PhoneSyncWindow* GetCurrentWindow() { return sCurrentWindow; }

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // A port being typed is committed before the window goes.
    void Close() override;

    // Writes the port field's text when it differs from the stored port and
    // restarts the server; a text that is no port number beeps and the
    // field shows the stored port again.
    void CommitPort();

    MacFramework::CheckBox& GetEnableBox() const { return *mEnable; }
    Vantrell::Interface::DisclosureTriangle& GetAdvancedTriangle() const { return *mAdvanced; }
    // Null while Advanced is closed.
    MacFramework::EditText* GetPortField() const { return mPortField.get(); }
    MacFramework::VariableText& GetStatus() const { return *mStatus; }
    // The status line's text.
    std::string GetStatusText() const;

protected:
    ~PhoneSyncWindow() override;
    void WindowDeactivated() override;

private:
    explicit PhoneSyncWindow(Merrow::PhoneSyncControl& control);

    void Restart();
    void UpdateStatus();
    // Builds or removes the port row (with the button row after it, so that
    // the rows keep their order), then takes the ideal size.
    void ShowAdvanced(bool show);

    static PhoneSyncWindow* sCurrentWindow;

    Merrow::PhoneSyncControl& mControl;
    // Typing in the port field is undone inside the window.
    ActionQueue mTypingQueue{10};
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::CheckBox> mEnable;
    std::unique_ptr<MacFramework::StaticText> mExposure;
    std::unique_ptr<MacFramework::VariableText> mStatus;
    std::unique_ptr<Vantrell::Interface::DisclosureTriangle> mAdvanced;
    std::unique_ptr<MacFramework::HorizontalLayout> mPortRow;
    std::unique_ptr<MacFramework::StaticText> mPortLabel;
    std::unique_ptr<MacFramework::EditText> mPortField;
    std::unique_ptr<MacFramework::StaticText> mPortHint;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mHelp;
};

} // namespace Vantrell
