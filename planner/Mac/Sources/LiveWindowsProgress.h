// The progress of long work on the main thread, such as the merge of a
// document received from the phone or a WebDAV server: the work goes on in
// steps, and between them, every twentieth of a second, the windowing
// system is served, so that the program's windows stay on the screen and
// answer the window manager. What a person does meanwhile waits in the
// event queue until the work is done.
#pragma once

#include "Engine/ProgressMonitor.h"

#include <chrono>

class LiveWindowsProgress : public ProgressMonitor {
public:
    LiveWindowsProgress();

    void Step() override;

    // How often the windowing system is served; tests set 0, for every
    // step.
    static void SetServeInterval(std::chrono::steady_clock::duration interval);

private:
    std::chrono::steady_clock::time_point mLastServed;
};
