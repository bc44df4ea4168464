/*
 * Passes the channel to the Monitor base and makes ClosingWindow do nothing unless a subclass
 * overrides it.
 */
#include "Interface/Windows/WindowMonitor.h"

#include "Platform/FocusedChannel.h"

namespace MacFramework {

WindowMonitor::WindowMonitor(FocusedChannel<WindowMonitor>& channel)
    : Monitor(channel) {}

WindowMonitor::~WindowMonitor() = default;

void WindowMonitor::ClosingWindow(Window*) {}

} // namespace MacFramework
