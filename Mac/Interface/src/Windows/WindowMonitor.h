// MacFramework::WindowMonitor, the observer of windows that close: a window
// tells its monitors as it closes, before it goes away.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

namespace MacFramework {

class Window;

class WindowMonitor : public Monitor {
public:
    WindowMonitor() = default;
    explicit WindowMonitor(FocusedChannel<WindowMonitor>& channel);
    ~WindowMonitor() override;

    // The window is closing; it still exists while its monitors hear this.
    virtual void ClosingWindow(Window* window);
};

} // namespace MacFramework
