// The user's completed-task hook: after a task is ticked or unticked in a
// list, the subroutine "completedtask" of the user's script "Actions.scpt"
// (in the Merrow folder of the user's application data) runs with the task.
// The script is the user's own program; here it is only found, called and,
// when it reports an error of its own, answered with a sheet.
#pragma once

#include "Engine/Wish.h"

#include <Carbon/MacWindows.h>

namespace Vantrell::Merrow::Interface::CompletedTaskHook {

// Runs the hook for the task and waits for it (within the script runner's
// time limit). A missing folder or script, a script that cannot be loaded
// or called, or one that fails without a message, ends the hook silently;
// a script that fails with a message shows it in a stop sheet on the window
// (when there is one). Never throws: the check-off stands whatever the
// script does.
void Run(const Wish& wish, WindowRef window);

} // namespace Vantrell::Merrow::Interface::CompletedTaskHook
