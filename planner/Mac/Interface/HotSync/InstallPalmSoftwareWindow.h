// Vantrell::InstallPalmSoftwareWindow: installs the conduit plug-in that
// matches the user's sync software into the user's own conduit folder, and
// puts the handheld application into the install folder of each chosen
// HotSync user, so that the next HotSync carries it to the handheld. At most
// one is open.
#pragma once

#include "Interface/Windows/Window.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace MacFramework {
class CheckBox;
class IndentedLayout;
class PushButton;
class PushButtonRowLayout;
class StaticText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell {

class InstallPalmSoftwareWindow : public MacFramework::Window {
public:
    static constexpr const char* kHandheldApplication = "Merrow.prc";

    // Shows the window, centred, or brings the open one to the front (the
    // flag of a second call is ignored). outOfDate says why it opens: the
    // installed conduit is older than the one the program carries. The files
    // come from the program's shared-support folder (lib/merrow), or the one
    // given, and the handheld application from the data beside it
    // (HandheldApplicationFile). A failing user library throws, and nothing
    // shows.
    static void Open(bool outOfDate);
    static void Open(bool outOfDate, const std::filesystem::path& sharedSupport);
    // The handheld application of a shared-support folder <prefix>/lib/merrow:
    // <prefix>/share/merrow/Merrow.prc.
    static std::filesystem::path
    HandheldApplicationFile(const std::filesystem::path& sharedSupport);
    // The open window, or null.
    static InstallPalmSoftwareWindow* GetCurrentWindow() { return sCurrentWindow; }

    // 'ok  ' installs, then closes the window and lists in one alert what
    // could not be installed; 'not!' and 'clos' close it.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // Each returns what failed, one line each ("" when all went well).
    std::vector<std::string> InstallPalmApplication();
    std::vector<std::string> InstallConduit();

    MacFramework::CheckBox& GetConduitBox() const { return *mInstallConduit; }
    std::size_t CountUserBoxes() const { return mUserBoxes.size(); }
    MacFramework::CheckBox& GetUserBox(std::size_t index) const {
        return *mUserBoxes.at(index).mBox;
    }

protected:
    ~InstallPalmSoftwareWindow() override;

private:
    InstallPalmSoftwareWindow(bool outOfDate, std::filesystem::path sharedSupport);

    // A user's box with the user's ID: names may repeat, IDs do not.
    struct UserBox {
        std::unique_ptr<MacFramework::CheckBox> mBox;
        std::uint32_t mUserID;
        std::string mName;
    };

    static InstallPalmSoftwareWindow* sCurrentWindow;

    std::filesystem::path mSharedSupport;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mMessage;
    std::unique_ptr<MacFramework::CheckBox> mInstallConduit;
    std::unique_ptr<MacFramework::IndentedLayout> mHandhelds;
    std::unique_ptr<MacFramework::StaticText> mHandheldsTitle;
    std::vector<UserBox> mUserBoxes;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mCancelButton;
    std::unique_ptr<MacFramework::PushButton> mInstallButton;
};

} // namespace Vantrell
