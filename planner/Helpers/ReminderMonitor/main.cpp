// The reminder monitor program: no options; it ends with 1 when a document
// could not be saved at quit, else 0. When its display goes away it saves
// what changed and ends the same way, as at quit.
#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"
#include "Platform/DebugDestination.h"
#include "Platform/StdErrDestination.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <CoreServices/AETransport.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

} // namespace

int main(int, char* argv[]) {
    const Vantrell::Debugging::StdErrDestination log(0xCB, "Merrow Reminder Monitor");
    if (!Carbon::CanMakeGuiApplication()) {
        // Reminders are kept and saved, but no window can show them: without
        // a display, or with one that no longer answers (a virtual screen
        // that went away before the monitor started).
        const std::string problem = Carbon::DisplayProblem();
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
