// The Merrow program: reads its options, then runs the application with the
// documents named after them.
#include "Interface/Application/InterfaceHooks.h"
#include "Mac/Application/ProgramOptions.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Platform/EndRequest.h"
#include "Platform/ProgramLog.h"
#include "Platform/StdErrDestination.h"
#include "Platform/String.h"

#include <Carbon/Compositing.h>
#include <Carbon/Dialogs.h>
#include <Carbon/EndRequests.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Menus.h>
#include <Carbon/Spelling.h>
#include <CoreFoundation/CFBundle.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;

namespace {

// Started from the desktop (a document opened from the file manager, the
// menu's entry), nobody reads standard error: where a screen can show it,
// an alert says too that the program's own files are missing. It is made
// here, of the toolbox's own parts, as none of the program's can be read.
void TellOnScreenThatFilesAreMissing(bool documentsNamed) {
    if (!Carbon::GuiApplicationProblem().empty()) {
        return;
    }
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    Carbon::AlertDescription alert;
    alert.type = kAlertStopAlert;
    alert.message = documentsNamed ? "Merrow cannot open the document: its own files are missing."
                                   : "Merrow cannot start: its own files are missing.";
    alert.explanation =
        std::string("Its menus, windows and texts are no longer where Merrow was installed, as "
                    "when it was removed or moved. Install Merrow again, then ") +
        (documentsNamed ? "open the document again." : "start it again.");
    DialogRef shown = nullptr;
    DialogItemIndex hit = kAlertStdAlertOKButton;
    if (Carbon::CreateAlert(alert, &shown) == noErr) {
        RunStandardAlert(shown, nullptr, &hit);
    }
    Carbon::StopPresenter();
}

} // namespace

int main(int argc, char* argv[]) {
    using Vantrell::Merrow::ProgramOptions;
    const ProgramOptions options = ProgramOptions::Parse(argc, argv);
    // Menus, windows and texts come from the program's own files beside it;
    // without them (its package removed, say) nothing can be shown. The
    // version is read from them too. Asked for on the command line, the
    // answer goes to the terminal alone: only a start that would have shown
    // windows says it on the screen as well.
    if (options.mAction != ProgramOptions::Action::kHelp &&
        options.mAction != ProgramOptions::Action::kUsageError &&
        MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey).empty()) {
        std::fputs("Merrow: its own files are missing from beside the program (its menus, "
                   "windows and texts); install Merrow again\n",
                   stderr);
        if (options.mAction == ProgramOptions::Action::kRun) {
            TellOnScreenThatFilesAreMissing(!options.mFiles.empty());
        }
        return 1;
    }
    switch (options.mAction) {
    case ProgramOptions::Action::kHelp:
        std::fputs(ProgramOptions::Usage("Merrow").c_str(), stdout);
        return 0;
    case ProgramOptions::Action::kVersion:
        std::printf(
            "Merrow %s\n",
            MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey).to_utf8().c_str());
        return 0;
    case ProgramOptions::Action::kUsageError:
        std::fprintf(stderr, "Merrow: unknown option %s\n%s", options.mBadOption.c_str(),
                     ProgramOptions::Usage("Merrow").c_str());
        return 2;
    case ProgramOptions::Action::kRun:
        break;
    }

    // What the program writes on standard error also goes to a file, which
    // a person who started it from the desktop can open: the alerts that
    // point to the details name it.
    VantPlatform::StartProgramLog(VantPlatform::DefaultProgramLogPath());
    const Vantrell::Debugging::StdErrDestination log(Vantrell::Debugging::kAllMessages, "Merrow");
    // The application sees the documents as its command line, "--" and the
    // options gone.
    std::vector<const char*> arguments{argv[0]};
    // Names that are no file go to the copy that opens the documents (this
    // one, or the one already running), which tells the person in one
    // alert; by their full paths, which mean the same there.
    std::vector<std::string> missing;
    for (const std::string& file : options.mFiles) {
        std::error_code error;
        if (std::filesystem::exists(file, error)) {
            arguments.push_back(file.c_str());
            continue;
        }
        std::fprintf(stderr, "Merrow: %s: %s, not opened\n", file.c_str(),
                     error == std::errc::too_many_symbolic_link_levels
                         ? "a symbolic link that leads back to itself"
                     : error == std::errc::permission_denied
                         ? "cannot be read: a folder on its way may not be opened (permission "
                           "denied)"
                         : "no such file");
        const std::filesystem::path full = std::filesystem::absolute(file, error);
        missing.push_back(error ? file : full.string());
    }
    if (const std::string problem = Carbon::GuiApplicationProblem(); !problem.empty()) {
        std::fprintf(stderr,
                     "Merrow: %s: no window can be shown (set DISPLAY, or QT_QPA_PLATFORM)\n",
                     problem.c_str());
        return 1;
    }
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    // The menus are reached through a bar across the top of the screen, as
    // the windows below it expect.
    Carbon::ShowMenuBar(true);
    // Errors show in alerts, not only on standard error.
    DebuggingHooks::InterfaceHooks hooks;
    {
        MerrowApplication application;
        application.SetUnopenedLaunchFiles(std::move(missing));
        // A logout, a shutdown or a signal saves the changes aside and ends.
        Carbon::SetEndRequestHandler(&MerrowApplication::EndOnRequest);
        // So also in the middle of long work that keeps the loop waiting,
        // at its safe points.
        VantPlatform::SetEndRequestHandling(&Carbon::IsEndRequested,
                                            &MerrowApplication::EndOnRequest);
        Carbon::SetSessionSaveHandler(&MerrowApplication::SaveForSession);
        // So also when the display goes away (the X server ends first at a
        // logout, a remote display is lost), before the windowing library
        // ends the process on its own.
        Carbon::SetDisplayLostHandler(&MerrowApplication::EndWithTheDisplay);
        application.Main(static_cast<int>(arguments.size()), arguments.data());
        Carbon::SetDisplayLostHandler(nullptr);
        Carbon::SetSessionSaveHandler(nullptr);
        VantPlatform::SetEndRequestHandling(nullptr, nullptr);
        Carbon::SetEndRequestHandler(nullptr);
    }
    Carbon::ShowMenuBar(false);
    // The spell checker made ahead for a window that quit before a note was
    // typed is done with here, before the spelling library's exit handlers.
    Carbon::EndSpellChecking();
    return 0;
}
