// The reminder monitor program: no options; it ends with 1 when a document
// could not be saved at quit, else 0.
#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"
#include "Platform/DebugDestination.h"
#include "Platform/StdErrDestination.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>

#include <cstdlib>

int main(int, char* argv[]) {
    const Vantrell::Debugging::StdErrDestination log(0xCB, "Merrow Reminder Monitor");
    if (!Carbon::CanMakeGuiApplication()) {
        // Reminders are kept and saved, but no window can show them.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Vantrell::Debugging::DebugDestination::Write(
            1, "No display: reminders cannot be shown, only kept");
    }
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    int status = 0;
    {
        MerrowReminderMonitor monitor;
        const char* const arguments[] = {argv[0]};
        monitor.Main(1, arguments);
        status = monitor.GetExitStatus();
    }
    // Events that arrived while it quit are not handled: their senders
    // already saw the connection close.
    FlushEventQueue(GetMainEventQueue());
    return status;
}
