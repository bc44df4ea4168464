/*
 * Builds the installer window and carries out what is ticked in it. Open makes the one window or
 * selects the one that sCurrentWindow names, and the constructor lists a box for each HotSync
 * user. On OK, ProcessCommand runs InstallPalmApplication and then InstallConduit, which collect
 * failures as text, so that one failed copy does not stop the rest. It then takes the window down
 * and reports from local copies. Both installs make their copy beside the target and rename it
 * into place, so that a half-written copy never stands under the target's name.
 */
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"

#include "Conduit/Common/User.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/IndentedLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/HotSync/ConduitPlugIns.h"
#include "Platform/Bundle.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Platform/URL.h"

#include <MissingSync/Installation.h>

#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
namespace ConduitPlugIns = Vantrell::Merrow::Interface::ConduitPlugIns;
using MacFramework::String;

namespace Vantrell {

namespace {

constexpr Rect kInitialBounds{100, 100, 200, 200};
constexpr short kLayoutGap = 12;
constexpr float kTextWidth = 400.0f;
constexpr UInt32 kCloseCommand = 'clos';

// A name beside the target that no one else uses, for the copy that takes
// the target's place.
fs::path TemporarySibling(const fs::path& target, const char* kind) {
    // For a target /a/Merrow.prc and the kind "new" the pattern is /a/.Merrow.prc.new-XXXXXX.
    // mkdtemp writes the final letters into the string itself, hence the mutable copy, and it
    // creates a folder, not a file. The target's parent folder must exist already. Staying beside
    // the target keeps the later rename within one folder tree, as a rename cannot cross file
    // systems.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + "." + kind + "-XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary copy");
    }
    return pattern;
}

// The file copied beside the target, then renamed over it: the old file
// stays whole until the new one is complete.
void ReplaceFile(const fs::path& source, const fs::path& target) {
    // The temporary item is a folder, and the copy inside it bears the target's own file name.
    const fs::path folder = TemporarySibling(target, "new");
    const fs::path copy = folder / target.filename();
    std::error_code error;
    fs::copy_file(source, copy, error);
    if (!error) {
        fs::rename(copy, target, error);
    }
    // The cleanup runs after success and failure alike. It has an error code of its own, so that
    // it cannot overwrite the copy or rename error that is thrown below.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (error) {
        throw std::system_error(error);
    }
}

// The folder copied beside the target, then swapped in for it; the old
// folder comes back when the swap fails.
void ReplaceFolder(const fs::path& source, const fs::path& target) {
    // Tested before anything is created or moved, so a missing source leaves the installed folder
    // as it was.
    if (!fs::is_directory(source)) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // TemporarySibling needs the parent folder, which may not exist before a first install.
    fs::create_directories(target.parent_path());
    const fs::path copy = TemporarySibling(target, "new");
    std::error_code error;
    // The destination exists already as the empty folder from mkdtemp, so the contents of source
    // land directly in it, not in a subfolder.
    fs::copy(source, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
             error);
    std::error_code ignored;
    if (error) {
        fs::remove_all(copy, ignored);
        throw std::system_error(error);
    }
    fs::path old;
    if (fs::exists(fs::symlink_status(target))) {
        // Renaming onto an empty folder replaces it.
        old = TemporarySibling(target, "old");
        // The old folder has to move aside first, because a rename onto a folder that still has
        // contents fails.
        fs::rename(target, old, error);
    }
    if (!error) {
        fs::rename(copy, target, error);
        if (error && !old.empty()) {
            // The path is cleared even if this rename back fails. The removal below then skips it,
            // so the only copy of the old folder is left under its temporary name instead of being
            // deleted.
            fs::rename(old, target, ignored);
            old.clear();
        }
    }
    // After a successful swap nothing is left under this name and the call does nothing. After a
    // failed one it removes the unused copy.
    fs::remove_all(copy, ignored);
    // Here old is either the replaced folder after a good swap or, when moving the target aside
    // failed, the still empty temporary folder. Both can go.
    if (!old.empty()) {
        fs::remove_all(old, ignored);
    }
    if (error) {
        throw std::system_error(error);
    }
}

fs::path MainSharedSupportFolder() {
    return fs::path(MacFramework::Bundle().GetSharedSupportFolder().GetPosixPath().to_utf8());
}

// The localized text serves as the format: it receives first what failed, then why.
std::string Failure(const char* key, const char* comment, const std::string& what,
                    const std::string& why) {
    return String::Format(String::Localized(key, comment), String::UTF8(what), String::UTF8(why))
        .to_utf8();
}

// What an install that went well put in place, in words: the conduit, and
// the handhelds that get the application at their next HotSync.
String Installed(bool conduit, const std::vector<std::string>& users) {
    std::string text;
    if (conduit) {
        text = String::Localized("INSTALLED_CONDUIT", "installer success, the conduit").to_utf8();
    }
    if (!users.empty()) {
        std::string names;
        for (const std::string& name : users) {
            // Two users A and B come out as “A”, “B”: the comma is put before each name but the
            // first.
            names += (names.empty() ? "" : ", ") + ("\u201C" + name + "\u201D");
        }
        const char* key = users.size() == 1 ? "INSTALLED_HANDHELD" : "INSTALLED_HANDHELDS";
        // The space parts this sentence from the one about the conduit and is left out when that
        // one is absent. With no conduit and no users the result is empty, so the caller asks only
        // when something was chosen.
        text += (text.empty() ? "" : " ") +
                String::Format(String::Localized(key, "installer success, the handhelds"),
                               String::UTF8(names))
                    .to_utf8();
    }
    return String::UTF8(text);
}

} // namespace

InstallPalmSoftwareWindow* InstallPalmSoftwareWindow::sCurrentWindow = nullptr;

// Both /p/lib/merrow and /p/lib/merrow/ give /p/share/merrow/Merrow.prc. A path that ends in a
// slash has no file name, and its parent_path only drops the slash; without that extra step the
// two steps up would stop at /p/lib.
fs::path InstallPalmSoftwareWindow::HandheldApplicationFile(const fs::path& sharedSupport) {
    fs::path helpers = sharedSupport;
    if (!helpers.has_filename()) {
        helpers = helpers.parent_path(); // a folder URL's trailing slash
    }
    return helpers.parent_path().parent_path() / "share" / "merrow" / kHandheldApplication;
}

void InstallPalmSoftwareWindow::Open(bool outOfDate) {
    // Tested here too, although the other overload does the same, so that the bundle is not asked
    // for its folder when a window is already open.
    if (sCurrentWindow) {
        SelectWindow(sCurrentWindow->GetWindowRef());
        return;
    }
    Open(outOfDate, MainSharedSupportFolder());
}

void InstallPalmSoftwareWindow::Open(bool outOfDate, const fs::path& sharedSupport) {
    if (sCurrentWindow) {
        SelectWindow(sCurrentWindow->GetWindowRef());
        return;
    }
    // No pointer is kept here: the constructor records the window in sCurrentWindow, and the
    // object lives on until it is closed.
    auto* window = new InstallPalmSoftwareWindow(outOfDate, sharedSupport);
    window->InitialDisplay(kWindowCenterOnMainScreen, true);
}

InstallPalmSoftwareWindow::InstallPalmSoftwareWindow(bool outOfDate, fs::path sharedSupport)
    : Window(kMovableModalWindowClass, kWindowStandardHandlerAttribute, &kInitialBounds)
    , mSharedSupport(std::move(sharedSupport)) {
    using namespace MacFramework;
    // A failure here (the user library cannot list its users) unwinds the
    // members and the window as any constructor does: the object is not
    // deleted here, or its members would be destroyed twice.
    SetWindowTitleWithCFString(
        GetWindowRef(), String::Localized("Install Palm Software", "installer window title").Get());
    GetRootControl().SetStandardMargins(true);
    mLayout = std::make_unique<VerticalLayout>(GetRootControl(), kLayoutGap);
    mMessage = std::make_unique<StaticText>(
        *mLayout,
        outOfDate
            ? String::Localized(
                  "You are not running the most recent version of the Merrow conduit.",
                  "installer message, conduit out of date")
            : String::Localized("Re-install the Merrow conduit and the mobile edition for Palm OS.",
                                "installer message"),
        TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0);
    mInstallConduit = std::make_unique<CheckBox>(
        *mLayout,
        String::Localized("Install the Merrow conduit", "installer check box for the conduit")
            .Get(),
        1, true);
    mHandhelds = std::make_unique<IndentedLayout>(*mLayout, 0.0f);
    mHandheldsTitle = std::make_unique<StaticText>(
        *mHandhelds,
        String::Localized("Install the mobile edition of Merrow onto these handhelds:",
                          "installer title of the handheld list"),
        TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    // Long texts wrap rather than run past the window's edge.
    mMessage->SetIdealWrappingWidth(kTextWidth);
    mHandheldsTitle->SetIdealWrappingWidth(kTextWidth);
    // An exception from the user library leaves the constructor and passes through Open to its
    // caller, before the window is displayed.
    const std::uint16_t count = Palm::User::Count();
    for (std::uint16_t index = 0; index < count; ++index) {
        const Palm::User user(index);
        const String name = user.Name();
        // The ID is kept for finding the user again at install time, and the name as text for the
        // messages. The user object itself is not kept, since the library may change while the
        // window is open.
        mUserBoxes.push_back({std::make_unique<CheckBox>(*mHandhelds, name.Get(), 1, true),
                              user.GetID(), name.to_utf8()});
    }
    mButtons = std::make_unique<PushButtonRowLayout>(*mLayout);
    mCancelButton = std::make_unique<PushButton>(
        *mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false);
    mInstallButton = std::make_unique<PushButton>(
        *mButtons, String::Localized("Install", "installer Install button").Get(), kHICommandOK,
        true);
    // Modal to the program: while it shows, the program's other windows
    // take no input and its commands open no window beside it.
    SetWindowModality(GetWindowRef(), kWindowModalityAppModal, nullptr);
    // Set last, once nothing more can throw. The destructor does not run for a constructor that
    // fails, so an earlier assignment would leave a pointer to a destroyed window.
    sCurrentWindow = this;
}

InstallPalmSoftwareWindow::~InstallPalmSoftwareWindow() {
    // ProcessCommand clears the pointer before closing, and another installer may have been opened
    // by the time this one is destroyed. The comparison keeps that newer window registered.
    if (sCurrentWindow == this) {
        sCurrentWindow = nullptr;
    }
}

OSStatus InstallPalmSoftwareWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK: {
        // The choices are copied into locals now, because the boxes may be gone once Close has run
        // and the success message still needs them.
        const bool conduit = mInstallConduit->GetValue() != 0;
        std::vector<std::string> users;
        for (const UserBox& box : mUserBoxes) {
            if (box.mBox->GetValue() != 0) {
                users.push_back(box.mName);
            }
        }
        // The handhelds come first, then the conduit. Each returns its failures instead of
        // throwing them, so the second runs whatever the first reports.
        std::vector<std::string> failures = InstallPalmApplication();
        for (std::string& failure : InstallConduit()) {
            failures.push_back(std::move(failure));
        }
        // Gone before the message: the command being handled holds the
        // window until the message is answered, off the screen and no
        // longer the open installer.
        HideWindow(GetWindowRef());
        sCurrentWindow = nullptr;
        // From here on only locals may be used, no members.
        Close(); // may delete this
        // OK with nothing ticked gives no failures and no choices, so the window closes without
        // any message.
        if (failures.empty() && (conduit || !users.empty())) {
            // The person chose it: what was put in place is said.
            MacFramework::StdAlert alert;
            alert.DisplayAlert(
                kAlertNoteAlert,
                String::Localized("The Palm software is installed.", "installer success alert"),
                Installed(conduit, users));
        }
        if (!failures.empty()) {
            std::string list;
            for (const std::string& failure : failures) {
                list += (list.empty() ? "" : "\n") + failure;
            }
            MacFramework::StdAlert alert;
            alert.DisplayAlert(kAlertCautionAlert,
                               String::Localized("Some of the Palm software was not installed.",
                                                 "installer failure alert"),
                               String::UTF8(list));
        }
        return noErr;
    }
    case kHICommandCancel:
    case kCloseCommand:
        Close();
        return noErr;
    default:
        (void)modifiers;
        return eventNotHandledErr;
    }
}

// Each ticked box is handled in a try block of its own, so a failure adds one line for that
// handheld and the loop goes on to the next. An empty result means that nothing failed, which
// includes the case where nothing was ticked.
std::vector<std::string> InstallPalmSoftwareWindow::InstallPalmApplication() {
    std::vector<std::string> failures;
    const fs::path source = HandheldApplicationFile(mSharedSupport);
    for (const UserBox& box : mUserBoxes) {
        if (box.mBox->GetValue() == 0) {
            continue;
        }
        try {
            // By ID: the name may have changed, or be another user's too.
            std::optional<Palm::User> user;
            const std::uint16_t count = Palm::User::Count();
            // The loop ends at the first match, as user then holds a value. Users are read again
            // for every box, so one removed since the window opened is reported, not installed to.
            for (std::uint16_t index = 0; index < count && !user; ++index) {
                const Palm::User candidate(index);
                if (candidate.GetID() == box.mUserID) {
                    user = candidate;
                }
            }
            if (!user) {
                failures.push_back(Failure(
                    "INSTALL_FAILED_FOR_USER", "installer failure for a handheld", box.mName,
                    String::Localized("no longer a HotSync user", "installer failure reason")
                        .to_utf8()));
                continue;
            }
            const fs::path folder(user->GetFilesToInstallFolder().GetPosixPath().to_utf8());
            ReplaceFile(source, folder / kHandheldApplication);
        } catch (const std::exception& e) {
            failures.push_back(Failure("INSTALL_FAILED_FOR_USER",
                                       "installer failure for a handheld", box.mName,
                                       Vantrell::DescribeErrorCause(e).to_utf8()));
        }
    }
    return failures;
}

std::vector<std::string> InstallPalmSoftwareWindow::InstallConduit() {
    // An unticked box is no failure, so it gives the same empty list as a successful install.
    if (mInstallConduit->GetValue() == 0) {
        return {};
    }
    // The one name selects both the carried folder and the place it is installed to, so the two
    // match. It also names the conduit in the failure text.
    const std::string_view name =
        MissingSync::IsInstalled() ? ConduitPlugIns::kMissingSync : ConduitPlugIns::kPalmDesktop;
    try {
        const fs::path applicationSupport =
            VantPlatform::FileSpecification::UserApplicationSupportFolder().AsPath();
        ReplaceFolder(ConduitPlugIns::BundledFolder(mSharedSupport, name),
                      ConduitPlugIns::InstalledFolder(applicationSupport, name));
        return {};
    } catch (const std::exception& e) {
        return {Failure("INSTALL_FAILED_CONDUIT", "installer failure for the conduit",
                        std::string(name), Vantrell::DescribeErrorCause(e).to_utf8())};
    }
}

} // namespace Vantrell
