/*
 * Ties an observer of collapsing and expanding to its channel by handing that channel on to the
 * Monitor base.
 */
#include "Engine/WishVisibilityMonitor.h"

#include "Platform/FocusedChannel.h"

WishVisibilityMonitor::WishVisibilityMonitor(FocusedChannel<WishVisibilityMonitor>& channel)
    : Monitor(channel) {}

WishVisibilityMonitor::~WishVisibilityMonitor() = default;

void WishVisibilityMonitor::MonitorChannel(FocusedChannel<WishVisibilityMonitor>& channel) {
    Monitor::MonitorChannel(&channel);
}
