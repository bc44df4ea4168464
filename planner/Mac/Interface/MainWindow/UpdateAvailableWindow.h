// Vantrell::UpdateAvailableWindow: tells the user that a newer Merrow has
// been released, with its notes; Open Download Page opens the release's page
// in the browser, Later closes the window. At most one is open.
#pragma once

#include "Interface/Windows/Window.h"
#include "Mac/Interface/MainWindow/SoftwareUpdate.h"

#include <memory>

namespace MacFramework {
class PushButton;
class PushButtonRowLayout;
class ScrollView;
class StaticText;
class VantWebView;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell {

class UpdateAvailableWindow : public MacFramework::Window {
public:
    static constexpr UInt32 kOpenPageCommand = kHICommandOK;
    static constexpr UInt32 kLaterCommand = kHICommandCancel;

    // Shows the window for the release, centred, or the open one (with the
    // newer of the two releases) in front.
    static void Open(const SoftwareUpdate::Release& release);
    static UpdateAvailableWindow* GetCurrentWindow() { return sCurrentWindow; }

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    const SoftwareUpdate::Release& GetRelease() const { return mRelease; }
    const std::string& GetMessageText() const { return mMessageText; }
    const std::string& GetNotesText() const { return mNotesText; }

protected:
    ~UpdateAvailableWindow() override;

private:
    explicit UpdateAvailableWindow(SoftwareUpdate::Release release);

    static UpdateAvailableWindow* sCurrentWindow;

    SoftwareUpdate::Release mRelease;
    std::string mMessageText;
    std::string mNotesText;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mMessage;
    std::unique_ptr<MacFramework::ScrollView> mNotesScroller;
    std::unique_ptr<MacFramework::VantWebView> mNotes;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mLater;
    std::unique_ptr<MacFramework::PushButton> mOpenPage;
};

} // namespace Vantrell
