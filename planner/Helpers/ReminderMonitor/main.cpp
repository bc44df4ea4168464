// The reminder monitor program. It takes no documents: --help or --version,
// alone, answers and ends (with 1 when the answer cannot be written);
// anything else on its command line is refused with the usage (status 2).
// Running, it ends with 1 when a document could not be saved at quit, else
// 0. When its display goes away, or it is sent SIGTERM or SIGINT (a session
// ending, a service manager, Ctrl-C), it saves what changed and ends the
// same way, as at quit; a second such signal ends it at once.
#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"
#include "Platform/DebugDestination.h"
#include "Platform/DocumentLock.h"
#include "Platform/ProgramLog.h"
#include "Platform/StdErrDestination.h"
#include "Vantrell/LaunchBundleRelativeApplication.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreServices/AETransport.h>

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kProgram = "MerrowReminderMonitor";

std::string Usage() {
    return std::string("Usage: ") + kProgram +
           " [--help] [--version]\n"
           "\n"
           "Keeps the reminders of the documents Merrow opens automatically, and\n"
           "phone sync when it is on, while Merrow is closed. Merrow starts it when\n"
           "it quits and ends it when it starts again; it has no window of its own.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

// Writes the text to standard output; false, with the reason on standard
// error, when it could not be written whole (a closed output, a full disk).
bool WriteOut(const std::string& text, const char* what) {
    errno = 0;
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 &&
                         std::ferror(stdout) == 0;
    if (!written) {
        const int error = errno;
        std::fprintf(stderr, "%s: the %s could not be written to standard output%s%s\n", kProgram,
                     what, error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    }
    return written;
}

// Merrow's files beside the program are gone (its package removed, say):
// said, and the status to end with.
int FilesAreMissing() {
    std::fprintf(stderr,
                 "%s: Merrow's own files are missing from beside the program; install Merrow "
                 "again\n",
                 kProgram);
    return 1;
}

// Answers the command line before anything starts: the status to end with,
// or -1 to run. Every argument is checked, and --help or --version is
// answered only alone; what is refused is echoed with its control
// characters escaped.
int AnswerCommandLine(int argc, char* argv[]) {
    if (argc < 2) {
        return -1;
    }
    const auto known = [](std::string_view argument) {
        return argument == "--help" || argument == "-h" || argument == "--version";
    };
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        const std::string_view argument = argv[i];
        if (known(argument)) {
            continue;
        }
        const std::string shown = EscapedForLog(argument);
        if (!argument.empty() && argument[0] == '-') {
            problem = "unknown option " + shown;
        } else {
            problem = shown + ": the monitor opens no documents named on its command line";
        }
    }
    if (problem.empty() && argc > 2) {
        problem = "give --help or --version alone";
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    const std::string_view argument = argv[1];
    if (argument == "--version") {
        if (MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey).empty()) {
            return FilesAreMissing();
        }
        return WriteOut("Merrow Reminder Monitor " +
                            MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey)
                                .to_utf8() +
                            "\n",
                        "version")
                   ? 0
                   : 1;
    }
    return WriteOut(Usage(), "help") ? 0 : 1;
}

// The monitor while its event loop runs.
MerrowReminderMonitor* sRunning = nullptr;

// The display went away and the windowing library is about to end the
// process: the documents and preferences are saved, the listener's threads
// stopped and joined, and the program ends with its own status.
void EndWithTheDisplay() {
    MerrowReminderMonitor* const monitor = sRunning;
    if (monitor == nullptr) {
        return;
    }
    sRunning = nullptr;
    Vantrell::Debugging::DebugDestination::Write(
        1, "The display went away: saving what changed and ending");
    monitor->ShutDown();
    AEStopListening();
    std::fflush(nullptr);
    std::_Exit(monitor->GetExitStatus());
}

// On the main thread, for the first SIGTERM or SIGINT: the quit event's
// work, then the loop ends.
void QuitForSignal() {
    MerrowReminderMonitor* const monitor = sRunning;
    if (monitor == nullptr) {
        return;
    }
    Vantrell::Debugging::DebugDestination::Write(1, "Asked to end: saving what changed");
    monitor->ShutDown();
    MacFramework::Application::QuitApplication();
}

// The signals that end the monitor are blocked in every thread (the mask is
// set before any thread starts) and taken by a thread of their own, which
// hands the quit to the main thread: a handler could not save safely.
void TakeEndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return;
    }
    std::thread([signals] {
        int number = 0;
        if (sigwait(&signals, &number) != 0) {
            return;
        }
        MacFramework::Application::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&QuitForSignal));
        // A second one is not waited on: the default action ends the
        // program, as its sender insists.
        if (sigwait(&signals, &number) == 0) {
            ::signal(number, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
            raise(number);
        }
    }).detach();
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int status = AnswerCommandLine(argc, argv); status >= 0) {
        return status;
    }
    // Its lines join Merrow's log, where the alert of a start that failed
    // points.
    VantPlatform::StartProgramLog(VantPlatform::DefaultProgramLogPath());
    if (MacFramework::Application::GetInfoPlistString(kCFBundleVersionKey).empty()) {
        return FilesAreMissing();
    }
    // Merrow, which started this program at its quit, waits to hear that it
    // runs: one that ended before this point is a failure it tells the
    // person of before it ends.
    Vantrell::ReportStarted();
    TakeEndingSignals();
    const Vantrell::Debugging::StdErrDestination log(0xCB, "Merrow Reminder Monitor");
    // The name the documents it holds give, for a person to read.
    VantPlatform::DocumentLock::SetProgramName("Merrow Reminder Monitor");
    if (const std::string problem = Carbon::GuiApplicationProblem(); !problem.empty()) {
        // Reminders are kept and saved, but no window can show them: without
        // a display, or with one that no longer answers (a virtual screen
        // that went away before the monitor started).
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Vantrell::Debugging::DebugDestination::Write(
            1, problem + ": reminders cannot be shown, only kept");
    }
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    Carbon::SetDisplayLostHandler(EndWithTheDisplay);
    int status = 0;
    {
        MerrowReminderMonitor monitor;
        const char* const arguments[] = {argv[0]};
        sRunning = &monitor;
        monitor.Main(1, arguments);
        sRunning = nullptr;
        status = monitor.GetExitStatus();
    }
    // Events that arrived while it quit are not handled: their senders
    // already saw the connection close.
    FlushEventQueue(GetMainEventQueue());
    return status;
}
